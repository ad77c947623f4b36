#pragma once

#include <QDate>
#include <QList>
#include <QString>

class Database;

// The twelve statistics of the Charts page: what each button runs and how its series shows it.
enum class ChartKind { Gantt, Pie, Bar };

struct ChartDefinition
{
    const char *caption;      // the button's caption (translated by the page)
    const char *buttonName;   // the button's objectName
    const char *dataset;      // the data module's dataset that holds the result
    const char *series;       // the series of DBChart1 that draws it
    ChartKind kind;
    const char *labelColumn;
    const char *valueColumn;   // a Gantt bar's start
    const char *endColumn;     // a Gantt bar's end; empty for the others
    bool marks;                // a caption at every point
    bool explodeLargest;       // the largest slice pulled out by 10 % of the radius
    bool sortByValue;          // bars by value, smallest first (otherwise the rows' order)
    bool countsRooms;          // the statement divides by the property's room count
    const char *shape;         // {hid}, {from}, {to}, {excluded}, {rooms} stand for the values
    bool nullIsZero = false;   // a row without a value is a zero bar (otherwise no point)
};

// In the order of the buttons, left to right.
const QList<ChartDefinition> &chartDefinitions();
// The charts by name, in the same order.
enum class Chart {
    WeekOcup,
    MonthOcup,
    Gant,
    Business,
    Referral,
    Status,
    Address,
    RoomRank,
    StaffRank,
    RoomTotal,
    MonthOrders,
    MonthTotal
};
const ChartDefinition &chartDefinition(Chart chart);
// nullptr when no chart has that button name.
const ChartDefinition *chartByButton(const QString &buttonName);

// The statement of a chart for the property and the window, the values as literals.
QString chartStatement(const Database &db, const ChartDefinition &chart, const QString &hid, const QDate &from,
                       const QDate &to, int rooms = 0);
// The property's rooms, counted by the occupancy charts at the press of their button.
QString roomCountStatement(const Database &db, const QString &hid);
