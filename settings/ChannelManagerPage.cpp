/*
 * Builds a page with the channel entries and two buttons on the left and two read-only answer
 * boxes on the right. The buttons act through a ChannelActions object that setActions() may
 * attach, swap or remove at any time after construction; its signals fill the boxes directly.
 */
#include "settings/ChannelManagerPage.h"

#include "data/AppContext.h"
#include "data/TDataModule.h"
#include "integrations/ChannelActions.h"
#include "platform/ErrorSink.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

ChannelManagerPage::ChannelManagerPage(AppContext &ctx, QWidget *parent)
    : SettingsPageBase(ctx, tr("Channel manager"), ctx.data.uHotel, parent)
{
    setObjectName(QStringLiteral("ChannelManagerPage"));
    auto *columns = new QHBoxLayout;
    columns->setSpacing(24);
    content()->addLayout(columns, 1);

    auto *left = new QVBoxLayout;
    QFormLayout *form = newForm();
    addLineEdit(form, tr("User ID:"), QStringLiteral("ch_user_id"));
    addLineEdit(form, tr("User Password:"), QStringLiteral("ch_user_pasw"), Entry::Masked);
    addLineEdit(form, tr("Vendor ID:"), QStringLiteral("ch_vendor_id"));
    addLineEdit(form, tr("Vendor Password:"), QStringLiteral("ch_vendor_password"), Entry::Masked);
    addLineEdit(form, tr("Property ID:"), QStringLiteral("ch_property_id"));
    addLineEdit(form, tr("Credit Card Password"), QStringLiteral("ch_cc_pasw"), Entry::Masked);
    addLineEdit(form, tr("Last Import ID:"), QStringLiteral("ch_lastimport"));
    left->addLayout(form);

    auto *commands = new QHBoxLayout;
    Button2 = new QPushButton(tr("Test"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button1 = new QPushButton(tr("Import new orders"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    commands->addWidget(Button2);
    commands->addWidget(Button1);
    commands->addStretch(1);
    left->addLayout(commands);
    left->addStretch(1);
    // The factors 2 here and 3 for the answers share the width two to three.
    columns->addLayout(left, 2);

    auto *answers = new QVBoxLayout;
    // The caption is ordinary text that the first answer replaces, so the accessible name is what
    // keeps identifying the box.
    Memo1 = new QPlainTextEdit(tr("Server response:"), this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setAccessibleName(tr("Server response"));
    Memo1->setReadOnly(true);
    Memo2 = new QPlainTextEdit(tr("CC:"), this);
    Memo2->setObjectName(QStringLiteral("Memo2"));
    Memo2->setAccessibleName(tr("Card details"));
    Memo2->setReadOnly(true);
    answers->addWidget(Memo1, 3);
    answers->addWidget(Memo2, 1);
    columns->addLayout(answers, 3);

    // m_actions is looked up at each click, not captured, so a later setActions() takes effect. As
    // a QPointer it turns null when the object is destroyed, and the click then does nothing.
    connectGuarded(m_ctx.errors, Button2, &QPushButton::clicked, this, [this] {
        if (m_actions)
            Memo1->setPlainText(m_actions->test());
    });
    connectGuarded(m_ctx.errors, Button1, &QPushButton::clicked, this, [this] {
        if (m_actions)
            m_actions->importNewOrders();
    });

    addSaveButton(SaveFailure::Report);
}

void ChannelManagerPage::setActions(ChannelActions *actions)
{
    // Without this, a replaced object would go on writing into the boxes, and setting the same one
    // twice would deliver each answer twice.
    if (m_actions) {
        disconnect(m_actions, nullptr, Memo1, nullptr);
        disconnect(m_actions, nullptr, Memo2, nullptr);
    }
    m_actions = actions;
    if (!actions)
        return;
    // The boxes themselves are the receivers, which is how the disconnect calls above find these
    // connections.
    connect(actions, &ChannelActions::serverResponse, Memo1, &QPlainTextEdit::setPlainText);
    connect(actions, &ChannelActions::cardResponse, Memo2, &QPlainTextEdit::setPlainText);
}
