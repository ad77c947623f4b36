// Filled by the settings feature.
