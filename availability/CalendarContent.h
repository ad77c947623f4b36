#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The texts of the calendar grid, addressed like the grid: row 0 holds the day headings,
// column 0 the room titles, and the cells of a taken night the balance and the guest's name.
// Rooms whose titles are equal without regard to letter case share one line of cells, so a
// night placed for a title shows in every row of that title; a later placement wins.
class CalendarContent
{
public:
    CalendarContent() = default;
    CalendarContent(const QDate &from, int days, const QStringList &titles = {});

    int columnCount() const { return 1 + m_days; }
    int rowCount() const { return 1 + int(m_titles.size()); }
    int dayCount() const { return m_days; }
    const QDate &from() const { return m_from; }
    const QStringList &titles() const { return m_titles; }
    QDate day(int column) const { return m_from.addDays(column - 1); }

    QString cell(int column, int row) const;

    // Writes `text` into the column of day `dayIndex` (0 for From) of every row titled `title`.
    // A title that no row carries is ignored.
    void place(int dayIndex, const QString &title, const QString &text);

private:
    QDate m_from;
    int m_days = 0;
    QStringList m_titles;
    QList<int> m_groupOfRow;           // per title row: its line of cells
    QHash<QString, int> m_groupOfTitle;   // case-folded title -> line
    QList<QStringList> m_lines;        // per line: one text per day, filled when first written
};
