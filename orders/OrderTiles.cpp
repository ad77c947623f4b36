/*
 * Puts four picture buttons in a row on the toolbar band and ties each one's click to a command of
 * the shared OrderCommands object. The constructor does all the work: a local lambda builds the
 * tiles from left to right, then the clicks are connected. Three of them run under the error sink,
 * while the fourth discards the result of its command.
 */
#include "orders/OrderTiles.h"

#include "orders/OrderCommands.h"
#include "platform/ErrorSink.h"
#include "platform/Fonts.h"
#include "ui/FlatButton.h"

#include <QIcon>

namespace {

constexpr int kTileSize = 91;
constexpr int kFirstTileLeft = 570;
constexpr int kTileGap = 5;
constexpr int kBandHeight = 176;

}   // namespace

OrderTiles::OrderTiles(OrderCommands &commands, ErrorSink &errors, QWidget *band) : QObject(band)
{
    setObjectName(QStringLiteral("OrderTiles"));
    int left = kFirstTileLeft;
    // Holds left by reference and moves it on by 91 + 5 after each tile, so the order of the calls
    // below sets the places: 570, 666, 762 and 858. The top is (176 - 91) / 2, which integer
    // division makes 42.
    auto tile = [&](const char *name, const char *caption, const char *pictureName, const QColor &idle) {
        auto *t = new FlatButton(tr(caption), band);
        t->setObjectName(QLatin1String(name));
        t->setGeometry(left, (kBandHeight - kTileSize) / 2, kTileSize, kTileSize);
        t->setFont(openSans(19, true));
        t->setIdleColor(idle);
        t->setHotColor(Colors::darkTeal);
        // Large enough that the caption goes below the picture on every tile.
        t->setIcon(QIcon(QStringLiteral(":/pictures/%1.svg").arg(QLatin1String(pictureName))));
        t->setIconSize(QSize(42, 42));
        left += kTileSize + kTileGap;
        return t;
    };
    m_add = tile("cxButton65", QT_TR_NOOP("ADD"), "order-add", Colors::darkTeal);
    m_copy = tile("cxButton66", QT_TR_NOOP("COPY"), "order-copy", Colors::darkTeal);
    m_remove = tile("cxButton67", QT_TR_NOOP("REMOVE"), "order-remove", Colors::darkTeal);
    m_save = tile("cxButton68", QT_TR_NOOP("SAVE"), "order-save", Colors::orange);

    connectGuarded(errors, m_add, &QPushButton::clicked, &commands, [&commands] { commands.add(); });
    connectGuarded(errors, m_copy, &QPushButton::clicked, &commands, [&commands] { commands.copy(); });
    connectGuarded(errors, m_remove, &QPushButton::clicked, &commands, [&commands] { commands.remove(); });
    // The tile's SAVE stays silent when the row is refused; the row stays pending.
    connect(m_save, &QPushButton::clicked, &commands, [&commands] { static_cast<void>(commands.save()); });
}
