/*
 * Lays out the invoice texts and settings as two forms side by side, naming a field for each
 * entry, with uHotel passed to the base class as the page's dataset.
 */
#include "settings/InvoicePage.h"

#include "data/AppContext.h"
#include "data/TDataModule.h"

#include <QFormLayout>
#include <QHBoxLayout>

InvoicePage::InvoicePage(AppContext &ctx, QWidget *parent)
    : SettingsPageBase(ctx, tr("Invoice"), ctx.data.uHotel, parent)
{
    setObjectName(QStringLiteral("InvoicePage"));
    auto *columns = new QHBoxLayout;
    columns->setSpacing(30);
    content()->addLayout(columns);

    QFormLayout *left = newForm();
    addTextEdit(left, tr("Company details:"), QStringLiteral("company_details"), 88);
    addTextEdit(left, tr("Invoice text:"), QStringLiteral("invoice_text"), 88);
    addTextEdit(left, tr("Other info:"), QStringLiteral("other_info"), 88);
    addTextEdit(left, tr("Invoice footer:"), QStringLiteral("invoice_footer"), 88);
    // The stretch factors 3 and 2 divide the width between the forms: of 1000 pixels about 600 go
    // to the left and 400 to the right, as far as the minimum sizes allow.
    columns->addLayout(left, 3);

    QFormLayout *right = newForm();
    addLineEdit(right, tr("Review link:"), QStringLiteral("review_link"));
    // The percentages ask for whole numbers; the links and the prefix use the default kind of
    // entry.
    addLineEdit(right, tr("Promo discount %:"), QStringLiteral("promo_discount"), Entry::WholeNumber);
    addLineEdit(right, tr("Direct discount %:"), QStringLiteral("direct_discount"), Entry::WholeNumber);
    addLineEdit(right, tr("Direct link:"), QStringLiteral("direct_link"));
    addLineEdit(right, tr("Invoice prefix:"), QStringLiteral("invoice_prefix"));
    addLineEdit(right, tr("VAT % (if needed):"), QStringLiteral("vat"), Entry::WholeNumber);
    columns->addLayout(right, 2);
    content()->addStretch(1);

    addSaveButton(SaveFailure::Report);
}
