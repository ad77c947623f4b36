#pragma once

#include "documents/DocumentMailing.h"

#include <QList>
#include <QObject>
#include <QString>

class FlatButton;
class OrderCommands;
class OrderGridView;
class QWidget;
struct AppContext;

// The document buttons of the order bar, below one another right of the command tiles:
// "Invoice" and "Approval  " mail the current order, "Print" previews its documents, "Export"
// writes the order list to "export.xls" and opens it. Owns the mailing that the order editor's
// SAVE tile uses as well.
class DocumentButtons : public QObject
{
    Q_OBJECT
public:
    DocumentButtons(AppContext &ctx, OrderCommands &commands, OrderGridView &grid, QWidget *band,
                    QObject *parent = nullptr);

    DocumentMailing &mailing() { return m_mailing; }
    FlatButton *invoiceButton() const { return m_buttons.at(0); }
    FlatButton *approvalButton() const { return m_buttons.at(1); }
    // Not connected here: the preview attaches itself to it.
    FlatButton *printButton() const { return m_buttons.at(2); }
    FlatButton *exportButton() const { return m_buttons.at(3); }

    // Where "export.xls" is written (and the mails' files read and written); empty for the
    // program's working folder.
    void setFolder(const QString &folder);
    QString folder() const { return m_mailing.folder(); }

    // Writes the list's rows with the grid's shown columns to "export.xls", then says so and
    // opens the file. Throws VelmorError when the file cannot be written; nothing is opened.
    void exportList();

private:
    AppContext &m_ctx;
    OrderGridView &m_grid;
    DocumentMailing m_mailing;
    QList<FlatButton *> m_buttons;
};
