#pragma once

#include <QObject>
#include <QString>

struct AppContext;
class Dataset;

// The order list's commands: ADD, COPY, REMOVE and SAVE (their tiles are OrderTiles). SAVE is
// also the save step of the order editor and of the mailings.
class OrderCommands : public QObject
{
    Q_OBJECT
public:
    explicit OrderCommands(AppContext &ctx, QObject *parent = nullptr);

    // One more than the largest invoice number of the property's saved orders (1 for none).
    int nextInvoiceNumber();

    // These throw: their callers let the application-wide handler report.
    void add();      // a new order, then editorRequested()
    void copy();     // a new order for the guest of the focused one; no editor
    void remove();   // the focused order, at once

    // Stores the pending row and re-reads the list with its current statement; the saved order
    // stays current while the list still holds it. Throws the data layer's error: a refused row
    // stays pending and the list is not re-read.
    void store();
    // store() that never raises, for the main window's SAVE tile, which drops its error. Every
    // other step that saves goes through store(), so that nothing follows a refused save.
    [[nodiscard]] bool save() noexcept;
    // The id of the order the last SAVE stored (of the current row when it had nothing to store),
    // as text; empty when that row was never saved. The order may have left the list's result.
    const QString &savedOrderId() const { return m_savedOrderId; }

Q_SIGNALS:
    void editorRequested();

private:
    Dataset &orders() const;
    void startOrder();

    AppContext &m_ctx;
    QString m_savedOrderId;
};
