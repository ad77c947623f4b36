/*
 * Runs the contact synchronisation from a row of buttons, handing the work to the ContactActions
 * object given to setActions(). The buttons open up in stages: loading contacts enables
 * connecting, starting the sign-in enables syncing, and a sync that finished or failed enables
 * editing. Label40 first carries the number of contacts and then the progress text of a sync. The
 * grid below only displays the rows of UniQuery4.
 */
#include "settings/GoogleContactsPage.h"

#include "data/AppContext.h"
#include "data/TDataModule.h"
#include "platform/Dialogs.h"
#include "platform/ErrorSink.h"
#include "settings/DatasetGrid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>

GoogleContactsPage::GoogleContactsPage(AppContext &ctx, QWidget *parent)
    : SettingsPageBase(ctx, tr("Google Contacts"), nullptr, parent)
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
    // Which account the contacts go to, as Google names it: shown as plain text.
    accountLabel = new QLabel(this);
    accountLabel->setObjectName(QStringLiteral("GoogleAccount"));
    accountLabel->setTextFormat(Qt::PlainText);
    content()->addWidget(accountLabel);
    // Each step of the synchronisation enables the next button.
    Button35->setEnabled(false);
    Button37->setEnabled(false);
    Button3->setEnabled(false);

    // The braces fill field, header and readOnly. The headers are empty, so GridColumns shows the
    // field names as titles.
    const QList<GridColumn> columns{{QStringLiteral("name"), {}, true},    {QStringLiteral("email"), {}, true},
                                    {QStringLiteral("phone"), {}, true},   {QStringLiteral("referral"), {}, true},
                                    {QStringLiteral("checkin"), {}, true}, {QStringLiteral("price"), {}, true},
                                    {QStringLiteral("comment"), {}, true}};
    grid = new DatasetGrid(*ctx.data.UniQuery4, columns, ctx.errors, this);
    grid->setObjectName(QStringLiteral("Grid"));
    grid->setAccessibleName(tr("Contacts"));
    // Replaces the triggers set by the grid's constructor. The columns are read-only in the model
    // as well, so neither side accepts an edit.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    content()->addWidget(grid, 1);

    const std::pair<QPushButton *, void (GoogleContactsPage::*)()> wiring[] = {
        {Button36, &GoogleContactsPage::getContacts},
        {Button35, &GoogleContactsPage::connectToGoogle},
        {Button37, &GoogleContactsPage::syncContacts}};
    // The init capture copies the member pointer, since the wiring table is gone when the
    // constructor ends. m_actions is read at the click, so setActions() can be called after the
    // buttons are connected.
    for (const auto &[pushButton, handler] : wiring)
        connectGuarded(m_ctx.errors, pushButton, &QPushButton::clicked, this, [this, handler = handler] {
            if (m_actions)
                (this->*handler)();
        });
    connectGuarded(m_ctx.errors, Button3, &QPushButton::clicked, this, [this] {
        if (m_actions)
            m_actions->editContacts();
    });
}

void GoogleContactsPage::setActions(ContactActions *actions)
{
    // The page does not own the object: it has to stay valid until another one or null is set
    // here.
    m_actions = actions;
}

void GoogleContactsPage::getContacts()
{
    const int count = m_actions->getContacts();
    // For 12 contacts the label reads "Contacts found: 12"; syncContacts() later passes this text
    // on as its starting text.
    Label40->setText(tr("Contacts found: %1").arg(count));
    Button35->setEnabled(true);
}

void GoogleContactsPage::connectToGoogle()
{
    // The sign-in goes on in the browser; its failure reaches the error handler when it comes.
    QPointer<GoogleContactsPage> page(this);
    // Removes the name of an earlier account, so that it does not stand there while a new sign-in
    // is under way.
    accountLabel->clear();
    // The answer can come after the page is destroyed, so the callback holds a QPointer and does
    // nothing once that is null. An empty error text means that the sign-in succeeded.
    const auto connection = m_actions->connectToGoogle([page](const QString &error) {
        if (!page)
            return;
        if (error.isEmpty())
            page->showAccount();
        else
            page->m_ctx.errors.report(reporterName(page->Button35), error);
    });
    // Without a client ID no sign-in starts, so Button37 keeps the state it had.
    if (connection == ContactActions::Connection::NoClientId) {
        m_ctx.dialogs.message(tr("Please provide a valid application ID for the client component"));
        return;
    }
    // The connection already stands here, so the account is shown without waiting for the
    // callback.
    if (connection == ContactActions::Connection::Connected)
        showAccount();
    // Syncing is possible as soon as the sign-in has started: the user syncs after granting access.
    Button37->setEnabled(true);
}

void GoogleContactsPage::showAccount()
{
    const QString account = m_actions->connectedAccount();
    accountLabel->setText(account.isEmpty() ? QString() : tr("Connected to Google as %1").arg(account));
}

void GoogleContactsPage::syncContacts()
{
    // The run lets the window take clicks between two contacts: the list must not be loaded
    // again, nor a second run started, meanwhile.
    Button36->setEnabled(false);
    Button37->setEnabled(false);
    // The guard runs when the function ends, whichever way that happens, so the two buttons come
    // back after the messages below and also when an exception of another type passes through.
    const auto enable = qScopeGuard([this] {
        Button36->setEnabled(true);
        Button37->setEnabled(true);
    });
    QString error;
    try {
        // A failure can arrive in the returned result or as an exception; both end up in the same
        // text. The callback overwrites the label while the run goes on.
        error = m_actions->syncContacts(Label40->text(), [this](const QString &text) { Label40->setText(text); }).error;
    } catch (const VelmorError &e) {
        error = e.message();
    }
    // How far the run got, whether it finished or failed; then the failure.
    m_ctx.dialogs.message(Label40->text());
    // Editing is opened after a failed run too, since some contacts may have been handled before
    // the failure.
    Button3->setEnabled(true);
    if (!error.isEmpty())
        m_ctx.errors.report(reporterName(Button37), error);
}
