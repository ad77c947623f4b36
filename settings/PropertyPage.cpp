/*
 * Lays out a two-column form over the property's `uHotel` row, with a Save button that reports
 * failures. Each add call creates a control and binds it to the named field of the dataset, so the
 * page keeps no values of its own: typing changes the row, and the inherited save() posts it.
 * load() opens the dataset again for the property of the current login.
 */
#include "settings/PropertyPage.h"

#include "data/AppContext.h"
#include "data/LoginState.h"
#include "data/TDataModule.h"
#include "settings/SettingsStatements.h"

#include <QFormLayout>
#include <QHBoxLayout>

PropertyPage::PropertyPage(AppContext &ctx, QWidget *parent)
    : SettingsPageBase(ctx, tr("Property information"), ctx.data.uHotel, parent)
{
    setObjectName(QStringLiteral("PropertyPage"));
    auto *columns = new QHBoxLayout;
    columns->setSpacing(30);
    content()->addLayout(columns);

    QFormLayout *left = newForm();
    addLineEdit(left, tr("Title:"), QStringLiteral("title"));
    // The combo box is editable, so the user can also enter a type that is not in this list.
    addComboBox(left, tr("Type"), QStringLiteral("type"), propertyTypes());
    addTextEdit(left, tr("Description:"), QStringLiteral("description"), 200);
    addLineEdit(left, tr("Check in:"), QStringLiteral("checkin_time"));
    addLineEdit(left, tr("Check out:"), QStringLiteral("checkout_time"));
    columns->addLayout(left, 1);

    QFormLayout *right = newForm();
    addLineEdit(right, tr("Address:"), QStringLiteral("address"));
    addLineEdit(right, tr("Country:"), QStringLiteral("country"));
    addLineEdit(right, tr("City:"), QStringLiteral("city"));
    addLineEdit(right, tr("Postal code:"), QStringLiteral("postal_code"));
    addLineEdit(right, tr("Coordinates:"), QStringLiteral("coordinates"));
    addLineEdit(right, tr("Phone:"), QStringLiteral("phone"));
    addLineEdit(right, tr("Email:"), QStringLiteral("email"));
    addLineEdit(right, tr("Currencies:"), QStringLiteral("currencies"));
    addLineEdit(right, tr("Spoken languages:"), QStringLiteral("languages"));
    columns->addLayout(right, 1);
    // The stretch takes the spare height, so both forms stay at the top.
    content()->addStretch(1);

    addSaveButton(SaveFailure::Report);
}

QStringList PropertyPage::propertyTypes()
{
    // Stored values (the photo folders are named after them), so never translated.
    return {QStringLiteral("Apartment"), QStringLiteral("Guest house"), QStringLiteral("Hostel"),
            QStringLiteral("Hotel"), QStringLiteral("Swap house")};
}

void PropertyPage::load()
{
    // The statement is built anew on each call, so it follows the `hid` the login state holds at
    // that moment.
    dataset()->openWith(SettingsStatements::hotelRow(m_ctx.data.db(), m_ctx.login.hid));
}
