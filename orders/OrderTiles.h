#pragma once

#include <QObject>

class ErrorSink;
class FlatButton;
class OrderCommands;
class QWidget;

// The four order tiles on the toolbar band, from x = 570: "ADD" cxButton65, "COPY" cxButton66,
// "REMOVE" cxButton67 and "SAVE" cxButton68. The errors of the first three go to the
// application-wide handler; SAVE drops its own.
class OrderTiles : public QObject
{
    Q_OBJECT
public:
    OrderTiles(OrderCommands &commands, ErrorSink &errors, QWidget *band);

    FlatButton *addTile() const { return m_add; }
    FlatButton *copyTile() const { return m_copy; }
    FlatButton *removeTile() const { return m_remove; }
    FlatButton *saveTile() const { return m_save; }

private:
    FlatButton *m_add;
    FlatButton *m_copy;
    FlatButton *m_remove;
    FlatButton *m_save;
};
