#include "orders/OrderCommands.h"

#include "data/AppContext.h"
#include "data/Dataset.h"
#include "data/InvoiceNumbering.h"
#include "data/LoginState.h"
#include "data/OrderStatus.h"
#include "data/TDataModule.h"

namespace {

// Columns of the focused order that COPY carries over, as text.
const char *const kGuestColumns[] = {"referral", "referral_order_id", "name", "address", "phone", "email", "comment"};

}   // namespace

OrderCommands::OrderCommands(AppContext &ctx, QObject *parent) : QObject(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("OrderCommands"));
}

Dataset &OrderCommands::orders() const
{
    return *m_ctx.data.UniQuery1;
}

int OrderCommands::nextInvoiceNumber()
{
    return InvoiceNumbering(m_ctx.data.db()).next(m_ctx.login.hid);
}

// Appending first stores a pending row; when that is refused the error leaves here and no row
// is added. A failing invoice statement leaves the new row without a number.
void OrderCommands::startOrder()
{
    Dataset &list = orders();
    list.append();
    list.setValue(QStringLiteral("invoice"), nextInvoiceNumber());
}

void OrderCommands::add()
{
    Dataset &list = orders();
    startOrder();
    list.setValue(QStringLiteral("prepay"), 0);
    list.setText(QStringLiteral("status"), OrderStatuses::text(OrderStatus::New));
    Q_EMIT editorRequested();
}

void OrderCommands::copy()
{
    Dataset &list = orders();
    QStringList guest;
    for (const char *column : kGuestColumns)
        guest << list.text(QLatin1String(column));
    startOrder();
    for (int i = 0; i < guest.size(); ++i)
        list.setText(QLatin1String(kGuestColumns[i]), guest.at(i));
    list.setValue(QStringLiteral("prepay"), 0);
    list.setText(QStringLiteral("status"), OrderStatuses::text(OrderStatus::New));
}

void OrderCommands::remove()
{
    orders().remove();
}

void OrderCommands::store()
{
    Dataset &list = orders();
    if (!list.isOpen())
        return;   // no list yet: nothing to store or to read again
    // refresh() would post the row itself; posting first tells which order was stored.
    m_savedOrderId = list.text(QStringLiteral("order_id"));
    if (list.isEditing() && list.isModified()) {
        list.post();
        m_savedOrderId = list.text(QStringLiteral("order_id"));
    }
    // Re-reads with the current statement and keeps the cursor on the stored order's key.
    list.refresh();
}

bool OrderCommands::save() noexcept
{
    try {
        store();
        return true;
    } catch (...) {
        return false;
    }
}
