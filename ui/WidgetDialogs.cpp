#include "ui/WidgetDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace {

QMessageBox::Icon toQt(Dialogs::Icon icon)
{
    switch (icon) {
    case Dialogs::Icon::Information: return QMessageBox::Information;
    case Dialogs::Icon::Warning: return QMessageBox::Warning;
    case Dialogs::Icon::Critical: return QMessageBox::Critical;
    case Dialogs::Icon::Question: return QMessageBox::Question;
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
    return show(text, icon, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

QString WidgetDialogs::openFile(const QString &caption, const QString &filter)
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, QString(), filter);
}

QString WidgetDialogs::saveFile(const QString &caption, const QString &filter, const QString &suggestedName)
{
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, suggestedName, filter);
}
