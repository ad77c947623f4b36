#pragma once

#include "settings/SettingsPageBase.h"

// Page 0, "Property information": the property's own row (`uHotel`). Showing the page reads
// the row again, dropping changes that were not saved (also those made on the Channel manager
// and Invoice pages, which edit the same row).
class PropertyPage : public SettingsPageBase
{
    Q_OBJECT
public:
    explicit PropertyPage(AppContext &ctx, QWidget *parent = nullptr);
    void load() override;

    static QStringList propertyTypes();
};
