#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

struct AppContext;
class DateBox;
class Dataset;
class FlatButton;
class ListBox;
class OrderCommands;
class OrderMailing;
class PictureButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableView;
class ServicesGrid;

// The order editor "ORDER INFO": a borderless window over the main window whose boxes show and
// change the current row of the order list (UniQuery1), with the extras of the order, the
// room-conflict check, the daily-price rule and the SAVE tile that offers the mails.
class TOrderInfo : public QWidget
{
    Q_OBJECT
public:
    TOrderInfo(AppContext &ctx, OrderCommands &commands, QWidget *mainWindow);
    ~TOrderInfo() override;

    // The mailing the SAVE tile runs when the manager agrees to a mail (none: nothing is sent).
    void setMailing(OrderMailing *mailing);

    // The text a box shows, by its object name ("TotalBox", "StatusBox", ...).
    QString boxText(const QString &objectName) const;

public Q_SLOTS:
    // Shows the editor centred over the main window, without blocking.
    void showEditor();
    // The SAVE tile.
    void saveAction();
    // The close picture: offers to save an edited order, then hides.
    void closeAction();

Q_SIGNALS:
    // The SAVE action ended with `lContinue` set and the list read again (the booking import
    // takes its next booking once its order is stored).
    void saveActionEnded();

protected:
    void showEvent(QShowEvent *event) override;

private:
    enum class Kind { Line, Combo, Ranking, Room, Date, Memo };
    struct Binding
    {
        QWidget *box = nullptr;
        QString field;
        Kind kind = Kind::Line;
        QColor idle;
        QColor idleText;
        bool modified = false;
    };

    void buildHeader();
    void buildGroups(QWidget *panel);
    void buildServices(QWidget *panel);
    Binding *bind(QWidget *box, const QString &field, Kind kind, const QColor &idle);
    Binding *bindingOf(const QWidget *widget);
    void userEdited(QWidget *box);

    // Boxes <-> row.
    void load(Binding &b);
    void loadBoxes(bool all);
    QString textOf(const Binding &b) const;
    void commit(Binding &b);       // throws; the box shows the row again when its value is refused
    void commitAll();              // "write the boxes' values into the row"
    void commitGuarded(QWidget *box);
    void rowDataChanged(int firstRow, int lastRow);
    void rowMoved();
    void reloadRoomList();

    // Focus look and the status colour.
    void focusMoved(QWidget *old, QWidget *now);
    void paintBox(Binding &b, bool focused);
    void colourStatusBox();

    // Actions.
    void checkinCalendarClosed();
    void roomChosen();
    void reloadServices();
    void addService();
    void removeService();
    void saveService();
    void serviceChosen();
    void sendMail();
    void openHelp();

    Dataset &orders() const;
    QVariant chosenRoomId() const;

    AppContext &m_ctx;
    OrderCommands &m_commands;
    OrderMailing *m_mailing;
    std::unique_ptr<OrderMailing> m_noMailing;

    std::vector<std::unique_ptr<Binding>> m_bindings;
    bool m_loading = false;
    int m_committing = 0;
    QColor m_statusColour;

    QWidget *m_panel = nullptr;
    QLineEdit *m_referralId = nullptr;
    QLineEdit *m_email = nullptr;
    QComboBox *m_status = nullptr;
    DateBox *m_checkin = nullptr;
    DateBox *m_checkout = nullptr;
    ListBox *m_room = nullptr;
    QLineEdit *m_total = nullptr;
    QLineEdit *m_payed = nullptr;
    ServicesGrid *m_services = nullptr;

};
