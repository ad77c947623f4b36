/*
 * Builds the mail settings form in the constructor: server fields at the left, three mail texts
 * beside them and a Save button at the right edge. The base class's helpers make each input from a
 * column name, so this class copies no values itself. After construction, only load changes
 * anything here: it shows or hides the plain-login choice.
 */
#include "settings/SmtpPage.h"

#include "data/AppContext.h"
#include "data/TDataModule.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

SmtpPage::SmtpPage(AppContext &ctx, QWidget *parent) : SettingsPageBase(ctx, tr("SMTP setting"), ctx.data.uSMTP, parent)
{
    setObjectName(QStringLiteral("SmtpPage"));
    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    content()->addLayout(row, 1);

    auto *server = new QGroupBox(tr("SMTP setting (optional)"), this);
    QFormLayout *form = newForm();
    server->setLayout(form);
    addLineEdit(form, tr("Host:"), QStringLiteral("host"));
    addLineEdit(form, tr("Port:"), QStringLiteral("port"), Entry::WholeNumber);
    addLineEdit(form, tr("Username:"), QStringLiteral("username"));
    addLineEdit(form, tr("Password:"), QStringLiteral("password"), Entry::Masked);
    // Off: the password goes only to a server that speaks TLS.
    m_plainLogin = addCheckBox(form, tr("Send the password also without TLS (old servers only)"),
                               QStringLiteral("allow_plain_login"));
    auto *serverColumn = new QVBoxLayout;
    serverColumn->addWidget(server);
    serverColumn->addStretch(1);
    // The server column has stretch 1 and the texts 2, so they share the width at about one to
    // two. The button column has none and keeps its own width.
    row->addLayout(serverColumn, 1);

    auto *texts = new QVBoxLayout;
    // The titles are marked for translation here and translated in the loop by tr. The field names
    // are column names and must stay untranslated.
    const struct
    {
        const char *title;
        const char *field;
    } groups[] = {{QT_TR_NOOP("Approval mail text"), "approval_text"},
                  {QT_TR_NOOP("Invoice mail text"), "invoice_text"},
                  {QT_TR_NOOP("Signature"), "signature"}};
    for (const auto &g : groups) {
        auto *box = new QGroupBox(tr(g.title), this);
        auto *inner = new QVBoxLayout(box);
        inner->setContentsMargins(6, 4, 6, 6);
        inner->addWidget(textEdit(tr(g.title), QLatin1String(g.field)));
        texts->addWidget(box);
    }
    row->addLayout(texts, 2);

    auto *saveCaption = new QPushButton(tr("Save"), this);
    saveCaption->setObjectName(QStringLiteral("SaveCaptionButton"));
    saveCaption->setMinimumWidth(90);
    auto *rightEdge = new QVBoxLayout;
    rightEdge->addWidget(saveCaption);
    rightEdge->addStretch(1);
    row->addLayout(rightEdge);
    // The lambda captures the button by value, since the local pointer is gone when a click
    // arrives.
    connect(saveCaption, &QPushButton::clicked, this,
            [this, saveCaption] { saveFrom(saveCaption, SaveFailure::Ignore); });

    addSaveButton(SaveFailure::Report);
}

// SettingsPages calls this when the page comes into view, so the choice follows the columns the
// dataset has then. Index 0 is a valid column, hence the test for >= 0.
void SmtpPage::load()
{
    // A shared database whose table lacks the column (its schema not brought up to date) keeps
    // the safe default and offers no choice.
    m_plainLogin->setVisible(dataset()->fieldIndex(QStringLiteral("allow_plain_login")) >= 0);
}
