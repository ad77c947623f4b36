#pragma once

#include "orders/DateWindow.h"

#include <QDate>
#include <QString>

class Database;

// The statements that choose the rows of the order list. Every value is a literal made by the
// connection; the search text is found literally (quote, backslash, % and _ included).
namespace OrderListStatements {

enum class StatusFilter { BalanceNotZero, New, NotComplete };

// The refresh: orders checking in within the window whose name, comment, phone, invoice number
// or channel booking id contains `text`, by check-in day.
QString refresh(const Database &db, const QString &hid, const QDate &from, const QDate &to, const QString &text);

// Departures of one day, of every status.
QString checkOut(const Database &db, DateWindow::CheckOut which, const QString &hid, const QDate &day);

// The orders staying on `day`: arriving, leaving or in the house, of every status, by check-in day.
QString staying(const Database &db, const QString &hid, const QDate &day);

// The window's orders narrowed by balance or status.
QString status(const Database &db, StatusFilter filter, const QString &hid, const QDate &from, const QDate &to);

}   // namespace OrderListStatements
