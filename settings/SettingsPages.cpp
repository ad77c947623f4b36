/*
 * Builds every page of the Settings tab once, in the constructor, and afterwards only switches
 * between them. The page list, the stack and the side-button list share one index, the Page value,
 * so a click or a lookup needs nothing but that number. A click runs through sideButtonClicked to
 * showPage, which marks the button, turns the stack and calls the page's load inside guarded. The
 * login gates are applied at the end of construction and again on every loggedIn signal, since
 * they act on buttons that must exist by then.
 */
#include "settings/SettingsPages.h"

#include "data/AppContext.h"
#include "data/LoginState.h"
#include "data/SessionEvents.h"
#include "data/TDataModule.h"
#include "platform/ErrorSink.h"
#include "platform/Fonts.h"
#include "settings/ChannelManagerPage.h"
#include "settings/GoogleContactsPage.h"
#include "settings/GridPage.h"
#include "settings/InvoicePage.h"
#include "settings/PhotosPage.h"
#include "settings/PropertyPage.h"
#include "settings/RoomsPage.h"
#include "settings/SettingsStatements.h"
#include "settings/SmtpPage.h"
#include "ui/FlatButton.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

SettingsPages::SettingsPages(AppContext &ctx, QWidget *tabPage) : QWidget(tabPage), m_ctx(ctx)
{
    setObjectName(QStringLiteral("SettingsPages"));
    // This widget puts itself into a new layout on tabPage, so tabPage must come without a layout
    // of its own; Qt refuses a second one.
    auto *fill = new QVBoxLayout(tabPage);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(this);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 10, 0, 6);
    layout->setSpacing(6);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    layout->addLayout(column);
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("SettingsPageControl"));
    layout->addWidget(m_stack, 1);

    using SaveFailure = SettingsPageBase::SaveFailure;
    // The order must follow the Page enum exactly: the accessors cast by position, and the stack
    // is filled from this list. The queries are dereferenced here, so the data module must have
    // created them before this constructor runs.
    m_pages = {
        new PropertyPage(ctx, m_stack),
        new RoomsPage(ctx, m_stack),
        new PhotosPage(ctx, m_stack),
        new GridPage(ctx, tr("Additional services"), *ctx.data.UniQuery11,
                     {{QStringLiteral("title")}, {QStringLiteral("price")}}, SaveFailure::Report, {}, m_stack),
        new SettingsPageBase(ctx, tr("Facilities"), nullptr, m_stack),
        new SmtpPage(ctx, m_stack),
        new GridPage(ctx, tr("Managers"), *ctx.data.UniQuery16,
                     {{QStringLiteral("hotel_id")},
                      {QStringLiteral("manager_id"), {}, true},
                      {QStringLiteral("email")},
                      {QStringLiteral("password"), {}, false, GridColumn::Masked},
                      {QStringLiteral("owner"), {}, false, GridColumn::YesNo},
                      {QStringLiteral("last_ip"), {}, true},
                      {QStringLiteral("last_login"), {}, true}},
                     SaveFailure::Ignore, {}, m_stack),
        new GridPage(ctx, tr("Errors"), *ctx.data.UniQuery2,
                     {{QStringLiteral("hotel_id")},
                      {QStringLiteral("ip")},
                      {QStringLiteral("user")},
                      {QStringLiteral("created")},
                      {QStringLiteral("exception")}},
                     SaveFailure::Ignore, {}, m_stack),
        new GoogleContactsPage(ctx, m_stack),
        new ChannelManagerPage(ctx, m_stack),
        new InvoicePage(ctx, m_stack),
    };
    m_pages[Facilities]->setObjectName(QStringLiteral("FacilitiesPage"));
    // The position in this table is the Page value, 0 to 7. A nullptr leaves the page's name
    // alone, as at index 4, which was named just above. A longer table needs the loop's bound of 8
    // raised with it.
    const char *const pageNames[] = {nullptr, "RoomsPage", nullptr,        "ServicesPage",
                                     nullptr, nullptr,     "ManagersPage", "ErrorsPage"};
    for (int i = 0; i < 8; ++i)
        if (pageNames[i])
            m_pages[i]->setObjectName(QLatin1String(pageNames[i]));
    // The stack numbers its widgets in the order they are added, which makes currentIndex equal to
    // the Page value. as_const keeps the loop from detaching the list.
    for (SettingsPageBase *p : std::as_const(m_pages))
        m_stack->addWidget(p);

    // Side buttons, top to bottom.
    const struct
    {
        // Each entry carries its page because the order on screen differs from the enum: Invoice
        // is page 10 but the fifth button from the top.
        Page page;
        const char *caption;
    } side[] = {{PropertyInformation, QT_TR_NOOP("Property information")},
                {RoomsAndPrices, QT_TR_NOOP("Rooms and prices")},
                {Photos, QT_TR_NOOP("Property photos")},
                {AdditionalServices, QT_TR_NOOP("Additional services")},
                {Invoice, QT_TR_NOOP("Approval / Invoice")},
                {Facilities, QT_TR_NOOP("Facilities")},
                {Smtp, QT_TR_NOOP("SMTP settings")},
                {Managers, QT_TR_NOOP("Managers")},
                {GoogleContacts, QT_TR_NOOP("Google Contacts")},
                {ChannelManager, QT_TR_NOOP("Channel manager")},
                {Errors, QT_TR_NOOP("Errors")}};
    // Starts as null pointers and is filled by page, not by screen position. Every page needs an
    // entry in the table above, because markSideButton and applyLoginGates use the buttons without
    // a null check.
    m_sideButtons.resize(PageCount);
    for (const auto &s : side) {
        auto *b = new FlatButton(tr(s.caption), this);
        b->setObjectName(QStringLiteral("SideButton%1").arg(int(s.page)));
        b->setFixedSize(200, 38);
        b->setFont(openSans(14, true));
        column->addWidget(b);
        m_sideButtons[s.page] = b;
        // A copy for the lambda: the table is local to the constructor, and a reference into it
        // would dangle at the first click.
        const Page page = s.page;
        connect(b, &FlatButton::clicked, this, [this, page] { sideButtonClicked(page); });
    }
    column->addStretch(1);

    connect(&ctx.events, &SessionEvents::loggedIn, this, &SettingsPages::applyLoginGates);
    // Covers a login that happened before this widget was built. It needs both lists complete, so
    // it comes after the loops.
    applyLoginGates();
    // Only colours the button. The stack already shows index 0, its first widget, and nothing is
    // loaded until showPage runs.
    markSideButton(PropertyInformation);
}

SettingsPageBase *SettingsPages::page(Page index) const
{
    return m_pages.at(index);
}

int SettingsPages::currentPage() const
{
    return m_stack->currentIndex();
}

// The typed accessors cast without a check. They hold only while the constructor keeps each class
// at its Page index.
PhotosPage *SettingsPages::photos() const
{
    return static_cast<PhotosPage *>(m_pages.at(Photos));
}

ChannelManagerPage *SettingsPages::channelManager() const
{
    return static_cast<ChannelManagerPage *>(m_pages.at(ChannelManager));
}

GoogleContactsPage *SettingsPages::googleContacts() const
{
    return static_cast<GoogleContactsPage *>(m_pages.at(GoogleContacts));
}

GridPage *SettingsPages::managers() const
{
    return static_cast<GridPage *>(m_pages.at(Managers));
}

GridPage *SettingsPages::errors() const
{
    return static_cast<GridPage *>(m_pages.at(Errors));
}

void SettingsPages::setChannelActions(ChannelActions *actions)
{
    channelManager()->setActions(actions);
}

RoomsPage *SettingsPages::rooms() const
{
    return static_cast<RoomsPage *>(m_pages.at(RoomsAndPrices));
}

void SettingsPages::setRoomCalendars(RoomFeedStore &store, CalendarSync &calendars, SyncAction &sync)
{
    rooms()->setCalendars(store, calendars, sync);
}

void SettingsPages::setContactActions(ContactActions *actions)
{
    googleContacts()->setActions(actions);
}

void SettingsPages::showPage(Page index, bool reload)
{
    // Comes before the early return, so the colours are right even when the page stays. With
    // Photos showing, showPage(Photos) does no more than this; with reload true it also loads
    // again.
    markSideButton(index);
    if (m_stack->currentIndex() == index && !reload)
        return;
    // The page turns before it loads, so it stays in view whatever load does.
    m_stack->setCurrentIndex(index);
    SettingsPageBase *shown = m_pages.at(index);
    guarded(m_ctx.errors, shown, [shown] { shown->load(); });
}

// A click on the page already showing does not load it again, because showPage gets no reload. The
// work done here for Errors and Photos still happens on each click.
void SettingsPages::sideButtonClicked(Page index)
{
    FlatButton *button = m_sideButtons.at(index);
    // The error rows are read before the page turns. If that does not succeed, the old page and
    // its marked button stay as they were.
    if (index == Errors) {
        const bool loaded =
            guarded(m_ctx.errors, button, [this] { m_ctx.data.UniQuery2->openWith(SettingsStatements::errors()); });
        if (!loaded)
            return;
    }
    showPage(index);
    // Runs after showPage, so the photo page is already current when its pictures load.
    if (index == Photos)
        photos()->loadPictures();
}

// Sets the colour of every button, not just the old and the new one, so exactly one is teal
// whatever was marked before.
void SettingsPages::markSideButton(Page index)
{
    for (int i = 0; i < m_sideButtons.size(); ++i)
        m_sideButtons[i]->setIdleColor(i == index ? Colors::darkTeal : Colors::orange);
}

// Each gate is set in both directions, so a later login to another property brings back what an
// earlier one hid or disabled. Only buttons change; the pages keep their places in the stack.
void SettingsPages::applyLoginGates()
{
    const bool operatorProperty = m_ctx.login.operatorProperty;
    m_sideButtons[ChannelManager]->setVisible(operatorProperty);
    m_sideButtons[Errors]->setVisible(operatorProperty);
    const bool demo = m_ctx.login.demoProperty;
    managers()->removeButton()->setEnabled(!demo);
    for (FlatButton *upload : photos()->uploadButtons())
        upload->setEnabled(!demo);
}
