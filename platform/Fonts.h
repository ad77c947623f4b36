#pragma once

#include <QFont>

// Registers the embedded "Open Sans" faces for this process, so every control can use them
// whether or not the desktop has them installed. Returns false when a face cannot be loaded.
bool registerEmbeddedFonts();

// "Open Sans" at a pixel size.
QFont openSans(int pixelSize, bool bold = false, bool italic = false);
