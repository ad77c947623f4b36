#pragma once

#include "platform/Dialogs.h"

// The production dialogs: QMessageBox and QFileDialog, parented to the active window. Message
// texts are plain text.
class WidgetDialogs final : public Dialogs
{
public:
    void message(const QString &text, Icon icon) override;
    bool ask(const QString &text, Icon icon) override;
    bool choose(const QString &text, const QString &first, const QString &second, Icon icon) override;
    QString openFile(const QString &title, const QString &filter) override;
    QString saveFile(const QString &title, const QString &filter, const QString &suggestedName) override;

private:
    static int show(const QString &text, Icon icon, int buttons);
};
