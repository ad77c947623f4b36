#pragma once

#include "settings/SettingsPageBase.h"

// Page 10, "Invoice": the invoice columns of the property's row (`uHotel`, shared with pages 0
// and 9, so any of their Saves stores the changes of all three).
class InvoicePage : public SettingsPageBase
{
    Q_OBJECT
public:
    explicit InvoicePage(AppContext &ctx, QWidget *parent = nullptr);
};
