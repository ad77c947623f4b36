#pragma once

#include <QColor>
#include <QDate>
#include <QString>
#include <QVariant>

// The small rules of the room-by-night calendar: sizes, headings, cell texts and fills.
namespace Calendar {

constexpr int kTitleColumnWidth = 100;
constexpr int kRowHeight = 30;

// Width of a day column: 31 of them fit beside the titles on a full-screen window.
int dayColumnWidth(int screenWidth);
// Day columns of the window: the days between the two dates without sign, plus one.
int dayCount(const QDate &from, const QDate &to);
// "MM-dd".
QString heading(const QDate &day);

// A taken night: the balance (total and paid each rounded first), one blank, the guest's name.
QString cellText(double total, double prepay, const QString &name);
// A night a booking site's calendar holds: "Blocked: " and the calendar's name.
QString blockedText(const QString &feedName);

// The fill of a day cell by its text: free, nothing left to pay, money outstanding, or held by
// a booking site (a text that begins with no balance).
QColor dayCellFill(const QString &text);
inline const QColor freeNight{0, 255, 0};          // 65280 lime green
inline const QColor blockedNight{170, 170, 170};   // a booking site's night

}   // namespace Calendar
