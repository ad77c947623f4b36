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

// The order as SAVE finds it, the boxes' texts written into the row: its guest's e-mail, its
// status, and the "Total:" and "Payed:" boxes' texts.
struct SavedOrder
{
    QString email;
    QString status;
    QString total;
    QString payed;
};

// Offer the booking confirmation: an address, the order not yet "Approved", "Canceled",
// "Completed" or "Complete", and the amounts' texts differ.
bool offersConfirmation(const SavedOrder &order);

// Offer the invoice: an address, the order not "Complete", and the amounts' texts equal.
bool offersInvoice(const SavedOrder &order);

// The status a sent confirmation gives: "Approved" unless nothing was paid ("0").
std::optional<QString> statusAfterConfirmation(const QString &payedBox);

// The status a sent invoice gives: "Complete" when the whole total is paid.
std::optional<QString> statusAfterInvoice(const QString &totalBox, const QString &payedBox);

// The editor hides after SAVE for these statuses only (an open "No_show" order stays open).
bool hidesAfterSave(const QString &statusBox);

// Closing asks to save only an existing order with unsaved changes, never a new one.
bool asksToSaveOnClose(bool editingExistingRow, bool modified);

}   // namespace OrderEditorRules
