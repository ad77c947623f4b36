#pragma once

#include "platform/ErrorSink.h"

class Dialogs;

// The application-wide handler of errors that no code on their way caught: shows the message
// unchanged in a plain message box.
class ErrorCapture final : public ErrorSink
{
public:
    explicit ErrorCapture(Dialogs &dialogs) : m_dialogs(dialogs) {}

    void report(const QString &reporter, const QString &message) override;

private:
    Dialogs &m_dialogs;
};
