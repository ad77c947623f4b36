#pragma once

#include "availability/CalendarContent.h"

#include <QAbstractTableModel>

// The calendar content as the grid shows it: the day headings as the horizontal header, the
// room titles as the vertical header, one item per night.
class CalendarModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The vertical header's room: its housekeeping word.
    static constexpr int HousekeepingRole = Qt::UserRole + 1;

    void setContent(CalendarContent content);
    const CalendarContent &content() const { return m_content; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    CalendarContent m_content;
};
