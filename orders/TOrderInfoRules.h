#pragma once

#include <QString>

// What the order editor's SAVE tile and close picture decide from the order and its boxes.
// The amounts are compared as the texts the "Total:" and "Payed:" boxes show.
namespace OrderEditorRules {

// Offer the booking confirmation: an address in the row and in the box, the row not yet
// "Approved", "Canceled" or "Completed", the box not "Complete", and the amounts' texts differ.
bool offersConfirmation(const QString &rowEmail, const QString &rowStatus, const QString &statusBox,
                        const QString &totalBox, const QString &payedBox, const QString &emailBox);

// Offer the invoice: an address in the box, the box not "Complete", and the amounts' texts equal.
bool offersInvoice(const QString &statusBox, const QString &totalBox, const QString &payedBox, const QString &emailBox);

// The editor hides after SAVE for these statuses only (an open "No_show" order stays open).
bool hidesAfterSave(const QString &statusBox);

// Closing asks to save only an existing order with unsaved changes, never a new one.
bool asksToSaveOnClose(bool editingExistingRow, bool modified);

} // namespace OrderEditorRules
