/*
 * Maps each title row to a line of cells, and each cell to a stay. addStay() registers a stay and
 * returns the index that place() needs; cell() follows row, line and stay back to the text.
 */
#include "availability/CalendarContent.h"

#include "availability/CalendarRules.h"

CalendarContent::CalendarContent(const QDate &from, int days, const QStringList &titles)
    : m_from(from), m_days(days), m_titles(titles)
{
    m_lineOfRow.reserve(titles.size());
    for (const QString &title : titles) {
        const QString key = title.toCaseFolded();
        auto it = m_lineOfTitle.constFind(key);
        if (it == m_lineOfTitle.constEnd()) {
            it = m_lineOfTitle.insert(key, int(m_lines.size()));
            m_lines.append(QList<int>());
        }
        m_lineOfRow.append(it.value());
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
    // Grid row and column 1 are index 0 here; an empty line means that no stay was ever placed on
    // it.
    const QList<int> &line = m_lines.at(m_lineOfRow.at(row - 1));
    const int stay = line.isEmpty() ? -1 : line.at(column - 1);
    return stay < 0 ? QString() : m_stays.at(stay).text;
}

int CalendarContent::lineOf(const QString &title)
{
    auto exact = m_lineOfExact.constFind(title);
    if (exact == m_lineOfExact.constEnd())
        exact = m_lineOfExact.insert(title, m_lineOfTitle.value(title.toCaseFolded(), -1));
    return exact.value();
}

int CalendarContent::addStay(const QString &title, const QString &text, Rank rank)
{
    const int line = lineOf(title);
    if (line < 0)
        return -1;
    m_stays.append({line, text, rank});
    return int(m_stays.size()) - 1;
}

void CalendarContent::place(int stay, int first, int last)
{
    if (stay < 0 || stay >= m_stays.size())
        return;
    // In a window of 7 days, a stay from -2 to 3 fills days 0 to 3; one from 8 to 9 becomes 8 to 6
    // and is dropped.
    first = qMax(first, 0);
    last = qMin(last, m_days - 1);
    if (first > last)
        return;
    const Stay &s = m_stays.at(stay);
    QList<int> &line = m_lines[s.line];
    if (line.isEmpty())
        line.resize(m_days, -1);
    for (int d = first; d <= last; ++d) {
        // With equal ranks the stay placed first remains.
        int &at = line[d];
        if (at < 0 || m_stays.at(at).rank < s.rank)
            at = stay;
    }
}
