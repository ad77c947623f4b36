// Filled by the orders feature.
