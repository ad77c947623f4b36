/*
 * Builds the borderless main window and wires the parts of the program to each other. The
 * constructor makes what the login page needs and hides the rest; attachDataModule() then creates
 * the shared context, the order list, the pages, the booking import and the room calendars, and
 * connects their signals. After a login the panel calls back into showLoggedInLook(), which swaps
 * the header picture for the toolbar and navigation. From then on a page button marks itself,
 * switches the page and, for the calendar and the charts, refreshes the order list whose end feeds
 * the page. Pointers set by attachDataModule() are null until it has run, which is why some click
 * handlers test them.
 */
#include "app/TMainForm.h"

#include "app/ErrorCapture.h"
#include "app/LoginPanel.h"
#include "availability/AvailabilityCalendar.h"
#include "data/AppContext.h"
#include "data/Dataset.h"
#include "data/TDataModule.h"
#include "documents/DocumentButtons.h"
#include "documents/InvoicePreview.h"
#include "integrations/BookingImport.h"
#include "integrations/CalendarSync.h"
#include "integrations/ChannelManagerActions.h"
#include "integrations/GoogleContacts.h"
#include "integrations/RoomFeedStore.h"
#include "integrations/SyncAction.h"
#include "orders/OrderCommands.h"
#include "orders/OrderGridView.h"
#include "orders/OrderList.h"
#include "orders/OrderTiles.h"
#include "orders/TOrderInfo.h"
#include "platform/Clock.h"
#include "platform/Config.h"
#include "platform/CredentialStore.h"
#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "platform/ErrorSink.h"
#include "platform/Fonts.h"
#include "platform/HttpClient.h"
#include "platform/SettingsKey.h"
#include "settings/SettingsPages.h"
#include "stats/StatisticsPage.h"
#include "ui/BackgroundDrag.h"
#include "ui/FlatButton.h"
#include "ui/PictureButton.h"
#include "ui/PlacedLabel.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The bands stack from the top: 73 + 176 = 249, while the page area starts at 768 - 518 = 250, so
// one pixel row lies between them. Changing one height means checking this sum again.
const QSize kClientSize(1366, 768);
constexpr int kTopBandHeight = 73;
constexpr int kToolbarHeight = 176;
constexpr int kPageAreaHeight = 518;

// Indexed by the Page values, so the order here must stay that of the enum.
const char *const kPageCaptions[] = {"Login", "Orders", "Availability", "Charts", "Settings"};

}   // namespace

TMainForm::TMainForm(Services services, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      m_services(services),
      m_errors(std::make_unique<ErrorCapture>(services.dialogs)),
      m_http(new HttpClient(this))
{
    setObjectName(QStringLiteral("TMainForm"));
    new BackgroundDrag(this);
    // The fonts are registered before openSans() is first asked for one below.
    registerEmbeddedFonts();
    setWindowTitle(QStringLiteral("VELMORDESK"));
    setAccessibleName(QStringLiteral("VELMORDESK"));
    setFont(openSans(13));
    // The size is fixed before the window is centred, because rect() must already have its final
    // extent. On a 1920 x 1040 available area at the origin the centres are (959, 519) and (682,
    // 383), which puts the corner at (277, 136).
    setFixedSize(kClientSize);
    setAutoFillBackground(true);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    m_header = new QLabel(this);
    m_header->setObjectName(QStringLiteral("HeaderPicture"));
    // At 259 pixels the picture reaches 9 rows into the page area. The pages are created later and
    // so lie above it.
    m_header->setGeometry(0, 0, kClientSize.width(), 259);
    m_header->setPixmap(picture(QStringLiteral(":/pictures/header.svg"), m_header->size()));
    m_header->setAccessibleName(tr("Velmor"));

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    m_pages->setGeometry(0, kClientSize.height() - kPageAreaHeight, kClientSize.width(), kPageAreaHeight);
    // Pages are added in enum order, so the stack index equals the Page value. page() and
    // activePage() depend on that.
    for (int i = 0; i < 5; ++i) {
        auto *pageWidget = new QWidget(m_pages);
        pageWidget->setObjectName(QStringLiteral("TabSheet%1").arg(i + 1));
        pageWidget->setAccessibleName(tr(kPageCaptions[i]));
        pageWidget->setWindowTitle(tr(kPageCaptions[i]));
        m_pages->addWidget(pageWidget);
    }

    buildTopBand();
    buildToolbarBand();
    // The login page works before there is a data module; the panel gets its context and its
    // follow-up steps later, through attach().
    m_loginPanel = new LoginPanel(m_services.settingsKey, m_services.credentials, page(LoginPage));

    // Before login: header picture, no toolbar, no navigation, the first look of the icons.
    m_pages->setCurrentIndex(LoginPage);
    // The reverse of these settings is in showLoggedInLook(); a part hidden here stays hidden
    // after login unless it is shown there too.
    m_toolbar->hide();
    m_toolbar->setEnabled(false);
    m_logo->hide();
    for (FlatButton *b : std::as_const(m_navigation))
        b->hide();
    setChromeLook(1);

    // Set after buildToolbarBand(), which has by then connected the pickers to the window's
    // changes. On 31 August the window runs from 31 July to 31 August.
    const QDate today = m_services.clock.today();
    m_dateWindow.set({today.addDays(-31), today});
}

// Defined here and not in the header because the unique_ptr members need the full types of what
// they delete, and the header only declares those.
TMainForm::~TMainForm() = default;

void TMainForm::buildTopBand()
{
    // Created after the header picture, so it lies above it. The band does not fill its own
    // background, so before login the picture shows through.
    m_topBand = new QWidget(this);
    m_topBand->setObjectName(QStringLiteral("TopBand"));
    m_topBand->setGeometry(0, 0, kClientSize.width(), kTopBandHeight);

    auto *logo = new PictureButton(tr("Velmor web site"), m_topBand);
    logo->setObjectName(QStringLiteral("Logo"));
    logo->setGeometry(17, 17, 166, 42);
    logo->setPicture(QStringLiteral(":/pictures/logo.svg"), logo->size());
    connect(logo, &PictureButton::clicked, this, &TMainForm::openWebSite);
    m_logo = logo;

    struct Nav
    {
        const char *name;
        const char *caption;
        int left, width;
        const char *icon;
    };
    // The row order is a contract: the connections below, the page methods and
    // showImportProgress() pick buttons by index. Neighbours are 6 pixels apart, for example 216 +
    // 145 = 361 and the next starts at 367.
    const Nav navigation[] = {{"cxButton50", "ORDERS", 216, 145, "nav-orders"},
                              {"cxButton52", "AVAILABILITY CALENDAR", 367, 315, "nav-calendar"},
                              {"cxButton53", "CHARTS", 688, 145, "nav-charts"},
                              {"cxButton54", "SETTINGS", 839, 145, "nav-settings"},
                              {"cxButton71", "SYNC", 990, 107, "nav-sync"}};
    for (const Nav &n : navigation) {
        auto *b = new FlatButton(tr(n.caption), m_topBand);
        b->setObjectName(QLatin1String(n.name));
        b->setGeometry(n.left, 17, n.width, 41);
        b->setFont(openSans(19, true));
        b->setIcon(QIcon(QStringLiteral(":/pictures/%1.svg").arg(QLatin1String(n.icon))));
        b->setIconSize(QSize(20, 20));
        m_navigation << b;
    }
    // Leaves out SYNC, the fifth button, so that markPageButton() never recolours it.
    m_pageButtons = m_navigation.mid(0, 4);
    connect(m_navigation[0], &QPushButton::clicked, this, [this] { pageButtonClicked(m_navigation[0], OrdersPage); });
    connect(m_navigation[1], &QPushButton::clicked, this, &TMainForm::showAvailability);
    connect(m_navigation[2], &QPushButton::clicked, this, &TMainForm::showCharts);
    connect(m_navigation[3], &QPushButton::clicked, this, [this] { pageButtonClicked(m_navigation[3], SettingsPage); });
    // SYNC runs the room calendars and the booking import and leaves the page and the marked
    // button as they are.
    connectGuarded(*m_errors, m_navigation[4], &QPushButton::clicked, this, [this] {
        // Null until attachDataModule() has built the action; a click before that does nothing.
        if (m_sync)
            m_sync->run();
    });

    struct Chrome
    {
        const char *name;
        const char *hint;
        QRect geometry;
    };
    // The same order as the names in setChromeLook(), which pairs icon and picture by position.
    const Chrome chrome[] = {{"SiteIcon", "Open the web site", QRect(1193, 8, 85, 20)},
                             {"MinimizeIcon", "Minimise", QRect(1292, 8, 30, 30)},
                             {"CloseIcon", "Close", QRect(1328, 8, 30, 30)}};
    for (const Chrome &c : chrome) {
        auto *icon = new PictureButton(tr(c.hint), m_topBand);
        icon->setObjectName(QLatin1String(c.name));
        icon->setGeometry(c.geometry);
        m_chrome << icon;
    }
    // m_chrome holds plain QLabel pointers, while clicked belongs to PictureButton. The cast holds
    // because the loop above appends nothing but PictureButtons.
    connect(static_cast<PictureButton *>(m_chrome[0]), &PictureButton::clicked, this, &TMainForm::openWebSite);
    connect(static_cast<PictureButton *>(m_chrome[1]), &PictureButton::clicked, this, &QWidget::showMinimized);
    connect(static_cast<PictureButton *>(m_chrome[2]), &PictureButton::clicked, this, &QWidget::close);
}

// Builds the band with the two date pickers and the clickable picture. The order list, the tiles
// and the document buttons receive m_toolbar later, so it must exist before attachDataModule()
// runs.
void TMainForm::buildToolbarBand()
{
    m_toolbar = new QWidget(this);
    m_toolbar->setObjectName(QStringLiteral("ToolbarBand"));
    m_toolbar->setGeometry(0, kTopBandHeight, kClientSize.width(), kToolbarHeight);
    m_toolbar->setAutoFillBackground(true);
    QPalette pal = m_toolbar->palette();
    pal.setColor(QPalette::Window, Colors::toolbarGrey);
    m_toolbar->setPalette(pal);

    auto *fromLabel = placedLabel(tr("From:"), m_toolbar, QRect(12, 12, 50, 28), openSans(13));
    m_from = new QDateEdit(m_toolbar);
    m_from->setObjectName(QStringLiteral("DateTimePicker1"));
    m_from->setGeometry(62, 12, 130, 28);
    m_from->setCalendarPopup(true);
    m_from->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_from->setAccessibleName(tr("From:"));
    fromLabel->setBuddy(m_from);

    auto *toLabel = placedLabel(tr("To:"), m_toolbar, QRect(12, 50, 50, 28), openSans(13));
    m_to = new QDateEdit(m_toolbar);
    m_to->setObjectName(QStringLiteral("DateTimePicker2"));
    m_to->setGeometry(62, 50, 130, 28);
    m_to->setCalendarPopup(true);
    m_to->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_to->setAccessibleName(tr("To:"));
    toLabel->setBuddy(m_to);

    // The pickers show the date window and move it.
    connect(m_from, &QDateEdit::dateChanged, &m_dateWindow, &DateWindowState::setFrom);
    // The connections form a loop that ends by itself: a new date goes to the window, whose change
    // writes both pickers, and QDateEdit emits dateChanged only if its date differs. Picking 5 May
    // sends 5 May round once and the echo finds the picker already there.
    connect(m_to, &QDateEdit::dateChanged, &m_dateWindow, &DateWindowState::setTo);
    connect(&m_dateWindow, &DateWindowState::changed, this, [this] {
        m_from->setDate(m_dateWindow.from());
        m_to->setDate(m_dateWindow.to());
    });

    auto *picture = new PictureButton(tr("Open the web site"), m_toolbar);
    picture->setObjectName(QStringLiteral("ToolbarPicture"));
    picture->setGeometry(kClientSize.width() - 280, 0, 280, kToolbarHeight);
    picture->setPicture(QStringLiteral(":/pictures/toolbar.svg"), picture->size());
    connect(picture, &PictureButton::clicked, this, &TMainForm::openWebSite);
    m_toolbarPicture = picture;
}

// Runs after the constructor and before anything asks for context(). The order inside matters: the
// context comes before the objects built from it, the order commands before the editor and buttons
// that share them, and the import and calendars before the SYNC action that joins them.
void TMainForm::attachDataModule(TDataModule &module)
{
    m_context = std::make_unique<AppContext>(AppContext{m_services.config, m_services.clock, m_services.dialogs,
                                                        m_services.desktop, *m_http, *m_errors, module, m_login,
                                                        m_referrals, m_events, m_dateWindow});
    // The email, the secrets and the imported guest are handed over as functions, so they are read
    // when asked for and not frozen now. The last one returns an empty string while m_channel is
    // null, which it still is at this point.
    m_errors->attach({module, m_login, m_services.clock, [this] { return emailEdit()->text(); },
                      [this] { return m_services.config.secrets() << passwordEdit()->text(); },
                      ErrorCapture::heldFileFor(module.db().settings()),
                      [this] { return m_channel ? m_channel->importedGuest() : QString(); }});
    // A save that meets another desk's change to the same field asks which value stays.
    module.setConflictResolver([&dialogs = m_services.dialogs](const RowConflict &conflict) {
        // A true answer stands for the first choice, "Keep theirs". Swapping the two captions
        // without swapping the results below would save the wrong side.
        const bool keepTheirs =
            dialogs.choose(tr("This record was changed at another desk while you were editing it:\n\n%1\n\n"
                              "Keep the other desk's values, or write yours over them?")
                               .arg(conflict.describe()),
                           tr("Keep theirs"), tr("Write mine"), Dialogs::Icon::Warning);
        return keepTheirs ? ConflictChoice::KeepTheirs : ConflictChoice::WriteMine;
    });

    // The order list with its toolbar, the order commands, and the order editor, hidden until an
    // order opens.
    m_orderList = new OrderList(*m_context, m_toolbar, this);
    // Links the list to the calendar: a refresh ends here, and the calendar is filled if its page
    // is showing. showAvailability() relies on this and does not fill it itself.
    m_orderList->setAfterRefresh([this] { runCalendarFillIfActive(); });
    m_orderGrid = new OrderGridView(*m_context, page(OrdersPage));
    // One command object serves the tiles, the editor, the document buttons and the invoice
    // numbers of the booking import.
    auto *orderCommands = new OrderCommands(*m_context, this);
    new OrderTiles(*orderCommands, *m_errors, m_toolbar);
    auto *orderEditor = new TOrderInfo(*m_context, *orderCommands, this);
    // Orders opened by a command and orders opened from the grid arrive at the same editor.
    connect(orderCommands, &OrderCommands::editorRequested, orderEditor, &TOrderInfo::showEditor);
    connect(m_orderGrid, &OrderGridView::openOrderRequested, orderEditor, &TOrderInfo::showEditor);
    auto *documents = new DocumentButtons(*m_context, *orderCommands, *m_orderGrid, m_toolbar, this);
    orderEditor->setMailing(&documents->mailing());
    FlatButton *print = documents->printButton();
    // The preview is a temporary that is built, run and destroyed inside the guarded call, so each
    // click starts with a new one.
    connect(print, &QPushButton::clicked, this,
            [this, print] { guarded(m_context->errors, print, [this] { InvoicePreview(*m_context, this).run(); }); });

    auto fillPage = [this](Page index, QWidget *content) {
        // With zero margins the content takes the whole page and follows its size.
        auto *layout = new QVBoxLayout(page(index));
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
    };
    auto *calendar = new AvailabilityCalendar(*m_context, page(AvailabilityPage));
    fillPage(AvailabilityPage, calendar);
    setCalendarFill([calendar] { calendar->fill(); });
    m_statistics = new StatisticsPage(*m_context, page(ChartsPage));
    fillPage(ChartsPage, m_statistics);
    m_settings = new SettingsPages(*m_context, page(SettingsPage));
    // The settings tab always opens on its first page.
    connect(m_pages, &QStackedWidget::currentChanged, this, [this](int index) {
        // currentChanged fires only when the index really changes, so pressing SETTINGS while
        // already there keeps the settings page that is open.
        if (index == SettingsPage)
            m_settings->showPage(SettingsPages::PropertyInformation, true);
    });
    // The token store of the Google sign-in is kept in the working folder.
    m_settings->setContactActions(new GoogleContacts(*m_context, QStringLiteral("google.ini"), this));

    // The booking import shows each new order in the editor and goes on after its SAVE action.
    auto *channel = new ChannelManagerActions(
        *m_context, [orderCommands] { return orderCommands->nextInvoiceNumber(); }, this);
    // The import and the editor take turns: the import asks for an order to be shown, and the
    // editor answers with either saveActionEnded or importedElsewhere.
    connect(&channel->import(), &BookingImport::editorRequested, orderEditor, &TOrderInfo::showImported);
    connect(orderEditor, &TOrderInfo::saveActionEnded, &channel->import(), &BookingImport::saveActionEnded);
    connect(orderEditor, &TOrderInfo::importedElsewhere, &channel->import(), &BookingImport::importedElsewhere);
    connect(channel, &ChannelActions::importProgress, this, &TMainForm::showImportProgress);
    m_settings->setChannelActions(channel);
    m_channel = channel;

    // The room calendars: SYNC reads the booking sites' calendars and publishes the rooms' own
    // before the booking import; a saved or removed order publishes the calendars that changed.
    m_feedStore = std::make_unique<RoomFeedStore>(module.db(), m_login.hid, m_services.clock);
    m_calendars = new CalendarSync(*m_feedStore, *m_http, m_services.config.photos, m_login, m_services.clock, this);
    m_sync = new SyncAction(*m_calendars, channel->import(), m_services.dialogs, this);
    m_settings->setRoomCalendars(*m_feedStore, *m_calendars, *m_sync);
    // A single-shot timer with no delay gathers a burst of changes. If three rows are posted
    // before control returns to the event loop, each start(0) restarts the timer and the calendars
    // are published once, after the handlers of the change have finished.
    auto *publish = new QTimer(this);
    publish->setSingleShot(true);
    connect(publish, &QTimer::timeout, this,
            [this] { guarded(*m_errors, m_calendars, [this] { m_calendars->publishAfterSave(); }); });
    const auto stayChanged = [this, publish] {
        // Checked at every change, so no timer is started while the calendars do not publish.
        if (m_calendars->publishes())
            publish->start(0);
    };
    // Saving and removing lead to the same publish, since either can alter the stays in a
    // calendar.
    connect(module.UniQuery1, &Dataset::posted, publish, stayChanged);
    connect(module.UniQuery1, &QAbstractItemModel::rowsRemoved, publish, stayChanged);

    // LOGIN's steps in the window, in the order LOGIN takes them.
    m_loginPanel->attach(*m_context,
                         {[this] { showLoggedInLook(); }, [](Dataset &list) { list.append(); },
                          [this] { Q_EMIT m_events.loggedIn(); },
                          [this] { m_orderList->runCheckIn(DateWindow::CheckIn::Today); }});
}

// SYNC shows that an import runs, and how far it is.
void TMainForm::showImportProgress(const QString &text)
{
    // The caption shows just that an import runs; the progress text itself goes to the tooltip and
    // the accessible description. An empty text marks the end and restores the plain caption while
    // clearing the other two.
    FlatButton *sync = m_navigation[4];
    sync->setText(text.isEmpty() ? tr("SYNC") : tr("SYNC\u2026"));
    sync->setToolTip(text);
    sync->setAccessibleDescription(text);
}

// Precondition: attachDataModule() has run. The assertion checks this in debug builds.
AppContext &TMainForm::context()
{
    Q_ASSERT(m_context);
    return *m_context;
}

void TMainForm::runCalendarFillIfActive()
{
    // A hidden calendar is not refilled on each refresh. It catches up when its page opens,
    // because showAvailability() starts a refresh of its own.
    if (activePage() == AvailabilityPage && m_calendarFill)
        m_calendarFill();
}

int TMainForm::activePage() const
{
    return m_pages->currentIndex();
}

QWidget *TMainForm::page(Page index) const
{
    return m_pages->widget(index);
}

// The look number becomes part of the picture name: look 2 gives site2.svg, minimise2.svg and
// close2.svg. Look 1 is used before login and look 2 after it, so a new icon needs both files.
void TMainForm::setChromeLook(int look)
{
    const char *const names[] = {"site", "minimise", "close"};
    for (int i = 0; i < m_chrome.size(); ++i)
        m_chrome[i]->setPixmap(
            picture(QStringLiteral(":/pictures/%1%2.svg").arg(QLatin1String(names[i])).arg(look), m_chrome[i]->size()));
    // Keeps the current look readable from outside, as a pixmap does not tell which file it came
    // from.
    m_chrome[0]->setProperty("look", look);
}

// Called by the login panel as one of its steps. It switches the stack directly, so it also has to
// mark ORDERS itself; the list is filled by a later step.
void TMainForm::showLoggedInLook()
{
    m_pages->setCurrentIndex(OrdersPage);
    m_toolbar->show();
    m_toolbar->setEnabled(true);
    m_header->hide();
    m_logo->show();
    setChromeLook(2);
    for (FlatButton *b : std::as_const(m_navigation))
        b->show();
    markPageButton(m_navigation[0]);
}

// A button that is not in m_pageButtons, SYNC for instance, would leave all four page buttons
// idle.
void TMainForm::markPageButton(FlatButton *current)
{
    for (FlatButton *b : std::as_const(m_pageButtons))
        b->setIdleColor(b == current ? Colors::darkTeal : Colors::orange);
}

void TMainForm::pageButtonClicked(FlatButton *button, Page index)
{
    markPageButton(button);
    m_pages->setCurrentIndex(index);
}

// "AVAILABILITY CALENDAR": "This Month", whose refresh fills the calendar now that its page shows.
void TMainForm::showAvailability()
{
    // The page is switched before the refresh. The other way round, runCalendarFillIfActive()
    // would still see the old page and skip the fill.
    pageButtonClicked(m_navigation[1], AvailabilityPage);
    if (m_orderList)
        m_orderList->runCheckIn(DateWindow::CheckIn::ThisMonth);
}

// "CHARTS": "This Month", then the "Business" chart. A failed refresh ends it: one fault, one
// message, and no chart drawn over a list that was not read.
void TMainForm::showCharts()
{
    pageButtonClicked(m_navigation[2], ChartsPage);
    // The list and the statistics page are both made by attachDataModule(), so testing the list
    // covers both pointers.
    if (m_orderList && m_orderList->runCheckIn(DateWindow::CheckIn::ThisMonth))
        m_statistics->runChart(Chart::Business);
}

// These three forward to the login panel, which exists from the constructor on. The error capture
// reads the email and password fields through them.
QLineEdit *TMainForm::emailEdit() const
{
    return m_loginPanel->emailEdit();
}

QLineEdit *TMainForm::passwordEdit() const
{
    return m_loginPanel->passwordEdit();
}

QCheckBox *TMainForm::rememberMe() const
{
    return m_loginPanel->rememberMe();
}

void TMainForm::openWebSite()
{
    // The logo, the site icon and the toolbar picture all lead here; with no address configured a
    // click does nothing.
    if (!m_services.config.webSite.isEmpty())
        m_services.desktop.open(m_services.config.webSite);
}

void TMainForm::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter p(this);
    p.setPen(QPen(Colors::orange, 1));
    // A 1-pixel pen draws one pixel beyond the given width and height, hence the - 1: the lines
    // fall on column 1365 and row 767. Children paint after their parent, so one that fills its
    // background hides its stretch of the frame.
    p.drawRect(0, 0, width() - 1, height() - 1);
}
