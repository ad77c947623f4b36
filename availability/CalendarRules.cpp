/*
 * Works out the calendar's sizes and cell texts, and reads a cell's colour back from its text, so
 * the texts and dayCellFill must change together.
 */
#include "availability/CalendarRules.h"

#include "platform/Colors.h"
#include "platform/Rounding.h"

#include <QCoreApplication>

#include <cmath>

namespace Calendar {

int dayColumnWidth(int screenWidth)
{
    // A 1920 pixel screen gives 1820 / 31.0 = 58.7, so 59.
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
    // Total 100.6 and prepay 50.4 show 101 - 50 = 51, though the plain difference is 50.2.
    return QString::number(roundHalfEven(total) - roundHalfEven(prepay)) + QLatin1Char(' ') + name;
}

QString blockedText(const QString &feedName)
{
    return QCoreApplication::translate("Calendar", "Blocked: %1").arg(feedName);
}

QColor dayCellFill(const QString &text)
{
    if (text.isEmpty())
        return freeNight;
    const QChar first = text.front();
    if (!first.isDigit() && first != QLatin1Char('-'))
        return blockedNight;
    // A whole balance starts with 0 only when it is zero; a negative one gets orange too.
    return first == QLatin1Char('0') ? Colors::peach : Colors::orange;
}

}   // namespace Calendar
