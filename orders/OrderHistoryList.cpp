/*
 * Lists an order's change history, one flat row per record of a result set. The constructor fixes
 * the columns, and showRows() replaces the content as a whole, turning the action and field of a
 * record into a readable phrase.
 */
#include "orders/OrderHistoryList.h"

#include "data/Database.h"
#include "data/FieldValue.h"

#include <QHeaderView>

namespace {

// An empty field means the order itself, so "insert" gives "order added", while with the field
// "phone" it gives "phone added". Other actions show just the field name, with the values beside
// it.
QString what(const QString &action, const QString &field)
{
    if (action == QLatin1String("insert"))
        return field.isEmpty() ? OrderHistoryList::tr("order added") : OrderHistoryList::tr("%1 added").arg(field);
    if (action == QLatin1String("delete"))
        return field.isEmpty() ? OrderHistoryList::tr("order deleted") : OrderHistoryList::tr("%1 removed").arg(field);
    if (action == QLatin1String("shown"))
        return OrderHistoryList::tr("%1 shown in full").arg(field);
    return field;
}

}   // namespace

OrderHistoryList::OrderHistoryList(QWidget *parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("HistoryList"));
    setAccessibleName(tr("History"));
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setHeaderLabels({tr("Time"), tr("Manager"), tr("Desk"), tr("Change"), tr("Before"), tr("After")});
    header()->setStretchLastSection(true);
}

void OrderHistoryList::showRows(const ResultSet &rows)
{
    clear();
    QList<QTreeWidgetItem *> items;
    for (int r = 0; r < rows.size(); ++r) {
        const auto text = [&rows, r](const char *column) { return rows.value(r, QLatin1String(column)).toString(); };
        QString manager = text("manager");
        // The source goes in brackets behind the manager, as in "manager (web)", and is left out
        // when empty.
        if (!text("source").isEmpty())
            manager += QStringLiteral(" (%1)").arg(text("source"));
        // The texts must keep the order of the header labels.
        items << new QTreeWidgetItem(QStringList{FieldValue::displayText(rows.value(r, QStringLiteral("created"))),
                                                 manager, text("ip"), what(text("action"), text("field")),
                                                 text("old_value"), text("new_value")});
    }
    addTopLevelItems(items);
    // The last column is skipped because the header stretches it.
    for (int c = 0; c < columnCount() - 1; ++c)
        resizeColumnToContents(c);
}
