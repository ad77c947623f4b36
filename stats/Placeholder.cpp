// Filled by the stats feature.
