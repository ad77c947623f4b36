#pragma once

#include <QString>

// Every message box, question and file dialog of the program goes through this interface,
// so that tests can answer for the user.
class Dialogs
{
public:
    enum class Icon { None, Information, Warning, Critical, Question };

    virtual ~Dialogs() = default;

    // A plain message box with an OK button.
    virtual void message(const QString &text, Icon icon = Icon::None) = 0;
    // A Yes/No question; true for Yes.
    virtual bool ask(const QString &text, Icon icon = Icon::Question) = 0;
    // A question answered by one of two buttons with captions of their own; true for the first.
    // By default a Yes/No question (Yes for the first).
    virtual bool choose(const QString &text, const QString &first, const QString &second, Icon icon = Icon::Question)
    {
        Q_UNUSED(first)
        Q_UNUSED(second)
        return ask(text, icon);
    }
    // A file-open dialog; an empty result means the user cancelled. `filter` uses Qt's
    // "Name (*.ext);;Other (*.x)" form.
    virtual QString openFile(const QString &title, const QString &filter) = 0;
    // A file-save dialog proposing `suggestedName`; an empty result means the user cancelled.
    // The dialog asks before an existing file is replaced.
    virtual QString saveFile(const QString &title, const QString &filter, const QString &suggestedName) = 0;
};
