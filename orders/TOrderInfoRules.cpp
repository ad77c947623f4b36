#include "orders/TOrderInfoRules.h"

namespace OrderEditorRules {

QStringList statusChoices()
{
    return {QStringLiteral("New"), QStringLiteral("Approved"), QStringLiteral("Complete"), QStringLiteral("Canceled"),
            QStringLiteral("No_show")};
}

bool showsCancelled(const QString &statusBox)
{
    return statusBox == QLatin1String("Canceled");
}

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

std::optional<QString> statusAfterConfirmation(const QString &payedBox)
{
    if (payedBox == QLatin1String("0"))
        return std::nullopt;
    return QStringLiteral("Approved");
}

std::optional<QString> statusAfterInvoice(const QString &totalBox, const QString &payedBox)
{
    if (totalBox != payedBox)
        return std::nullopt;
    return QStringLiteral("Complete");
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

}   // namespace OrderEditorRules
