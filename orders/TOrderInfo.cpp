/*
 * Builds a fixed-size, frameless window for editing one order and runs its look and its actions. A
 * DatasetMapper ties the boxes to fields of UniQuery1, and the controller gets a callback that
 * commits them; clicks, a closed calendar and a chosen room or service are passed on to the
 * controller. A box with a registered look is repainted as the focus moves, from the colours kept
 * in m_looks and m_statusColour. The boxes have to be registered before the constructor loads the
 * mapper, and showing the window reloads the extras and resets the focus.
 */
#include "orders/TOrderInfo.h"

#include "data/AppContext.h"
#include "data/Dataset.h"
#include "data/ImportedBooking.h"
#include "data/LoginState.h"
#include "data/TDataModule.h"
#include "orders/OrderEditorController.h"
#include "orders/TOrderInfoBoxes.h"
#include "orders/TOrderInfoRules.h"
#include "orders/TOrderInfoServices.h"
#include "platform/Config.h"
#include "platform/Desktop.h"
#include "platform/ErrorSink.h"
#include "platform/Fonts.h"
#include "platform/VelmorError.h"
#include "ui/BackgroundDrag.h"
#include "ui/CornerButton.h"
#include "ui/DatasetMapper.h"
#include "ui/FlatButton.h"
#include "ui/PictureButton.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringListModel>
#include <QTableView>
#include <QUrl>

namespace {

const QSize kSize(1235, 521);
const QRect kPanel(8, 44, 1219, 469);
constexpr int kHeadingTop = 10;
// Rows start at 40 and follow every 34 pixels, so a box 28 high leaves a gap of 6. Row 0 is at 40,
// row 4 at 176, and the services below start from row 5, at 210.
constexpr int kFirstRow = 40;
constexpr int kRowStep = 34;
constexpr int kBoxHeight = 28;

// The desktop's own colours, set on a widget so that it doesn't take the orange of the window.
QPalette desktopPalette()
{
    // Setting each brush to itself looks idle, but it marks the role as set explicitly. A widget
    // takes the roles without that mark from its parent, so a plain copy of the application's
    // palette could still let the window's orange through.
    QPalette pal = QApplication::palette();
    for (int group = 0; group < QPalette::NColorGroups; ++group)
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto g = QPalette::ColorGroup(group);
            const auto r = QPalette::ColorRole(role);
            pal.setBrush(g, r, pal.brush(g, r));
        }
    return pal;
}

int rowTop(int row)
{
    return kFirstRow + row * kRowStep;
}

QLabel *heading(const QString &text, QWidget *parent, int left, int top, int width)
{
    auto *l = new QLabel(text, parent);
    l->setFont(openSans(15, true));
    l->setGeometry(left, top, width, 24);
    return l;
}

}   // namespace

// The order of the steps matters. The controller and the mapper exist before the boxes are built,
// because the builders register with one and connect to the other. m_statusColour starts white,
// since paintBox already reads it when the status box gets its look. The room list is built before
// reloadRoomList can run, and the mapper loads last, when it knows the boxes.
TOrderInfo::TOrderInfo(AppContext &ctx, OrderCommands &commands, QWidget *mainWindow)
    : QWidget(mainWindow, Qt::Window | Qt::FramelessWindowHint),
      m_ctx(ctx),
      m_controller(new OrderEditorController(ctx.data, ctx.login, ctx.dialogs, commands, this)),
      m_mapper(new DatasetMapper(*ctx.data.UniQuery1, ctx.errors, DatasetMapper::Submit::OnCommit, this)),
      m_statusColour(Qt::white)
{
    setObjectName(QStringLiteral("TOrderInfo"));
    new BackgroundDrag(this);
    setWindowTitle(tr("ORDER INFO"));
    setAccessibleName(tr("ORDER INFO"));
    setFont(openSans(13));
    setFixedSize(kSize);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Colors::orange);
    setPalette(pal);

    buildHeader();

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel"));
    panel->setGeometry(kPanel);
    panel->setAutoFillBackground(true);
    panel->setPalette(desktopPalette());
    buildGroups(panel);
    buildServices(panel);

    // The controller isn't given the mapper, so this callback is its way to have the boxes' texts
    // committed.
    m_controller->setCommitBoxes([this] { m_mapper->commitAll(); });
    connect(m_controller, &OrderEditorController::hideRequested, this, &QWidget::hide);
    connect(m_controller, &OrderEditorController::servicesFocusRequested, this,
            [this] { m_services->view()->setFocus(Qt::OtherFocusReason); });
    connect(m_controller, &OrderEditorController::saveActionEnded, this, &TOrderInfo::saveActionEnded);
    connect(m_controller, &OrderEditorController::importedElsewhere, this, &TOrderInfo::importedElsewhere);
    connect(m_controller, &OrderEditorController::importedBookingChanged, this, &TOrderInfo::showImportNote);

    Dataset &rooms = *m_ctx.data.UniQuery20;
    // The rooms can be loaded again at any time, and the title may then sit in another column.
    // That is why each kind of change looks the column up again; the direct call below covers
    // rooms that were loaded before this window existed.
    connect(&rooms, &QAbstractItemModel::modelReset, this, &TOrderInfo::reloadRoomList);
    connect(&rooms, &QAbstractItemModel::rowsInserted, this, &TOrderInfo::reloadRoomList);
    connect(&rooms, &QAbstractItemModel::rowsRemoved, this, &TOrderInfo::reloadRoomList);
    connect(&rooms, &QAbstractItemModel::dataChanged, this, &TOrderInfo::reloadRoomList);
    connect(qApp, &QApplication::focusChanged, this, &TOrderInfo::focusMoved);

    // The corner buttons of the lists (the room list, the extras, the calendars) select every row.
    nameCornerButtons(*this, tr("Select all"));

    reloadRoomList();
    m_mapper->load(true);
    hide();
}

TOrderInfo::~TOrderInfo()
{
    // The boxes are destroyed after this object's members: nothing they signal may reach us.
    qApp->disconnect(this);
    // findChildren goes down through all levels, so the boxes inside the panel and the status
    // frame are cut off too, not just the direct children.
    for (QObject *child : findChildren<QObject *>())
        child->disconnect(this);
}

void TOrderInfo::setMailing(OrderMailing *mailing)
{
    m_controller->setMailing(mailing);
}

void TOrderInfo::buildHeader()
{
    auto *title = new QLabel(tr("ORDER INFO"), this);
    title->setObjectName(QStringLiteral("Title"));
    title->setFont(openSans(19, true));
    title->setGeometry(0, 8, kSize.width(), 28);
    title->setAlignment(Qt::AlignCenter);
    QPalette titlePal = title->palette();
    titlePal.setColor(QPalette::WindowText, Qt::white);
    title->setPalette(titlePal);

    m_importNote = new QLabel(this);
    m_importNote->setObjectName(QStringLiteral("ImportNote"));
    m_importNote->setFont(openSans(12));
    m_importNote->setGeometry(16, 8, 430, 28);
    m_importNote->setPalette(titlePal);
    // The note quotes the booking's own room description, and a label left to guess the format
    // could take such text for markup.
    m_importNote->setTextFormat(Qt::PlainText);
    m_importNote->hide();

    auto picture = [this](const char *name, const char *hint, const char *file, const QRect &place) {
        auto *b = new PictureButton(tr(hint), this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(place);
        b->setPicture(QStringLiteral(":/pictures/%1.svg").arg(QLatin1String(file)), place.size());
        return b;
    };
    auto *help = picture("HelpPicture", QT_TR_NOOP("Need help?"), "editor-help", QRect(1046, 10, 100, 24));
    auto *minimise = picture("MinimisePicture", QT_TR_NOOP("Minimise"), "editor-minimise", QRect(1160, 7, 30, 30));
    m_closePicture = picture("ClosePicture", QT_TR_NOOP("Close"), "editor-close", QRect(1196, 7, 30, 30));
    connect(help, &PictureButton::clicked, this, &TOrderInfo::openHelp);
    // Minimise only hides the window and doesn't go through the controller, as Close does. The
    // next show therefore runs showEvent again, with its reload of the extras.
    connect(minimise, &PictureButton::clicked, this, &QWidget::hide);
    connect(m_closePicture, &PictureButton::clicked, this, &TOrderInfo::closeAction);
}

// The entry has to be in m_looks before paintBox runs, which skips a box it can't find there. The
// idle text colour is read once, here, so a later change of the application's palette doesn't
// reach it.
void TOrderInfo::setLook(QWidget *box, const QColor &idle)
{
    m_looks.insert(box, {idle, QApplication::palette().color(QPalette::Text)});
    paintBox(box, false);
}

void TOrderInfo::buildGroups(QWidget *panel)
{
    const QColor white = QApplication::palette().color(QPalette::Base);
    const QColor peach = Colors::peach;

    // A label to the left of its box, the label the box's buddy.
    auto place = [panel](const QString &caption, QWidget *box, QWidget *editor, int left, int labelWidth, int boxWidth,
                         int top) {
        auto *l = new QLabel(caption, panel);
        l->setGeometry(left, top, labelWidth, kBoxHeight);
        l->setBuddy(box);
        box->setParent(panel);
        box->setGeometry(left + labelWidth, top, boxWidth, kBoxHeight);
        box->setAccessibleName(caption);
        if (editor)
            editor->setAccessibleName(caption);
    };
    auto line = [this](const char *name, const QString &field, const QColor &idle, bool centred = false) {
        auto *e = new QLineEdit;
        e->setObjectName(QLatin1String(name));
        if (centred)
            e->setAlignment(Qt::AlignCenter);
        m_mapper->addLineEdit(e, field);
        setLook(e, idle);
        return e;
    };
    auto editableList = [](const char *name) {
        auto *c = new QComboBox;
        c->setObjectName(QLatin1String(name));
        c->setEditable(true);
        // Without this, pressing Enter on an unknown text would add it to the list's model. For
        // the referrals that model belongs to the application context, not to this box.
        c->setInsertPolicy(QComboBox::NoInsert);
        c->view()->setPalette(desktopPalette());
        return c;
    };
    auto dateBox = [this](const char *name, const QString &field) {
        auto *d = new DateBox;
        d->setObjectName(QLatin1String(name));
        d->calendar()->setPalette(desktopPalette());
        // The mapper gets a pair of functions to read and write the text, because a DateBox is
        // bound as a general control and not as a line edit. Its edits therefore have to be
        // reported by hand in the connections below.
        m_mapper->addControl(d, field, {[d] { return d->text(); }, [d](const QString &text) { d->setText(text); }});
        setLook(d, Colors::peach);
        connect(d, &DateBox::textEdited, m_mapper, [this, d] { m_mapper->userEdited(d); });
        connect(d, &DateBox::editingFinished, m_mapper, [this, d] { m_mapper->editingFinished(d); });
        // A day picked in the calendar is a whole edit at once: it is reported first as a change
        // by the user and then as finished, the same two steps that typing and leaving the box
        // give.
        connect(d, &DateBox::picked, m_mapper, [this, d] {
            m_mapper->userEdited(d);
            m_mapper->editingFinished(d);
        });
        return d;
    };

    // "Order"
    heading(tr("Order"), panel, 12, kHeadingTop, 230);
    auto *orderId = line("OrderIdBox", QStringLiteral("order_id"), white);
    orderId->setReadOnly(true);
    place(tr("Order ID:"), orderId, nullptr, 12, 84, 150, rowTop(0));
    m_referralId = line("ReferralIdBox", QStringLiteral("referral_order_id"), peach);
    place(tr("Referral ID:"), m_referralId, nullptr, 12, 84, 150, rowTop(1));
    QComboBox *referral = editableList("ReferralBox");
    referral->setModel(&m_ctx.referrals);
    m_mapper->addComboBox(referral, QStringLiteral("referral"));
    setLook(referral, peach);
    place(tr("Referral:"), referral, referral->lineEdit(), 12, 84, 150, rowTop(2));
    place(tr("Staff:"), line("StaffBox", QStringLiteral("staff"), white), nullptr, 12, 84, 150, rowTop(3));
    auto *ranking = new QComboBox;
    ranking->setObjectName(QStringLiteral("RankingBox"));
    for (int i = 1; i <= 10; ++i)
        ranking->addItem(QString::number(i));
    ranking->setMaxVisibleItems(10);
    ranking->view()->setPalette(desktopPalette());
    m_mapper->addComboBox(ranking, QStringLiteral("rating"));
    setLook(ranking, white);
    place(tr("Ranking:"), ranking, nullptr, 12, 84, 150, rowTop(4));

    // "Customer details"
    heading(tr("Customer details"), panel, 262, kHeadingTop, 300);
    place(tr("Name:"), line("NameBox", QStringLiteral("name"), peach), nullptr, 262, 64, 240, rowTop(0));
    place(tr("Address:"), line("AddressBox", QStringLiteral("address"), peach), nullptr, 262, 64, 240, rowTop(1));
    place(tr("Phone:"), line("PhoneBox", QStringLiteral("phone"), peach), nullptr, 262, 64, 240, rowTop(2));
    m_email = line("EmailBox", QStringLiteral("email"), peach);
    place(tr("Email:"), m_email, nullptr, 262, 64, 208, rowTop(3));
    auto *sendMail = new PictureButton(tr("Send mail"), panel);
    sendMail->setObjectName(QStringLiteral("SendMail"));
    // The email box is 208 wide and ends at 262 + 64 + 208 = 534. The button starts 4 pixels
    // further on, at 538, and ends at 566, in line with the right edge of the 240 wide boxes
    // above.
    sendMail->setGeometry(262 + 64 + 212, rowTop(3), 28, kBoxHeight);
    sendMail->setPicture(QStringLiteral(":/pictures/editor-mail.svg"), QSize(26, 20));
    sendMail->setAlignment(Qt::AlignCenter);
    connect(sendMail, &PictureButton::clicked, this, &TOrderInfo::sendMail);

    // The status box: white with a dark border, dark red on show for a cancelled order.
    auto *statusFrame = new QFrame(panel);
    statusFrame->setObjectName(QStringLiteral("StatusFrame"));
    statusFrame->setGeometry(262 + 64, rowTop(4), 240, kBoxHeight);
    statusFrame->setFrameShape(QFrame::Box);
    QPalette framePal = statusFrame->palette();
    framePal.setColor(QPalette::WindowText, QColor(64, 64, 64));
    statusFrame->setPalette(framePal);
    m_status = editableList("StatusBox");
    m_status->addItems(OrderEditorRules::statusChoices());
    m_status->setFrame(false);
    m_mapper->addComboBox(m_status, QStringLiteral("status"));
    setLook(m_status, white);
    // Placed by hand because place() would make the panel the parent of the box. The box belongs
    // inside the frame instead, inset by 1 pixel on each side (238 by 26 in 240 by 28), so that
    // the frame's border stays visible around it.
    auto *statusLabel = new QLabel(tr("Status:"), panel);
    statusLabel->setGeometry(262, rowTop(4), 64, kBoxHeight);
    statusLabel->setBuddy(m_status);
    m_status->setParent(statusFrame);
    m_status->setGeometry(1, 1, 238, kBoxHeight - 2);
    m_status->setAccessibleName(tr("Status:"));
    m_status->lineEdit()->setAccessibleName(tr("Status:"));

    // "Dates", then "Room"
    heading(tr("Dates"), panel, 582, kHeadingTop, 220);
    m_checkin = dateBox("CheckInBox", QStringLiteral("checkin"));
    place(tr("Check IN:"), m_checkin, m_checkin->lineEdit(), 582, 82, 140, rowTop(0));
    m_checkout = dateBox("CheckOutBox", QStringLiteral("checkout"));
    place(tr("Check OUT:"), m_checkout, m_checkout->lineEdit(), 582, 82, 140, rowTop(1));
    // The controller is told when the calendar closes, not at each edit of the text, so a check-in
    // that is typed doesn't take this path.
    connect(m_checkin, &DateBox::calendarClosed, this,
            [this] { guarded(m_ctx.errors, m_checkin, [this] { m_controller->checkinCalendarClosed(); }); });
    heading(tr("Room"), panel, 582, rowTop(2) + 2, 220);
    m_room = new ListBox;
    m_room->setObjectName(QStringLiteral("TypeBox"));
    // The proxy only stands between the rooms and the list on show. reloadRoomList uses the
    // dataset's column numbers on the box and its view, so the proxy has to keep the columns in
    // the dataset's order.
    auto *roomHeadings = new HeadingProxy(m_room);
    roomHeadings->setHeadings({{QStringLiteral("title"), tr("Name")}});
    roomHeadings->setSourceModel(m_ctx.data.UniQuery20);
    auto *roomView = new QTableView;
    roomView->setObjectName(QStringLiteral("TypeList"));
    roomView->setSelectionBehavior(QAbstractItemView::SelectRows);
    roomView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    roomView->verticalHeader()->hide();
    roomView->horizontalHeader()->setStretchLastSection(true);
    roomView->setShowGrid(false);
    m_room->setModel(roomHeadings);
    m_room->setView(roomView);
    roomView->setPalette(desktopPalette());
    // The user sees titles, but the order holds an id: the order's room_id is looked up in the
    // room_id field of the rooms' own dataset, not in the proxy.
    m_mapper->addLookup(m_room, QStringLiteral("room_id"), *m_ctx.data.UniQuery20, QStringLiteral("room_id"));
    setLook(m_room, peach);
    connect(m_room, &ListBox::closedUp, this,
            [this] { guarded(m_ctx.errors, m_room, [this] { m_controller->roomChosen(); }); });
    place(tr("Type:"), m_room, nullptr, 582, 82, 140, rowTop(3));

    // "Price"
    heading(tr("Price"), panel, 820, kHeadingTop, 160);
    place(tr("Price:"), line("PriceBox", QStringLiteral("price"), peach, true), nullptr, 820, 60, 100, rowTop(0));
    place(tr("Nights:"), line("NightsBox", QStringLiteral("nights"), peach, true), nullptr, 820, 60, 100, rowTop(1));
    place(tr("Total:"), line("TotalBox", QStringLiteral("total"), peach, true), nullptr, 820, 60, 100, rowTop(2));
    place(tr("Payed:"), line("PayedBox", QStringLiteral("prepay"), peach, true), nullptr, 820, 60, 100, rowTop(3));

    // "Credit card details"
    heading(tr("Credit card details"), panel, 996, kHeadingTop, 215);
    place(tr("Code:"), cardNumberBox(), nullptr, 996, 58, 154, rowTop(0));
    place(tr("Holder:"), line("HolderBox", QStringLiteral("ch"), white), nullptr, 996, 58, 154, rowTop(1));
    place(tr("Date:"), line("CardDateBox", QStringLiteral("cd"), white), nullptr, 996, 58, 154, rowTop(2));
    // Shows and edits the card's check code, which the booking import fills.
    place(tr("cvv2:"), line("Cvv2Box", QStringLiteral("cv"), white), nullptr, 996, 58, 154, rowTop(3));
}

void TOrderInfo::buildServices(QWidget *panel)
{
    // The top is 210 + 6 = 216. The grid starts at 240 and is 469 - 216 - 24 - 8 = 221 high, so it
    // ends at 461, 8 pixels above the panel's bottom edge. The comments box takes the same height,
    // and the SAVE tile ends on the same line.
    const int top = rowTop(5) + 6;
    auto *servicesLabel = new QLabel(tr("Additional services:"), panel);
    servicesLabel->setFont(openSans(15, true));
    servicesLabel->setGeometry(12, top, 300, 24);
    m_services = new ServicesGrid(*m_ctx.data.UniQuery5, *m_ctx.data.UniQuery11, m_ctx.errors, panel);
    m_services->setGeometry(12, top + 24, 590, kPanel.height() - top - 24 - 8);
    servicesLabel->setBuddy(m_services->view());
    connect(m_services->delegate(), &ServiceDelegate::serviceChosen, this,
            [this] { guarded(m_ctx.errors, m_services->view(), [this] { m_controller->serviceChosen(); }); });

    // One row of the table per button, with the controller method its click runs. A further button
    // needs a row here and room in the calculation of the first y below, which counts three.
    struct Button
    {
        const char *name;
        const char *hint;
        const char *picture;
        void (OrderEditorController::*action)();
    };
    const Button buttons[] = {
        {"AddService", "Add service", "service-add", &OrderEditorController::addService},
        {"RemoveService", "Remove service", "service-remove", &OrderEditorController::removeService},
        {"SaveService", "Save", "service-save", &OrderEditorController::saveService}};
    // QRect::bottom() is the last pixel inside, one less than top plus height, hence the + 1. From
    // 461, three buttons of 64 and two gaps of 4 give a first y of 261, then 329 and 397, and the
    // last button ends level with the grid.
    const int bottom = m_services->geometry().bottom() + 1;
    int y = bottom - 3 * 64 - 2 * 4;
    for (const Button &b : buttons) {
        auto *button = new FlatButton(QString(), panel);
        button->setObjectName(QLatin1String(b.name));
        button->setGeometry(m_services->geometry().right() + 9, y, 64, 64);
        button->setIcon(QIcon(QStringLiteral(":/pictures/%1.svg").arg(QLatin1String(b.picture))));
        button->setIconSize(QSize(36, 36));
        button->setToolTip(tr(b.hint));
        button->setAccessibleName(tr(b.hint));
        // The click comes long after this function has returned, when the local table is gone. The
        // lambda therefore holds copies of the method pointer and the controller pointer, and no
        // reference to b.
        const auto action = b.action;
        OrderEditorController *controller = m_controller;
        connectGuarded(m_ctx.errors, button, &QPushButton::clicked, this,
                       [controller, action] { (controller->*action)(); });
        y += 64 + 4;
    }

    auto *commentsLabel = new QLabel(tr("Comments:"), panel);
    commentsLabel->setFont(openSans(15, true));
    commentsLabel->setGeometry(690, top, 300, 24);
    auto *comments = new QPlainTextEdit(panel);
    comments->setObjectName(QStringLiteral("CommentsBox"));
    comments->setGeometry(690, top + 24, 380, m_services->height());
    comments->setAccessibleName(tr("Comments:"));
    commentsLabel->setBuddy(comments);
    m_mapper->addTextEdit(comments, QStringLiteral("comment"));
    setLook(comments, QApplication::palette().color(QPalette::Base));

    buildHistory(panel, comments, commentsLabel, top);

    m_saveTile = new FlatButton(tr("SAVE"), panel);
    m_saveTile->setObjectName(QStringLiteral("SaveTile"));
    m_saveTile->setFont(openSans(19, true));
    m_saveTile->setIdleColor(Colors::orange);
    m_saveTile->setHotColor(Colors::darkTeal);
    m_saveTile->setGeometry(kPanel.width() - 10 - 127, kPanel.height() - 8 - 127, 127, 127);
    connect(m_saveTile, &QPushButton::clicked, this, &TOrderInfo::saveAction);
}

QString TOrderInfo::boxText(const QString &objectName) const
{
    // Searches only the boxes registered with the mapper, by object name, and returns the text the
    // mapper reads from the box. An unknown name gives an empty string, just as an empty box does,
    // so a caller can't tell the two apart.
    for (const QWidget *box : m_mapper->controls())
        if (box->objectName() == objectName)
            return m_mapper->textOf(box);
    return {};
}

// The room list shows the rooms' titles only.
void TOrderInfo::reloadRoomList()
{
    const Dataset &rooms = *m_ctx.data.UniQuery20;
    const int title = rooms.fieldIndex(QStringLiteral("title"));
    // A negative index means there is no title field. The box then falls back to column 0, while
    // the loop below hides every column of the list, since none equals the index.
    m_room->setModelColumn(qMax(0, title));
    if (auto *view = qobject_cast<QTableView *>(m_room->view()))
        for (int c = 0; c < rooms.columnCount(); ++c)
            view->setColumnHidden(c, c != title);
}

// ---- focus look ---------------------------------------------------------------------------

void TOrderInfo::paintBox(QWidget *box, bool focused)
{
    const auto look = m_looks.constFind(box);
    if (look == m_looks.constEnd())
        return;
    // The status box takes its idle background from m_statusColour instead of its look, and white
    // text on anything but white. Focus overrides both: a cancelled order's status is white on
    // dark red at rest and white on orange while it is edited.
    const bool status = box == m_status;
    QColor background = status ? m_statusColour : look->idle;
    QColor text = status && m_statusColour != Qt::white ? QColor(Qt::white) : look->idleText;
    if (focused) {
        background = Colors::orange;
        text = Qt::white;
    }
    // A date box shows its text in an inner line edit, so the colours go to that widget, although
    // m_looks is keyed by the outer box.
    auto *date = qobject_cast<DateBox *>(box);
    QWidget *target = date ? date->lineEdit() : box;
    QPalette pal = target->palette();
    // Line edits fill their background with Base, while a list that can't be typed into may be
    // drawn with Button, depending on the style. Setting both, and both text roles, gives the
    // boxes one look.
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::Button})
        pal.setColor(role, background);
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText})
        pal.setColor(role, text);
    target->setPalette(pal);
}

void TOrderInfo::focusMoved(QWidget *old, QWidget *now)
{
    // Only the editor's own boxes: the mapper knows nothing of other windows' widgets.
    QWidget *left = old && isAncestorOf(old) ? m_mapper->controlOf(old) : nullptr;
    // Either pointer is null when the focus comes from or goes to another application. controlOf
    // turns an inner widget into its box, so a move within one box gives the same box twice; the
    // test below then skips the idle repaint, and only the focused one is done.
    QWidget *entered = now && isAncestorOf(now) ? m_mapper->controlOf(now) : nullptr;
    if (left && left != entered)
        paintBox(left, false);
    if (entered)
        paintBox(entered, true);
}

void TOrderInfo::colourStatusBox()
{
    // The colour is stored even while the box has the focus and paintBox shows orange, so that it
    // appears as soon as the focus leaves. Both the list and its line edit are asked, since either
    // may be the one holding the focus.
    m_statusColour = OrderEditorRules::showsCancelled(m_status->currentText()) ? Colors::darkRed : QColor(Qt::white);
    paintBox(m_status, m_status->hasFocus() || m_status->lineEdit()->hasFocus());
}

// ---- showing ------------------------------------------------------------------------------

void TOrderInfo::showEditor()
{
    // Moved before it is shown, so the window doesn't appear in one place and jump to another. If
    // it is already visible, show() has no effect and sends no show event: the window is centred
    // and raised, but the extras and the focus stay as they are.
    if (const QWidget *main = parentWidget())
        move(main->frameGeometry().center() - QPoint(width() / 2, height() / 2));
    show();
    raise();
    activateWindow();
}

void TOrderInfo::showImported(const ImportedBooking &booking)
{
    // The booking is handed over before the window is shown, so that the controller already has it
    // when showEvent runs.
    m_controller->setImportedBooking(booking);
    showEditor();
}

// Which channel booking the new order comes from, and what it lacks, while it is not stored.
void TOrderInfo::showImportNote()
{
    const std::optional<ImportedBooking> &booking = m_controller->importedBooking();
    m_importNote->setVisible(booking.has_value());
    if (!booking)
        return;
    // Builds one line from the parts that apply, such as "Channel booking 2 of 5, no card
    // details". A null room means that the channel's room wasn't matched to one of the user's, so
    // its description and id are shown for choosing by hand.
    QStringList parts{tr("Channel booking %1 of %2").arg(booking->position).arg(booking->count)};
    if (booking->room.isNull())
        parts << tr("room %1 (ID %2) is none of yours").arg(booking->roomDesc, booking->roomType);
    if (!booking->cardProblem.isEmpty())
        parts << tr("no card details");
    m_importNote->setText(parts.join(QStringLiteral(", ")));
    // Set in both cases, so that the failure message of an earlier booking doesn't stay on the
    // note of the next one.
    m_importNote->setToolTip(
        booking->cardProblem.isEmpty() ? QString() : tr("The card request failed: %1").arg(booking->cardProblem));
}

void TOrderInfo::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, for example when the window is restored.
    // Reloading then would replace the extras and move the focus in the middle of an edit.
    if (event->spontaneous())
        return;
    reloadServices();
    m_referralId->setFocus(Qt::OtherFocusReason);
    colourStatusBox();
}

// The extras of the order shown: a new order has none yet (its row has no id to attach them
// to), otherwise those of `oid`. A failed reload leaves the list empty.
void TOrderInfo::reloadServices()
{
    Dataset &services = *m_ctx.data.UniQuery5;
    const Dataset &list = *m_ctx.data.UniQuery1;
    // A row without an id is an order not stored yet. The open state and the current row are
    // tested first, so that the field is read only when there is a row to read it from. When the
    // order isn't new and oid is empty, neither branch opens anything and the list stays as it
    // was.
    const bool newOrder = list.isOpen() && list.currentRow() >= 0 && list.isNull(QStringLiteral("order_id"));
    try {
        if (newOrder) {
            // An empty list that holds nothing pending already shows what a new order has.
            if (!services.isOpen() || !services.isEmpty() || services.isEditing())
                services.openWith(QStringLiteral("select * from orders_service where order_id = 0"));
        } else if (!m_ctx.login.oid.isEmpty())
            services.openWith(m_ctx.data.db().format(QStringLiteral("select * from orders_service where order_id = ?"),
                                                     {Database::idValue(m_ctx.login.oid)}));
    } catch (const VelmorError &) { }
}

// ---- actions ------------------------------------------------------------------------------

void TOrderInfo::saveAction()
{
    guarded(m_ctx.errors, m_saveTile, [this] { m_controller->save(); });
}

void TOrderInfo::closeAction()
{
    guarded(m_ctx.errors, m_closePicture, [this] { m_controller->close(); });
}

// The address goes into the mail program as the recipient only: characters that would start
// the link's query or fragment ("?subject=", "?attach=") are sent escaped.
void TOrderInfo::sendMail()
{
    QUrl address;
    address.setScheme(QStringLiteral("mailto"));
    // DecodedMode takes the text literally, so a percent sign typed by the user isn't read as the
    // start of an escape. FullyEncoded below then escapes what would end the path: "x?subject=y"
    // becomes "mailto:x%3Fsubject=y".
    address.setPath(m_email->text(), QUrl::DecodedMode);
    m_ctx.desktop.open(address.toString(QUrl::FullyEncoded));
}

void TOrderInfo::openHelp()
{
    // Without a configured help site the click does nothing.
    if (!m_ctx.config.helpSite.isEmpty())
        m_ctx.desktop.open(m_ctx.config.helpSite);
}
