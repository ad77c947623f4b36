#pragma once

#include "settings/SettingsPageBase.h"

class QCheckBox;

// Page 5, "SMTP setting": the property's mail settings row (`uSMTP`), with the account's own
// choice whether its password may go to a server without TLS. The icon Save reports a failure;
// the captioned "Save" at the right edge ignores it.
class SmtpPage : public SettingsPageBase
{
    Q_OBJECT
public:
    explicit SmtpPage(AppContext &ctx, QWidget *parent = nullptr);

    void load() override;

private:
    QCheckBox *m_plainLogin;
};
