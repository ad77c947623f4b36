#include "availability/CalendarContent.h"

#include "availability/CalendarRules.h"

CalendarContent::CalendarContent(const QDate &from, int days, const QStringList &titles)
    : m_from(from), m_days(days), m_titles(titles)
{
    m_groupOfRow.reserve(titles.size());
    for (const QString &title : titles) {
        const QString key = title.toCaseFolded();
        auto it = m_groupOfTitle.constFind(key);
        if (it == m_groupOfTitle.constEnd()) {
            it = m_groupOfTitle.insert(key, int(m_lines.size()));
            m_lines.append(QStringList());
        }
        m_groupOfRow.append(it.value());
    }
}

QString CalendarContent::cell(int column, int row) const
{
    if (column < 0 || column > m_days || row < 0 || row > m_titles.size())
        return {};
    if (row == 0)
        return column == 0 ? QString() : Calendar::heading(day(column));
    if (column == 0)
        return m_titles.at(row - 1);
    const QStringList &line = m_lines.at(m_groupOfRow.at(row - 1));
    return line.isEmpty() ? QString() : line.at(column - 1);
}

void CalendarContent::place(int dayIndex, const QString &title, const QString &text)
{
    if (dayIndex < 0 || dayIndex >= m_days)
        return;
    const auto it = m_groupOfTitle.constFind(title.toCaseFolded());
    if (it == m_groupOfTitle.constEnd())
        return;
    QStringList &line = m_lines[it.value()];
    if (line.isEmpty())
        line.resize(m_days);
    line[dayIndex] = text;
}
