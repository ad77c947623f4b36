#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the order editor's SAVE tile and close picture decide from the order and its boxes.
// The amounts are compared as the texts the "Total:" and "Payed:" boxes show.
namespace OrderEditorRules {

// The choices of the "Status:" box, in their order.
QStringList statusChoices();
// The status box shows a cancelled order dark red.
bool showsCancelled(const QString &statusBox);

// Offer the booking confirmation: an address in the row and in the box, the row not yet
// "Approved", "Canceled" or "Completed", the box not "Complete", and the amounts' texts differ.
bool offersConfirmation(const QString &rowEmail, const QString &rowStatus, const QString &statusBox,
                        const QString &totalBox, const QString &payedBox, const QString &emailBox);

// Offer the invoice: an address in the box, the box not "Complete", and the amounts' texts equal.
bool offersInvoice(const QString &statusBox, const QString &totalBox, const QString &payedBox, const QString &emailBox);

// The status a sent confirmation gives: "Approved" unless nothing was paid ("0").
std::optional<QString> statusAfterConfirmation(const QString &payedBox);

// The status a sent invoice gives: "Complete" when the whole total is paid.
std::optional<QString> statusAfterInvoice(const QString &totalBox, const QString &payedBox);

// The editor hides after SAVE for these statuses only (an open "No_show" order stays open).
bool hidesAfterSave(const QString &statusBox);

// Closing asks to save only an existing order with unsaved changes, never a new one.
bool asksToSaveOnClose(bool editingExistingRow, bool modified);

}   // namespace OrderEditorRules
