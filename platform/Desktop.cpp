/*
 * Passes a non-empty address to the desktop, completing input such as a bare host name.
 */
#include "platform/Desktop.h"

#include <QDesktopServices>
#include <QUrl>

void QtDesktop::open(const QString &address)
{
    if (address.isEmpty())
        return;
    QDesktopServices::openUrl(QUrl::fromUserInput(address));
}
