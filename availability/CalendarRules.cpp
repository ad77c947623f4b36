#include "availability/CalendarRules.h"

#include "platform/Colors.h"
#include "platform/Rounding.h"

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

}   // namespace Calendar
