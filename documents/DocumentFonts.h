#pragma once

// Registers the faces the documents are set in for this process: "Open Sans" (the invoice) and
// "Liberation Sans" (the receipt; Arial's metrics, with the Lithuanian letters), both carried
// by the program so every machine draws and embeds the same fonts. Safe to call repeatedly.
// Returns false when a face cannot be loaded.
bool registerDocumentFonts();
