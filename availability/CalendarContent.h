#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// The texts of the calendar grid, addressed like the grid: row 0 holds the day headings,
// column 0 the room titles, and the cells of a taken night the balance and the guest's name.
// Rooms whose titles are equal without regard to letter case share one line of cells, so a
// night placed for a title shows in every row of that title. A cell refers to its stay; the
// stay's text is made once, however many nights it covers.
class CalendarContent
{
public:
    // Which of two stays on one night of a line is shown: the greater rank.
    using Rank = std::pair<qint64, qint64>;

    CalendarContent() = default;
    CalendarContent(const QDate &from, int days, const QStringList &titles = {});

    int columnCount() const { return 1 + m_days; }
    int rowCount() const { return 1 + int(m_titles.size()); }
    int dayCount() const { return m_days; }
    const QDate &from() const { return m_from; }
    const QStringList &titles() const { return m_titles; }
    QDate day(int column) const { return m_from.addDays(column - 1); }

    QString cell(int column, int row) const;

    // The housekeeping word of each title row's room ("clean", "dirty", "inspected").
    void setRoomStates(QStringList states) { m_states = std::move(states); }
    QString roomState(int row) const { return m_states.value(row - 1); }

    // A stay of the rows titled `title`, shown as `text`; -1 (nothing to place) when no row
    // carries the title.
    int addStay(const QString &title, const QString &text, Rank rank);
    // Puts the stay on the days `first` to `last` (0 for From; cut to the window) of its
    // line, on every night where no stay of a greater rank is.
    void place(int stay, int first, int last);

private:
    struct Stay
    {
        int line;
        QString text;
        Rank rank;
    };
    int lineOf(const QString &title);

    QDate m_from;
    int m_days = 0;
    QStringList m_titles;
    QStringList m_states;
    QList<int> m_lineOfRow;              // per title row: its line of cells
    QHash<QString, int> m_lineOfTitle;   // case-folded title -> line
    QHash<QString, int> m_lineOfExact;   // title as met -> line (-1: no row), saves the folding
    QList<QList<int>> m_lines;           // per line: the stay of each day (-1: free), made when first used
    QList<Stay> m_stays;
};
