#include "availability/CalendarRules.h"

#include "platform/FlatButton.h"

#include <cmath>

namespace Calendar {

int dayColumnWidth(int screenWidth)
{
    return int(roundHalfEven((screenWidth - kTitleColumnWidth) / 31.0));
}

int dayCount(const QDate &from, const QDate &to)
{
    return int(std::llabs(from.daysTo(to))) + 1;
}

QString heading(const QDate &day)
{
    return day.toString(QStringLiteral("MM-dd"));
}

qint64 roundHalfEven(double value)
{
    const double down = std::floor(value);
    const double fraction = value - down;
    if (fraction > 0.5)
        return qint64(down) + 1;
    if (fraction < 0.5)
        return qint64(down);
    return std::fmod(down, 2.0) == 0 ? qint64(down) : qint64(down) + 1;
}

QString cellText(double total, double prepay, const QString &name)
{
    return QString::number(roundHalfEven(total) - roundHalfEven(prepay)) + QLatin1Char(' ') + name;
}

QColor dayCellFill(const QString &text)
{
    if (text.isEmpty())
        return freeNight;
    return text.startsWith(QLatin1Char('0')) ? Colors::peach : Colors::orange;
}

QVariant propertyId(const QString &hid)
{
    bool ok = false;
    const qlonglong id = hid.trimmed().toLongLong(&ok);
    return ok ? QVariant(id) : QVariant();
}

} // namespace Calendar
