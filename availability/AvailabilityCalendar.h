#pragma once

#include "availability/CalendarContent.h"

#include <QWidget>

class QTableView;
class CalendarModel;
struct AppContext;

// The Availability page: the room-by-night grid `StringGrid1` over the date window of the
// toolbar. It has no controls of its own; the order-list refresh fills it while it is shown.
class AvailabilityCalendar : public QWidget
{
    Q_OBJECT
public:
    AvailabilityCalendar(AppContext &ctx, QWidget *parent = nullptr);

    // Refills the grid from the context's date window and the property; a failing statement is thrown on, the
    // grid keeping what was written before it.
    void fill();

    QTableView *grid() const { return StringGrid1; }
    const CalendarContent &content() const;

private:
    void publish(CalendarContent content);

    AppContext &m_ctx;
    CalendarModel *m_model;
    QTableView *StringGrid1;
};
