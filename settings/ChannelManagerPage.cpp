#include "settings/ChannelManagerPage.h"

#include "data/AppContext.h"
#include "data/TDataModule.h"
#include "platform/ErrorSink.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
NoChannelActions noChannelActions;
}

ChannelManagerPage::ChannelManagerPage(AppContext &ctx, QWidget *parent)
    : SettingsPageBase(ctx, tr("Channel manager"), ctx.data.uHotel, parent), m_actions(&noChannelActions)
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
    columns->addLayout(left, 2);

    auto *answers = new QVBoxLayout;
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

    connect(Button2, &QPushButton::clicked, this,
            [this] { guarded(m_ctx.errors, Button2, [this] { m_actions->test(controls()); }); });
    connect(Button1, &QPushButton::clicked, this,
            [this] { guarded(m_ctx.errors, Button1, [this] { m_actions->importNewOrders(controls()); }); });

    addSaveButton(SaveFailure::Report);
}

void ChannelManagerPage::setActions(ChannelActions *actions)
{
    m_actions = actions ? actions : &noChannelActions;
}
