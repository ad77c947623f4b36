#include "app/ErrorCapture.h"

#include "platform/Dialogs.h"

void ErrorCapture::report(const QString &, const QString &message)
{
    m_dialogs.message(message, Dialogs::Icon::None);
}
