/*
 * Runs message boxes and file choosers that block until closed, and reduces each answer to a bool
 * or a path. message() and ask() share show(), while choose() builds its own box because its
 * buttons carry the caller's captions.
 */
#include "ui/WidgetDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

QMessageBox::Icon toQt(Dialogs::Icon icon)
{
    switch (icon) {
    case Dialogs::Icon::Information: return QMessageBox::Information;
    case Dialogs::Icon::Warning: return QMessageBox::Warning;
    case Dialogs::Icon::Critical: return QMessageBox::Critical;
    case Dialogs::Icon::Question: return QMessageBox::Question;
    // None leaves the switch for the NoIcon return, as would a value outside the enum.
    case Dialogs::Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

QString title()
{
    return QCoreApplication::applicationName();
}

}   // namespace

int WidgetDialogs::show(const QString &text, Icon icon, int buttons)
{
    // The int holds QMessageBox button flags. With no active window the parent is null and the box
    // stands alone.
    QMessageBox box(toQt(icon), title(), text, QMessageBox::StandardButtons::fromInt(buttons),
                    QApplication::activeWindow());
    // Texts come from outside too (servers' answers, service errors, names in the database):
    // they are shown as written, never read as markup or links.
    box.setTextFormat(Qt::PlainText);
    return box.exec();
}

void WidgetDialogs::message(const QString &text, Icon icon)
{
    show(text, icon, QMessageBox::Ok);
}

bool WidgetDialogs::ask(const QString &text, Icon icon)
{
    // Escape picks the No button, so dismissing the box counts as a refusal.
    return show(text, icon, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool WidgetDialogs::choose(const QString &text, const QString &first, const QString &second, Icon icon)
{
    QMessageBox box(toQt(icon), title(), text, QMessageBox::NoButton, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    QPushButton *firstButton = box.addButton(first, QMessageBox::AcceptRole);
    // The reject role makes Escape stand for the second choice.
    box.addButton(second, QMessageBox::RejectRole);
    box.setDefaultButton(firstButton);
    box.exec();
    // Buttons added by caption have no standard code to compare, so the clicked pointer decides.
    return box.clickedButton() == firstButton;
}

QString WidgetDialogs::openFile(const QString &caption, const QString &filter)
{
    // Cancelling gives a null string, here and in saveFile().
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, QString(), filter);
}

QString WidgetDialogs::saveFile(const QString &caption, const QString &filter, const QString &suggestedName)
{
    // The suggested name goes in the directory argument, which also accepts a file name to
    // preselect.
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, suggestedName, filter);
}
