// The order commands and the order editor: ADD until the editor shows, and the editor's SAVE
// tile on an edited order until the list is read again.
#include "bench/BenchEditor.h"
#include "bench/BenchHarness.h"

#include "data/AppContext.h"
#include "data/Dataset.h"
#include "data/TDataModule.h"
#include "orders/TOrderInfo.h"
#include "ui/FlatButton.h"

#include <QLineEdit>
#include <QTest>

namespace {

void click(QWidget *in, const char *button)
{
    in->findChild<FlatButton *>(QLatin1String(button))->click();
}

void requireQuiet(BenchContext &c, const char *action)
{
    if (!c.dialogs.messages.isEmpty())
        qFatal("%s: %s", action, qPrintable(c.dialogs.messages.join(QLatin1String(" | "))));
}

// The property's orders of this month in the list, the way the login leaves it.
void listThisMonth(BenchContext &c)
{
    c.enterProperty();
    click(c.window.get(), "cxButton25");
    if (c.data->UniQuery1->recordCount() < 2)
        qFatal("the benchmark property has no orders this month");
}

BenchRegistration add({
    QStringLiteral("add"),
    [](BenchContext &c) { listThisMonth(c); },
    [](BenchContext &c) {
        click(c.window.get(), "cxButton65");
        requireQuiet(c, "add");
        if (!benchEditor(c).isVisible() || c.data->UniQuery1->state() != Dataset::State::Insert)
            qFatal("add: the editor doesn't show a new order");
    },
});

BenchRegistration editorSave({
    QStringLiteral("editor-save"),
    [](BenchContext &c) {
        listThisMonth(c);
        static int run = 0;   // every run changes the stored name
        editSecondOrder(c, QStringLiteral("Benchmark guest %1").arg(++run));
        // A mail offer is answered No.
    },
    [](BenchContext &c) {
        click(&benchEditor(c), "SaveTile");
        requireQuiet(c, "editor-save");
        if (c.data->UniQuery1->isEditing() || !c.data->UniQuery1->isOpen())
            qFatal("editor-save: the order isn't stored");
    },
});

}   // namespace
