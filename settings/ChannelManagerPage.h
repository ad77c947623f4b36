#pragma once

#include "integrations/ChannelActions.h"
#include "settings/SettingsPageBase.h"

class QPlainTextEdit;
class QPushButton;

// Page 9, "Channel manager": the channel columns of the property's row (`uHotel`), the two
// answer boxes and the buttons that run the channel-manager exchange.
class ChannelManagerPage : public SettingsPageBase
{
    Q_OBJECT
public:
    explicit ChannelManagerPage(AppContext &ctx, QWidget *parent = nullptr);

    // What "Test" and "Import new orders" run; null: nothing.
    void setActions(ChannelActions *actions);
    ChannelControls controls() const { return {Memo1, Memo2}; }

    QPlainTextEdit *Memo1;
    QPlainTextEdit *Memo2;
    QPushButton *Button2;   // "Test"
    QPushButton *Button1;   // "Import new orders"

private:
    ChannelActions *m_actions;
};
