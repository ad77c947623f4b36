/*
 * Brings the order editor into a state with a pending change, driving it by key events so that a
 * benchmark goes through the same widget code as a user.
 */
#include "bench/BenchEditor.h"

#include "bench/BenchHarness.h"

#include "data/Dataset.h"
#include "data/TDataModule.h"
#include "orders/TOrderInfo.h"
#include "platform/VelmorError.h"

#include <QLineEdit>
#include <QTest>

TOrderInfo &benchEditor(BenchContext &c)
{
    auto *e = c.window->findChild<TOrderInfo *>();
    if (!e)
        throw VelmorError(QStringLiteral("no order editor"));
    return *e;
}

void editSecondOrder(BenchContext &c, const QString &guest)
{
    Dataset &orders = *c.data->UniQuery1;
    // Rows count from 0. The login state's oid is set to this row's order before the editor is
    // shown.
    orders.setCurrentRow(1);
    c.window->login().oid = orders.text(QStringLiteral("order_id"));
    TOrderInfo &e = benchEditor(c);
    e.showEditor();
    auto *name = e.findChild<QLineEdit *>(QStringLiteral("NameBox"));
    name->selectAll();
    QTest::keyClicks(name, guest);
    QTest::keyClick(name, Qt::Key_Return);
    // Stops the benchmark here rather than letting it measure a save with nothing to save.
    if (orders.state() != Dataset::State::Edit)
        throw VelmorError(QStringLiteral("the order isn't being edited"));
}
