#pragma once

#include "data/ImportedBooking.h"
#include "orders/StayConflicts.h"

#include <QObject>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class Dataset;
struct ResultSet;
class Dialogs;
class OrderCommands;
class OrderMailing;
class TDataModule;
struct LoginState;

// What the order editor's actions do, without its window: the SAVE tile with its mail offers,
// the close picture, the end of the check-in calendar, the choice of a room and of an extra, and
// the extras' buttons. Each works on the current row of the order list (UniQuery1) and its extras
// (UniQuery5), after the editor's boxes were written into the row. Errors are thrown to the
// caller; the editor reports them as its controls'.
class OrderEditorController : public QObject
{
    Q_OBJECT
public:
    OrderEditorController(TDataModule &data, LoginState &login, Dialogs &dialogs, OrderCommands &commands,
                          QObject *parent = nullptr);
    ~OrderEditorController() override;

    // The mailing SAVE runs when the manager agrees to a mail (none: nothing is sent).
    void setMailing(OrderMailing *mailing);
    // Writes the boxes' values into the row; runs first in every action (throws when a value is
    // refused).
    void setCommitBoxes(std::function<void()> commit) { m_commitBoxes = std::move(commit); }

    // The booking import's new order, the current row of the order list, comes from `booking`:
    // it is stored only while no other desk stored that booking (ImportedOrders), for as long
    // as it is a new row.
    void setImportedBooking(const ImportedBooking &booking);
    const std::optional<ImportedBooking> &importedBooking() const { return m_imported; }

    // The SAVE tile: the confirmation and invoice offers, the status they set, SAVE, and the list
    // read again once. An imported booking that another desk stored meanwhile is dropped here,
    // said so, and the import goes on.
    void save();
    // The close picture: offers to save an existing order with unsaved changes.
    void close();
    // The check-in calendar closed: an empty check-out becomes the next day.
    void checkinCalendarClosed();
    // A room was chosen: warns of a booking that overlaps, and prices an order without a total.
    void roomChosen();
    // An extra was chosen in the extras grid: its price goes into the extras row.
    void serviceChosen();
    // "Add service": stores the order, then a new extra for it.
    void addService();
    void removeService();
    void saveService();
    // The manager asks to see the order's full card number: the history records it first (throws,
    // and nothing is shown, when it cannot).
    void recordCardShown();
    // The order's history, newest first (none for an order not stored yet).
    ResultSet history();

Q_SIGNALS:
    void hideRequested();
    void servicesFocusRequested();
    // The SAVE action ended with the list read again (the booking import takes its next booking
    // once its order is stored).
    void saveActionEnded();
    // The imported booking on show was stored at another desk; this copy is dropped next.
    void importedElsewhere();
    void importedBookingChanged();

private:
    Dataset &orders() const;
    void commitBoxes();
    // The row's room when it is one of the property's rooms; null otherwise.
    QVariant roomOfRow() const;
    QString text(const char *field) const;
    void saveOrder();
    bool isImportedRow(const Dataset &list) const;
    // After a refused store: whether the imported booking on show is stored at another desk.
    bool storedElsewhere();

    TDataModule &m_data;
    LoginState &m_login;
    Dialogs &m_dialogs;
    OrderCommands &m_commands;
    OrderMailing *m_mailing;
    std::unique_ptr<OrderMailing> m_noMailing;
    std::function<void()> m_commitBoxes;
    StayConflicts m_stays;
    std::optional<ImportedBooking> m_imported;
};
