#pragma once

class QPlainTextEdit;

// The controls of the Channel manager settings page that the channel-manager exchange writes
// its answers into.
struct ChannelControls
{
    QPlainTextEdit *Memo1 = nullptr;   // server response
    QPlainTextEdit *Memo2 = nullptr;   // card details
};

// What the Channel manager page's buttons run. "Import new orders" is also what SYNC runs: the
// main window clicks that button by its name.
class ChannelActions
{
public:
    virtual ~ChannelActions() = default;
    // "Test" (Button2).
    virtual void test(const ChannelControls &controls) = 0;
    // "Import new orders" (Button1).
    virtual void importNewOrders(const ChannelControls &controls) = 0;
};

// Until the channel-manager exchange is attached: both buttons do nothing.
class NoChannelActions final : public ChannelActions
{
public:
    void test(const ChannelControls &) override {}
    void importNewOrders(const ChannelControls &) override {}
};
