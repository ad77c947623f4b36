#pragma once

#include "documents/PreparedDocument.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

class ArrivalsSheet;

// The front desk's printed pages: the day's sheet and the cleaning list, as prepared documents
// that the preview shows, prints and exports like any other document.
class SheetDocuments
{
    Q_DECLARE_TR_FUNCTIONS(SheetDocuments)
public:
    struct Column
    {
        QString caption;
        double width;   // mm
        Qt::Alignment alignment = Qt::AlignLeft;
        bool tickBox = false;   // an empty box in each row, to tick by hand
    };

    // A titled table over as many A4 pages as its rows need, the captions on every page;
    // `emptyText` stands in for a table without rows.
    static PreparedDocument table(const QString &name, const QString &title, const QList<Column> &columns,
                                  const QList<QStringList> &rows, const QString &emptyText);

    // The day's sheet as the window shows it.
    static PreparedDocument arrivals(const ArrivalsSheet &sheet, const QString &propertyTitle);
    // The rooms to clean that day with their next arrival, and a box to tick for each.
    static PreparedDocument cleaningList(const ArrivalsSheet &sheet, const QString &propertyTitle);
};
