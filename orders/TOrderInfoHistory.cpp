/*
 * Creates two parts of the order editor: the card number box, bound to the row's "cc" field, and
 * the history list with the tile that toggles it. Both rely on the controller, which records each
 * request to show the card number and supplies the history rows. The list shares its place with
 * the comments box, so one of the two is shown at a time.
 */
#include "orders/TOrderInfo.h"

#include "data/AppContext.h"
#include "data/Database.h"
#include "orders/CardNumberBox.h"
#include "orders/OrderEditorController.h"
#include "orders/OrderHistoryList.h"
#include "platform/Colors.h"
#include "platform/ErrorSink.h"
#include "platform/Fonts.h"
#include "ui/DatasetMapper.h"
#include "ui/FlatButton.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>

// The editor's parts that go with the order's history: the masked card number, whose showing
// the history records, and the history list.

QWidget *TOrderInfo::cardNumberBox()
{
    auto *card = new CardNumberBox;
    card->setObjectName(QStringLiteral("CodeBox"));
    m_mapper->addControl(card, QStringLiteral("cc"),
                         {[card] { return card->number(); }, [card](const QString &text) { card->setNumber(text); }});
    // The mapper is told of typing and of its end separately, through the same control registered
    // above.
    connect(card, &QLineEdit::textEdited, m_mapper, [this, card] { m_mapper->userEdited(card); });
    connect(card, &QLineEdit::editingFinished, m_mapper, [this, card] { m_mapper->editingFinished(card); });
    connect(card, &CardNumberBox::showRequested, this, [this, card] {
        guarded(m_ctx.errors, card, [this, card] {
            // Recording comes first: if it throws, reveal() is not reached and the number stays
            // masked.
            m_controller->recordCardShown();
            card->reveal();
        });
    });
    setLook(card, QApplication::palette().color(QPalette::Base));
    return card;
}

// The order's history takes the comments' place while it is shown.
void TOrderInfo::buildHistory(QWidget *panel, QPlainTextEdit *comments, QLabel *commentsLabel, int top)
{
    auto *history = new OrderHistoryList(panel);
    // The geometry is copied once, so the comments box must already have its final place when this
    // is called.
    history->setGeometry(comments->geometry());
    history->hide();
    auto *historyTile = new FlatButton(tr("HISTORY"), panel);
    historyTile->setObjectName(QStringLiteral("HistoryTile"));
    historyTile->setAccessibleName(tr("History"));
    historyTile->setFont(openSans(13, true));
    historyTile->setIdleColor(Colors::darkTeal);
    historyTile->setHotColor(Colors::orange);
    historyTile->setGeometry(panel->width() - 10 - 127, top + 24, 127, 40);
    connectGuarded(m_ctx.errors, historyTile, &QPushButton::clicked, this, [this, history, comments, commentsLabel] {
        // isHidden() tells the list's own state even while the editor window itself is not
        // visible.
        const bool showing = history->isHidden();
        // The rows are fetched anew at each opening, not when switching back to the comments.
        if (showing)
            history->showRows(m_controller->history());
        history->setVisible(showing);
        comments->setVisible(!showing);
        commentsLabel->setText(showing ? tr("History:") : tr("Comments:"));
    });
}
