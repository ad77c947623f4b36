// Filled by the availability feature.
