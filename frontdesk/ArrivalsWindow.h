#pragma once

#include "frontdesk/ArrivalsModel.h"
#include "frontdesk/Housekeeping.h"

#include <QDate>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>

class Clock;
class Database;
class Dialogs;
class ErrorSink;
class FlatButton;
class QDateEdit;
class QLabel;
class QMenu;
class QTableView;
struct PreparedDocument;

// The drop-down of the housekeeping cell: the three words, the room's own chosen.
class HousekeepingDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};

// The front desk's day in a window of its own beside the main window: the sheet of the day in
// the date box (arrivals, departures and stays in the house, by room, with each room's
// housekeeping state), "Print" and "Cleaning list" into the document preview. A room's state is
// set from its housekeeping cell (a drop-down, or the menu of a right-click on its line); a
// double-click elsewhere on a stay opens its order in the editor.
class ArrivalsWindow : public QWidget
{
    Q_OBJECT
public:
    struct Services
    {
        Database &db;
        const Clock &clock;
        Dialogs &dialogs;
        ErrorSink &errors;
        std::function<QString()> hid;             // the property logged in
        std::function<QString()> author;          // who the housekeeping changes are recorded for
        std::function<QString()> propertyTitle;   // printed above the pages
    };
    // Shows a prepared document and returns when it is closed; `fileName` is proposed for a PDF.
    using Presenter = std::function<void(const PreparedDocument &doc, const QString &fileName)>;

    ArrivalsWindow(Services services, QWidget *parent = nullptr);

    void setPresenter(Presenter presenter) { m_presenter = std::move(presenter); }

    // "ARRIVALS": shows the window on today's sheet (a failure goes to the error handler).
    void openToday();
    // Reads the sheet of the date box's day again. Throws VelmorError.
    void reload();
    // Sets the state of the room of line `row`, as its drop-down and its menu do. Throws VelmorError.
    void setHousekeeping(int row, Housekeeping::State state);
    // "Print" and "Cleaning list". Throw VelmorError.
    void print();
    void printCleaningList();

    QDateEdit *dateBox() const { return m_date; }
    QTableView *grid() const { return m_grid; }
    ArrivalsModel &model() const { return *m_model; }
    QLabel *summary() const { return m_summary; }
    // The menu a right-click on line `row` shows.
    QMenu *housekeepingMenu(int row);

Q_SIGNALS:
    void openOrderRequested(qlonglong orderId, const QDate &day);

private:
    void showMenu(const QPoint &at);
    void rowActivated(const QModelIndex &index);
    template<class F>
    void guardedAction(QObject *reporter, F &&f);

    Services m_services;
    Presenter m_presenter;
    ArrivalsModel *m_model;
    QDateEdit *m_date = nullptr;
    QLabel *m_summary = nullptr;
    QTableView *m_grid = nullptr;
    FlatButton *m_print = nullptr;
    FlatButton *m_cleaning = nullptr;
    QMenu *m_menu = nullptr;
};
