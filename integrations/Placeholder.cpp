// Filled by the integrations feature.
