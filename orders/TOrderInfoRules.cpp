#include "orders/TOrderInfoRules.h"

#include <QStringList>

namespace OrderEditorRules {

bool offersConfirmation(const QString &rowEmail, const QString &rowStatus, const QString &statusBox,
                        const QString &totalBox, const QString &payedBox, const QString &emailBox)
{
    static const QStringList settled = {QStringLiteral("Approved"), QStringLiteral("Canceled"),
                                        QStringLiteral("Completed")};
    return !rowEmail.isEmpty() && !settled.contains(rowStatus) && statusBox != QLatin1String("Complete")
           && totalBox != payedBox && !emailBox.isEmpty();
}

bool offersInvoice(const QString &statusBox, const QString &totalBox, const QString &payedBox, const QString &emailBox)
{
    return statusBox != QLatin1String("Complete") && totalBox == payedBox && !emailBox.isEmpty();
}

bool hidesAfterSave(const QString &statusBox)
{
    static const QStringList hiding = {QStringLiteral("New"), QStringLiteral("Canceled"), QStringLiteral("Approved"),
                                       QStringLiteral("Complete")};
    return hiding.contains(statusBox);
}

bool asksToSaveOnClose(bool editingExistingRow, bool modified)
{
    return editingExistingRow && modified;
}

} // namespace OrderEditorRules
