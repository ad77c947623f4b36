#include "orders/TOrderInfo.h"

#include "data/AppContext.h"
#include "data/Dataset.h"
#include "data/LoginState.h"
#include "data/TDataModule.h"
#include "orders/OrderCommands.h"
#include "orders/OrderMailing.h"
#include "orders/Pricing.h"
#include "orders/TOrderInfoBoxes.h"
#include "orders/TOrderInfoRules.h"
#include "orders/TOrderInfoServices.h"
#include "platform/BackgroundDrag.h"
#include "platform/Config.h"
#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "platform/ErrorSink.h"
#include "platform/FlatButton.h"
#include "platform/Fonts.h"
#include "platform/PictureButton.h"
#include "platform/VelmorError.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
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
constexpr int kFirstRow = 40;
constexpr int kRowStep = 34;
constexpr int kBoxHeight = 28;

// The desktop's own colours, set on a widget so that it doesn't take the orange of the window.
QPalette desktopPalette()
{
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

} // namespace

TOrderInfo::TOrderInfo(AppContext &ctx, OrderCommands &commands, QWidget *mainWindow)
    : QWidget(mainWindow, Qt::Window | Qt::FramelessWindowHint),
      m_ctx(ctx),
      m_commands(commands),
      m_noMailing(std::make_unique<NoOrderMailing>()),
      m_statusColour(Qt::white)
{
    m_mailing = m_noMailing.get();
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

    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("Panel"));
    m_panel->setGeometry(kPanel);
    m_panel->setAutoFillBackground(true);
    m_panel->setPalette(desktopPalette());
    buildGroups(m_panel);
    buildServices(m_panel);

    Dataset &list = orders();
    connect(&list, &Dataset::currentRowChanged, this, &TOrderInfo::rowMoved);
    connect(&list, &QAbstractItemModel::modelReset, this, &TOrderInfo::rowMoved);
    connect(&list, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to) { rowDataChanged(from.row(), to.row()); });
    Dataset &rooms = *m_ctx.data.UniQuery20;
    connect(&rooms, &QAbstractItemModel::modelReset, this, &TOrderInfo::reloadRoomList);
    connect(&rooms, &QAbstractItemModel::rowsInserted, this, &TOrderInfo::reloadRoomList);
    connect(&rooms, &QAbstractItemModel::rowsRemoved, this, &TOrderInfo::reloadRoomList);
    connect(&rooms, &QAbstractItemModel::dataChanged, this, &TOrderInfo::reloadRoomList);
    // Changing the choices of a list may change what an editable box shows.
    connect(&m_ctx.referrals, &QAbstractItemModel::modelReset, this, [this] { loadBoxes(false); });
    connect(qApp, &QApplication::focusChanged, this, &TOrderInfo::focusMoved);

    // The corner buttons of the lists select every row.
    for (QAbstractButton *b : findChildren<QAbstractButton *>())
        if (b->inherits("QTableCornerButton"))
            b->setAccessibleName(tr("Select all"));

    reloadRoomList();
    rowMoved();
    hide();
}

TOrderInfo::~TOrderInfo()
{
    // The boxes are destroyed after this object's members: nothing they signal may reach us.
    qApp->disconnect(this);
    for (QObject *child : findChildren<QObject *>())
        child->disconnect(this);
}

void TOrderInfo::setMailing(OrderMailing *mailing)
{
    m_mailing = mailing ? mailing : m_noMailing.get();
}

Dataset &TOrderInfo::orders() const
{
    return *m_ctx.data.UniQuery1;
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

    struct Picture { const char *name; const char *hint; const char *file; QRect place; };
    const Picture pictures[] = {{"HelpPicture", "Need help?", "editor-help", QRect(1046, 10, 100, 24)},
                                {"MinimisePicture", "Minimise", "editor-minimise", QRect(1160, 7, 30, 30)},
                                {"ClosePicture", "Close", "editor-close", QRect(1196, 7, 30, 30)}};
    QList<PictureButton *> buttons;
    for (const Picture &p : pictures) {
        auto *b = new PictureButton(tr(p.hint), this);
        b->setObjectName(QLatin1String(p.name));
        b->setGeometry(p.place);
        b->setPicture(QStringLiteral(":/pictures/%1.svg").arg(QLatin1String(p.file)), p.place.size());
        buttons << b;
    }
    connect(buttons[0], &PictureButton::clicked, this, &TOrderInfo::openHelp);
    connect(buttons[1], &PictureButton::clicked, this, &QWidget::hide);
    connect(buttons[2], &PictureButton::clicked, this, &TOrderInfo::closeAction);
}

TOrderInfo::Binding *TOrderInfo::bind(QWidget *box, const QString &field, Kind kind, const QColor &idle)
{
    auto b = std::make_unique<Binding>();
    b->box = box;
    b->field = field;
    b->kind = kind;
    b->idle = idle;
    b->idleText = QApplication::palette().color(QPalette::Text);
    m_bindings.push_back(std::move(b));
    Binding *made = m_bindings.back().get();
    paintBox(*made, false);
    return made;
}

TOrderInfo::Binding *TOrderInfo::bindingOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w && w != this; w = w->parentWidget())
        for (const auto &b : m_bindings)
            if (b->box == w)
                return b.get();
    return nullptr;
}

void TOrderInfo::buildGroups(QWidget *panel)
{
    const QColor white = QApplication::palette().color(QPalette::Base);
    const QColor peach = Colors::peach;

    // A label to the left of its box, the label the box's buddy.
    auto place = [panel](const QString &caption, QWidget *box, int left, int labelWidth, int boxWidth, int top) {
        auto *l = new QLabel(caption, panel);
        l->setGeometry(left, top, labelWidth, kBoxHeight);
        l->setBuddy(box);
        box->setParent(panel);
        box->setGeometry(left + labelWidth, top, boxWidth, kBoxHeight);
        box->setAccessibleName(caption);
        if (auto *date = qobject_cast<DateBox *>(box))
            date->lineEdit()->setAccessibleName(caption);
        else if (auto *list = qobject_cast<QComboBox *>(box); list && list->lineEdit())
            list->lineEdit()->setAccessibleName(caption);
    };
    auto line = [this](const char *name, const QString &field, const QColor &idle, bool centred = false) {
        auto *e = new QLineEdit;
        e->setObjectName(QLatin1String(name));
        if (centred)
            e->setAlignment(Qt::AlignCenter);
        bind(e, field, Kind::Line, idle);
        connect(e, &QLineEdit::textEdited, this, [this, e] { userEdited(e); });
        connect(e, &QLineEdit::editingFinished, this, [this, e] { commitGuarded(e); });
        return e;
    };
    auto editableList = [this](const char *name, const QString &field, const QColor &idle) {
        auto *c = new QComboBox;
        c->setObjectName(QLatin1String(name));
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->view()->setPalette(desktopPalette());
        bind(c, field, Kind::Combo, idle);
        connect(c->lineEdit(), &QLineEdit::textEdited, this, [this, c] { userEdited(c); });
        connect(c->lineEdit(), &QLineEdit::editingFinished, this, [this, c] { commitGuarded(c); });
        connect(c, &QComboBox::activated, this, [this, c] {
            userEdited(c);
            commitGuarded(c);
        });
        return c;
    };
    auto dateBox = [this](const char *name, const QString &field) {
        auto *d = new DateBox;
        d->setObjectName(QLatin1String(name));
        d->calendar()->setPalette(desktopPalette());
        bind(d, field, Kind::Date, Colors::peach);
        connect(d, &DateBox::textEdited, this, [this, d] { userEdited(d); });
        connect(d, &DateBox::editingFinished, this, [this, d] { commitGuarded(d); });
        connect(d, &DateBox::picked, this, [this, d] {
            userEdited(d);
            commitGuarded(d);
        });
        return d;
    };

    // "Order"
    heading(tr("Order"), panel, 12, kHeadingTop, 230);
    auto *orderId = line("OrderIdBox", QStringLiteral("order_id"), white);
    orderId->setReadOnly(true);
    place(tr("Order ID:"), orderId, 12, 84, 150, rowTop(0));
    m_referralId = line("ReferralIdBox", QStringLiteral("referral_order_id"), peach);
    place(tr("Referral ID:"), m_referralId, 12, 84, 150, rowTop(1));
    auto *referral = editableList("ReferralBox", QStringLiteral("referral"), peach);
    referral->setModel(&m_ctx.referrals);
    place(tr("Referral:"), referral, 12, 84, 150, rowTop(2));
    place(tr("Staff:"), line("StaffBox", QStringLiteral("staff"), white), 12, 84, 150, rowTop(3));
    auto *ranking = new QComboBox;
    ranking->setObjectName(QStringLiteral("RankingBox"));
    for (int i = 1; i <= 10; ++i)
        ranking->addItem(QString::number(i));
    ranking->setMaxVisibleItems(10);
    ranking->view()->setPalette(desktopPalette());
    bind(ranking, QStringLiteral("rating"), Kind::Ranking, white);
    connect(ranking, &QComboBox::activated, this, [this, ranking] {
        userEdited(ranking);
        commitGuarded(ranking);
    });
    place(tr("Ranking:"), ranking, 12, 84, 150, rowTop(4));

    // "Customer details"
    heading(tr("Customer details"), panel, 262, kHeadingTop, 300);
    place(tr("Name:"), line("NameBox", QStringLiteral("name"), peach), 262, 64, 240, rowTop(0));
    place(tr("Address:"), line("AddressBox", QStringLiteral("address"), peach), 262, 64, 240, rowTop(1));
    place(tr("Phone:"), line("PhoneBox", QStringLiteral("phone"), peach), 262, 64, 240, rowTop(2));
    m_email = line("EmailBox", QStringLiteral("email"), peach);
    place(tr("Email:"), m_email, 262, 64, 208, rowTop(3));
    auto *sendMail = new PictureButton(tr("Send mail"), panel);
    sendMail->setObjectName(QStringLiteral("SendMail"));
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
    m_status = editableList("StatusBox", QStringLiteral("status"), white);
    m_status->addItems({QStringLiteral("New"), QStringLiteral("Approved"), QStringLiteral("Complete"),
                        QStringLiteral("Canceled"), QStringLiteral("No_show")});
    m_status->setFrame(false);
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
    place(tr("Check IN:"), m_checkin, 582, 82, 140, rowTop(0));
    m_checkout = dateBox("CheckOutBox", QStringLiteral("checkout"));
    place(tr("Check OUT:"), m_checkout, 582, 82, 140, rowTop(1));
    connect(m_checkin, &DateBox::calendarClosed, this,
            [this] { guarded(m_ctx.errors, m_checkin, [this] { checkinCalendarClosed(); }); });
    heading(tr("Room"), panel, 582, rowTop(2) + 2, 220);
    m_room = new ListBox;
    m_room->setObjectName(QStringLiteral("TypeBox"));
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
    bind(m_room, QStringLiteral("room_id"), Kind::Room, peach);
    connect(m_room, &QComboBox::activated, this, [this] {
        userEdited(m_room);
        commitGuarded(m_room);
    });
    connect(m_room, &ListBox::closedUp, this, [this] { guarded(m_ctx.errors, m_room, [this] { roomChosen(); }); });
    place(tr("Type:"), m_room, 582, 82, 140, rowTop(3));

    // "Price"
    heading(tr("Price"), panel, 820, kHeadingTop, 160);
    place(tr("Price:"), line("PriceBox", QStringLiteral("price"), peach, true), 820, 60, 100, rowTop(0));
    place(tr("Nights:"), line("NightsBox", QStringLiteral("nights"), peach, true), 820, 60, 100, rowTop(1));
    m_total = line("TotalBox", QStringLiteral("total"), peach, true);
    place(tr("Total:"), m_total, 820, 60, 100, rowTop(2));
    m_payed = line("PayedBox", QStringLiteral("prepay"), peach, true);
    place(tr("Payed:"), m_payed, 820, 60, 100, rowTop(3));

    // "Credit card details"
    heading(tr("Credit card details"), panel, 996, kHeadingTop, 215);
    place(tr("Code:"), line("CodeBox", QStringLiteral("cc"), white), 996, 58, 154, rowTop(0));
    place(tr("Holder:"), line("HolderBox", QStringLiteral("ch"), white), 996, 58, 154, rowTop(1));
    place(tr("Date:"), line("CardDateBox", QStringLiteral("cd"), white), 996, 58, 154, rowTop(2));
    // Shows and edits the card's check code, which the booking import fills.
    place(tr("cvv2:"), line("Cvv2Box", QStringLiteral("cv"), white), 996, 58, 154, rowTop(3));
}

void TOrderInfo::buildServices(QWidget *panel)
{
    const int top = rowTop(5) + 6;
    auto *servicesLabel = new QLabel(tr("Additional services:"), panel);
    servicesLabel->setFont(openSans(15, true));
    servicesLabel->setGeometry(12, top, 300, 24);
    m_services = new ServicesGrid(*m_ctx.data.UniQuery5, *m_ctx.data.UniQuery11, m_ctx.errors, panel);
    m_services->setGeometry(12, top + 24, 590, kPanel.height() - top - 24 - 8);
    servicesLabel->setBuddy(m_services->view());
    connect(m_services->delegate(), &ServiceDelegate::serviceChosen, this,
            [this] { guarded(m_ctx.errors, m_services->view(), [this] { serviceChosen(); }); });

    struct Button { const char *name; const char *hint; const char *picture; void (TOrderInfo::*action)(); };
    const Button buttons[] = {{"AddService", "Add service", "service-add", &TOrderInfo::addService},
                              {"RemoveService", "Remove service", "service-remove", &TOrderInfo::removeService},
                              {"SaveService", "Save", "service-save", &TOrderInfo::saveService}};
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
        const auto action = b.action;
        connectGuarded(m_ctx.errors, button, &QPushButton::clicked, this, [this, action] { (this->*action)(); });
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
    bind(comments, QStringLiteral("comment"), Kind::Memo, QApplication::palette().color(QPalette::Base));
    connect(comments, &QPlainTextEdit::textChanged, this, [this, comments] {
        if (!m_loading)
            userEdited(comments);
    });

    auto *save = new FlatButton(tr("SAVE"), panel);
    save->setObjectName(QStringLiteral("SaveTile"));
    save->setFont(openSans(19, true));
    save->setIdleColor(Colors::orange);
    save->setHotColor(Colors::darkTeal);
    save->setGeometry(kPanel.width() - 10 - 127, kPanel.height() - 8 - 127, 127, 127);
    connect(save, &QPushButton::clicked, this, &TOrderInfo::saveAction);
}

// ---- boxes and the row -------------------------------------------------------------------

void TOrderInfo::userEdited(QWidget *box)
{
    if (m_loading)
        return;
    if (Binding *b = bindingOf(box))
        b->modified = true;
}

void TOrderInfo::load(Binding &b)
{
    const Dataset &list = orders();
    const QString text = list.text(b.field);
    const bool wasLoading = m_loading;
    m_loading = true;
    switch (b.kind) {
    case Kind::Line:
        static_cast<QLineEdit *>(b.box)->setText(text);
        static_cast<QLineEdit *>(b.box)->setCursorPosition(0);
        break;
    case Kind::Combo: {
        auto *c = static_cast<QComboBox *>(b.box);
        c->setCurrentIndex(c->findText(text, Qt::MatchExactly));
        c->setEditText(text);
        break;
    }
    case Kind::Ranking: {
        auto *c = static_cast<QComboBox *>(b.box);
        c->setCurrentIndex(c->findText(text, Qt::MatchExactly));
        break;
    }
    case Kind::Room: {
        const Dataset &rooms = *m_ctx.data.UniQuery20;
        const QVariant id = list.value(b.field);
        m_room->setCurrentIndex(id.isNull() || !rooms.isOpen() ? -1 : rooms.findRow(QStringLiteral("room_id"), id));
        break;
    }
    case Kind::Date:
        static_cast<DateBox *>(b.box)->setText(text);
        break;
    case Kind::Memo:
        static_cast<QPlainTextEdit *>(b.box)->setPlainText(text);
        break;
    }
    m_loading = wasLoading;
    b.modified = false;
}

void TOrderInfo::loadBoxes(bool all)
{
    for (const auto &b : m_bindings)
        if (all || !b->modified)
            load(*b);
}

QString TOrderInfo::textOf(const Binding &b) const
{
    switch (b.kind) {
    case Kind::Line:
        return static_cast<QLineEdit *>(b.box)->text();
    case Kind::Combo:
    case Kind::Ranking:
    case Kind::Room:
        return static_cast<QComboBox *>(b.box)->currentText();
    case Kind::Date:
        return static_cast<DateBox *>(b.box)->text();
    case Kind::Memo:
        return static_cast<QPlainTextEdit *>(b.box)->toPlainText();
    }
    return {};
}

QString TOrderInfo::boxText(const QString &objectName) const
{
    for (const auto &b : m_bindings)
        if (b->box->objectName() == objectName)
            return textOf(*b);
    return {};
}

QVariant TOrderInfo::chosenRoomId() const
{
    const int row = m_room->currentIndex();
    return row < 0 ? QVariant() : m_ctx.data.UniQuery20->value(row, QStringLiteral("room_id"));
}

void TOrderInfo::commit(Binding &b)
{
    if (!b.modified)
        return;
    Dataset &list = orders();
    try {
        if (b.kind == Kind::Room) {
            const QVariant id = chosenRoomId();
            const QVariant now = list.value(b.field);
            if (id.isNull() != now.isNull() || (!id.isNull() && id.toString() != now.toString()))
                list.setValue(b.field, id);
        } else {
            const QString text = textOf(b);
            if (text != list.text(b.field))
                list.setText(b.field, text);
        }
        b.modified = false;
    } catch (...) {
        load(b);   // the box shows the row's value again
        throw;
    }
}

void TOrderInfo::commitAll()
{
    ++m_committing;
    try {
        for (const auto &b : m_bindings)
            commit(*b);
    } catch (...) {
        --m_committing;
        loadBoxes(false);
        throw;
    }
    --m_committing;
    loadBoxes(false);
}

void TOrderInfo::commitGuarded(QWidget *box)
{
    if (m_loading)
        return;
    if (Binding *b = bindingOf(box))
        guarded(m_ctx.errors, box, [this, b] {
            ++m_committing;
            try {
                commit(*b);
            } catch (...) {
                --m_committing;
                throw;
            }
            --m_committing;
            loadBoxes(false);
        });
}

void TOrderInfo::rowDataChanged(int firstRow, int lastRow)
{
    if (m_committing)
        return;
    const int row = orders().currentRow();
    if (row >= firstRow && row <= lastRow)
        loadBoxes(false);
}

void TOrderInfo::rowMoved()
{
    // A box written while the row is appended (the list was empty) keeps the other boxes' edits.
    if (m_committing)
        return;
    loadBoxes(true);
}

void TOrderInfo::reloadRoomList()
{
    const Dataset &rooms = *m_ctx.data.UniQuery20;
    const int title = rooms.fieldIndex(QStringLiteral("title"));
    m_room->setModelColumn(qMax(0, title));
    if (auto *view = qobject_cast<QTableView *>(m_room->view()))
        for (int c = 0; c < rooms.columnCount(); ++c)
            view->setColumnHidden(c, c != title);
    for (const auto &b : m_bindings)
        if (b->kind == Kind::Room && !b->modified)
            load(*b);
}

// ---- focus look ---------------------------------------------------------------------------

void TOrderInfo::paintBox(Binding &b, bool focused)
{
    const bool status = b.box == m_status;
    QColor background = status ? m_statusColour : b.idle;
    QColor text = status && m_statusColour != Qt::white ? QColor(Qt::white) : b.idleText;
    if (focused) {
        background = Colors::orange;
        text = Qt::white;
    }
    QWidget *target = b.kind == Kind::Date ? static_cast<DateBox *>(b.box)->lineEdit() : b.box;
    QPalette pal = target->palette();
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::Button})
        pal.setColor(role, background);
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText})
        pal.setColor(role, text);
    target->setPalette(pal);
}

void TOrderInfo::focusMoved(QWidget *old, QWidget *now)
{
    Binding *left = bindingOf(old);
    Binding *entered = bindingOf(now);
    if (left && left != entered) {
        paintBox(*left, false);
        if (left->kind == Kind::Memo)
            commitGuarded(left->box);
    }
    if (entered)
        paintBox(*entered, true);
}

void TOrderInfo::colourStatusBox()
{
    m_statusColour = m_status->currentText() == QLatin1String("Canceled") ? Colors::darkRed : QColor(Qt::white);
    if (Binding *b = bindingOf(m_status))
        paintBox(*b, m_status->hasFocus() || m_status->lineEdit()->hasFocus());
}

// ---- showing and moving -------------------------------------------------------------------

void TOrderInfo::showEditor()
{
    if (const QWidget *main = parentWidget())
        move(main->frameGeometry().center() - QPoint(width() / 2, height() / 2));
    show();
    raise();
    activateWindow();
}

void TOrderInfo::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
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
    const Dataset &list = orders();
    const bool newOrder = list.isOpen() && list.currentRow() >= 0 && list.isNull(QStringLiteral("order_id"));
    try {
        if (newOrder) {
            // An empty list that holds nothing pending already shows what a new order has.
            if (!services.isOpen() || !services.isEmpty() || services.isEditing())
                services.openWith(QStringLiteral("select * from orders_service where order_id = 0"));
        }
        else if (!m_ctx.login.oid.isEmpty())
            services.openWith(m_ctx.data.db().format(QStringLiteral("select * from orders_service where order_id = ?"),
                                                     {Database::idValue(m_ctx.login.oid)}));
    } catch (const VelmorError &) {
    }
}

// ---- actions ------------------------------------------------------------------------------

void TOrderInfo::checkinCalendarClosed()
{
    commitAll();
    if (const auto checkout = Pricing::defaultCheckout(m_checkin->date(), m_checkout->date());
        checkout && m_checkout->text().isEmpty()) {
        orders().setValue(QStringLiteral("checkout"), *checkout);
        commitAll();
    }
}

void TOrderInfo::roomChosen()
{
    commitAll();
    const QVariant room = chosenRoomId();
    if (room.isNull())
        return;   // the list closed without a room: nothing to check or price
    Dataset &list = orders();
    Database &db = m_ctx.data.db();
    try {
        Dataset &conflicts = *m_ctx.data.qTemp2;
        conflicts.openWith(Pricing::roomConflictStatement(db, m_checkin->date(), m_checkout->date(), m_ctx.login.hid,
                                                          room, list.value(QStringLiteral("order_id"))));
        if (conflicts.recordCount() > 0)
            m_ctx.dialogs.message(tr("This room already booked - please check availability !"), Dialogs::Icon::None);

        if (list.isNull(QStringLiteral("total"))) {
            Dataset &rooms = *m_ctx.data.qTemp1;
            rooms.openWith(Pricing::roomStatement(db, room));
            if (rooms.isEmpty())
                throw VelmorError(QStringLiteral("Room %1 not found").arg(room.toString()));
            const Pricing::Quote q =
                Pricing::quote(rooms.value(0, QStringLiteral("price_day")).toDouble(), m_checkin->date(), m_checkout->date());
            list.setValue(QStringLiteral("price"), q.price);
            list.setValue(QStringLiteral("nights"), q.nights ? QVariant(*q.nights) : QVariant());
            list.setValue(QStringLiteral("total"), q.total);
        }
    } catch (const VelmorError &) {
        m_ctx.dialogs.message(tr("Please select checkin / checkout dates"), Dialogs::Icon::None);
    }
}

void TOrderInfo::saveAction()
{
    guarded(m_ctx.errors, findChild<QWidget *>(QStringLiteral("SaveTile")), [this] {
        using namespace OrderEditorRules;
        commitAll();
        if (m_room->currentIndex() < 0) {
            m_ctx.dialogs.message(tr("Please select one of your rooms"), Dialogs::Icon::None);
            return;
        }
        Dataset &list = orders();
        const auto status = [this] { return m_status->currentText(); };
        bool reread = false;   // an offer's SAVE re-read the list with the order stored
        // The re-read list may no longer hold the order this action is about: the boxes then show
        // another order, and nothing more is offered or changed.
        bool sameOrder = true;

        if (offersConfirmation(list.text(QStringLiteral("email")), list.text(QStringLiteral("status")), status(),
                               m_total->text(), m_payed->text(), m_email->text())) {
            if (m_ctx.dialogs.ask(tr("Do you want to send CONFIRMATION?"), Dialogs::Icon::Question)) {
                list.edit();
                if (m_payed->text() != QLatin1String("0"))
                    list.setText(QStringLiteral("status"), QStringLiteral("Approved"));
                m_mailing->sendApproval();
            }
            reread = m_commands.save();
            sameOrder = list.currentRow() >= 0 && list.text(QStringLiteral("order_id")) == m_commands.savedOrderId();
            hide();
        }
        if (sameOrder && offersInvoice(status(), m_total->text(), m_payed->text(), m_email->text())) {
            if (m_ctx.dialogs.ask(tr("Do you want to send INVOICE?"), Dialogs::Icon::Question)) {
                list.edit();
                if (m_total->text() == m_payed->text())
                    list.setText(QStringLiteral("status"), QStringLiteral("Complete"));
                m_mailing->sendInvoice();
            }
            reread = m_commands.save();
            hide();
        }
        if (hidesAfterSave(status()))
            hide();

        m_ctx.login.lContinue = true;
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
        // Re-reading stores a changed row first; a refused row reaches the error handler here.
        // After an offer's SAVE stored the order and read the list, reading it again would only
        // repeat that work.
        if (!reread || list.isEditing())
            list.refresh();
    });
}

void TOrderInfo::closeAction()
{
    guarded(m_ctx.errors, findChild<QWidget *>(QStringLiteral("ClosePicture")), [this] {
        commitAll();
        const Dataset &list = orders();
        if (OrderEditorRules::asksToSaveOnClose(list.state() == Dataset::State::Edit, list.isModified())
            && m_ctx.dialogs.ask(tr("Do you want to save data?"), Dialogs::Icon::None))
            m_commands.save();
        hide();
    });
}

void TOrderInfo::addService()
{
    commitAll();
    // An order that cannot be stored has no id to attach the extra to: its error ends this.
    m_commands.store();
    // The order just saved, also when the re-read list no longer holds it (its check-in lies
    // outside the date window) and another order became the current row.
    if (m_commands.savedOrderId().isEmpty())
        return;   // no order in the list
    m_ctx.login.oid = m_commands.savedOrderId();
    m_ctx.data.UniQuery5->append();
    m_services->view()->setFocus(Qt::OtherFocusReason);
}

void TOrderInfo::removeService()
{
    m_ctx.data.UniQuery5->remove();
}

void TOrderInfo::saveService()
{
    Dataset &services = *m_ctx.data.UniQuery5;
    if (services.isEditing())
        services.post();
}

void TOrderInfo::serviceChosen()
{
    Dataset &services = *m_ctx.data.UniQuery5;
    Dataset &extra = *m_ctx.data.qTemp1;
    extra.openWith(m_ctx.data.db().format(QStringLiteral("select * from additional_service where additional_service_id = ?"),
                                          {services.value(QStringLiteral("service_id"))}));
    services.setValue(QStringLiteral("price"), extra.value(0, QStringLiteral("price")));
}

// The address goes into the mail program as the recipient only: characters that would start
// the link's query or fragment ("?subject=", "?attach=") are sent escaped.
void TOrderInfo::sendMail()
{
    QUrl address;
    address.setScheme(QStringLiteral("mailto"));
    address.setPath(m_email->text(), QUrl::DecodedMode);
    m_ctx.desktop.open(address.toString(QUrl::FullyEncoded));
}

void TOrderInfo::openHelp()
{
    if (!m_ctx.config.helpSite.isEmpty())
        m_ctx.desktop.open(m_ctx.config.helpSite);
}
