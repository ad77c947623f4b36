// Filled by the documents feature.
