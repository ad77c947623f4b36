#pragma once

#include <QColor>
#include <QHash>
#include <QWidget>

struct AppContext;
struct ImportedBooking;
class DatasetMapper;
class DateBox;
class FlatButton;
class ListBox;
class OrderCommands;
class OrderEditorController;
class OrderMailing;
class PictureButton;
class QComboBox;
class QLabel;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class ServicesGrid;

// The order editor "ORDER INFO": a borderless window over the main window whose boxes show and
// change the current row of the order list (UniQuery1), with the extras of the order. What its
// actions do (SAVE with the mails, close, the room check and price, the extras) is the
// OrderEditorController's; this window lays the boxes out, binds them to the row and paints them.
class TOrderInfo : public QWidget
{
    Q_OBJECT
public:
    TOrderInfo(AppContext &ctx, OrderCommands &commands, QWidget *mainWindow);
    ~TOrderInfo() override;

    // The mailing the SAVE tile runs when the manager agrees to a mail (none: nothing is sent).
    void setMailing(OrderMailing *mailing);
    OrderEditorController &controller() const { return *m_controller; }

    // The text a box shows, by its object name ("TotalBox", "StatusBox", ...).
    QString boxText(const QString &objectName) const;

public Q_SLOTS:
    // Shows the editor centred over the main window, without blocking.
    void showEditor();
    // Shows the editor on the booking import's new order, the current row of the order list,
    // made from `booking`.
    void showImported(const ImportedBooking &booking);
    // The SAVE tile.
    void saveAction();
    // The close picture: offers to save an edited order, then hides.
    void closeAction();

Q_SIGNALS:
    // The SAVE action ended with the list read again (the booking import takes its next booking
    // once its order is stored).
    void saveActionEnded();
    // The imported booking on show was stored at another desk; the editor drops its copy.
    void importedElsewhere();

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Look
    {
        QColor idle;
        QColor idleText;
    };

    void buildHeader();
    void buildGroups(QWidget *panel);
    void buildServices(QWidget *panel);
    QWidget *cardNumberBox();
    void buildHistory(QWidget *panel, QPlainTextEdit *comments, QLabel *commentsLabel, int top);
    void setLook(QWidget *box, const QColor &idle);
    void reloadRoomList();

    // Focus look and the status colour.
    void focusMoved(QWidget *old, QWidget *now);
    void paintBox(QWidget *box, bool focused);
    void colourStatusBox();
    void showImportNote();

    void reloadServices();
    void sendMail();
    void openHelp();

    AppContext &m_ctx;
    OrderEditorController *m_controller;
    DatasetMapper *m_mapper;
    QHash<QWidget *, Look> m_looks;
    QColor m_statusColour;

    QLabel *m_importNote = nullptr;   // which channel booking the order comes from
    PictureButton *m_closePicture = nullptr;
    FlatButton *m_saveTile = nullptr;
    QLineEdit *m_referralId = nullptr;
    QLineEdit *m_email = nullptr;
    QComboBox *m_status = nullptr;
    DateBox *m_checkin = nullptr;
    DateBox *m_checkout = nullptr;
    ListBox *m_room = nullptr;
    ServicesGrid *m_services = nullptr;
};
