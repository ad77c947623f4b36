#pragma once

#include "settings/SettingsPageBase.h"

// Page 5, "SMTP setting": the property's mail settings row (`uSMTP`). The icon Save reports a
// failure; the captioned "Save" at the right edge ignores it.
class SmtpPage : public SettingsPageBase
{
    Q_OBJECT
public:
    explicit SmtpPage(AppContext &ctx, QWidget *parent = nullptr);
};
