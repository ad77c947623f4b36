#include "settings/GoogleContactsPage.h"

#include "data/AppContext.h"
#include "data/TDataModule.h"
#include "platform/ErrorSink.h"
#include "settings/DatasetGrid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {
NoContactActions noContactActions;
}

GoogleContactsPage::GoogleContactsPage(AppContext &ctx, QWidget *parent)
    : SettingsPageBase(ctx, tr("Google Contacts"), nullptr, parent), m_actions(&noContactActions)
{
    setObjectName(QStringLiteral("GoogleContactsPage"));
    auto *row = new QHBoxLayout;
    auto button = [this, row](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        row->addWidget(b);
        return b;
    };
    Button36 = button("Button36", tr("Get Contacts from DB"));
    Button35 = button("Button35", tr("Connect to Google"));
    Button37 = button("Button37", tr("Sync Contact with Google"));
    Button3 = button("Button3", tr("Edit Google Contacts"));
    row->addSpacing(20);
    Label40 = new QLabel(tr("Contacts found"), this);
    Label40->setObjectName(QStringLiteral("Label40"));
    row->addWidget(Label40);
    row->addStretch(1);
    content()->addLayout(row);
    // Each step of the synchronisation enables the next button.
    Button35->setEnabled(false);
    Button37->setEnabled(false);
    Button3->setEnabled(false);

    const QList<GridColumn> columns{{QStringLiteral("name"), {}, true},     {QStringLiteral("email"), {}, true},
                                    {QStringLiteral("phone"), {}, true},    {QStringLiteral("referral"), {}, true},
                                    {QStringLiteral("checkin"), {}, true},  {QStringLiteral("price"), {}, true},
                                    {QStringLiteral("comment"), {}, true}};
    grid = new DatasetGrid(*ctx.data.UniQuery4, columns, ctx.errors, this);
    grid->setObjectName(QStringLiteral("Grid"));
    grid->setAccessibleName(tr("Contacts"));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    content()->addWidget(grid, 1);

    const struct { QPushButton *button; void (ContactActions::*action)(const ContactControls &); } wiring[] = {
        {Button36, &ContactActions::getContacts},
        {Button35, &ContactActions::connectToGoogle},
        {Button37, &ContactActions::syncContacts},
        {Button3, &ContactActions::editContacts}};
    for (const auto &w : wiring) {
        QPushButton *b = w.button;
        auto action = w.action;
        connect(b, &QPushButton::clicked, this,
                [this, b, action] { guarded(m_ctx.errors, b, [this, action] { (m_actions->*action)(controls()); }); });
    }
}

ContactControls GoogleContactsPage::controls() const
{
    return {Button36, Button35, Button37, Button3, Label40, grid};
}

void GoogleContactsPage::setActions(ContactActions *actions)
{
    m_actions = actions ? actions : &noContactActions;
}
