#pragma once

#include "settings/SettingsPageBase.h"

#include <QPointer>

class ChannelActions;
class QPlainTextEdit;
class QPushButton;

// Page 9, "Channel manager": the channel columns of the property's row (`uHotel`), the two
// answer boxes and the buttons that run the channel-manager exchange.
class ChannelManagerPage : public SettingsPageBase
{
    Q_OBJECT
public:
    explicit ChannelManagerPage(AppContext &ctx, QWidget *parent = nullptr);

    // What "Test" and "Import new orders" run, and whose answers the two boxes show; null:
    // the buttons do nothing.
    void setActions(ChannelActions *actions);

    QPlainTextEdit *Memo1;
    QPlainTextEdit *Memo2;
    QPushButton *Button2;   // "Test"
    QPushButton *Button1;   // "Import new orders"

private:
    QPointer<ChannelActions> m_actions;
};
