/*
 * Implements a date entry with a drop-down calendar, a combo box that announces when its list has
 * closed, and a proxy that swaps column headings. The date entry keeps no date of its own: loaded,
 * typed and picked days all end up as text in the line edit, and the date is parsed from it on
 * demand. Typing and picking are announced by different signals, and loading by none, so a
 * listener can tell a user's change from a refresh.
 */
#include "orders/TOrderInfoBoxes.h"

#include <QCalendarWidget>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

DateBox::DateBox(QWidget *parent)
    : QWidget(parent),
      m_edit(new QLineEdit(this)),
      m_button(new QToolButton(this)),
      m_popup(new QFrame(this, Qt::Popup)),
      m_calendar(new QCalendarWidget(m_popup))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_edit, 1);
    row->addWidget(m_button);
    m_button->setArrowType(Qt::DownArrow);
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setAccessibleName(tr("Open the calendar"));
    setFocusProxy(m_edit);
    m_edit->setPlaceholderText(QString());

    m_popup->setFrameShape(QFrame::Box);
    auto *popupLayout = new QVBoxLayout(m_popup);
    popupLayout->setContentsMargins(1, 1, 1, 1);
    popupLayout->addWidget(m_calendar);
    m_calendar->setGridVisible(true);
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    // A popup also closes by itself on a click outside it, so its events are watched instead of
    // relying on closeCalendar() being called.
    m_popup->installEventFilter(this);

    connect(m_button, &QToolButton::clicked, this, &DateBox::openCalendar);
    connect(m_calendar, &QCalendarWidget::clicked, this, &DateBox::pick);
    connect(m_calendar, &QCalendarWidget::activated, this, &DateBox::pick);
    connect(m_edit, &QLineEdit::textEdited, this, &DateBox::textEdited);
    connect(m_edit, &QLineEdit::editingFinished, this, &DateBox::editingFinished);
}

QString DateBox::text() const
{
    return m_edit->text();
}

void DateBox::setText(const QString &text)
{
    m_edit->setText(text);
}

QDate DateBox::date() const
{
    // Empty text, or an impossible day such as "2024-02-30", gives an invalid date.
    return QDate::fromString(m_edit->text().trimmed(), QStringLiteral("yyyy-MM-dd"));
}

bool DateBox::isCalendarOpen() const
{
    return m_popup->isVisible();
}

void DateBox::openCalendar()
{
    const QDate shown = date();
    m_calendar->setSelectedDate(shown.isValid() ? shown : QDate::currentDate());
    // The size must be settled before the height and width are used for placing.
    m_popup->adjustSize();
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen *s = screen()) {
        const QRect room = s->availableGeometry();
        // Without room below, the popup goes above the box. With the box from y 876 to 900, a
        // popup 200 high and a screen bottom of 1039, 1100 is too low, so it starts at 676.
        if (at.y() + m_popup->height() > room.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - m_popup->height());
        // The inner qMax keeps the upper bound from falling below the lower one when the popup is
        // wider than the screen; it then starts at the left edge.
        at.setX(qBound(room.left(), at.x(), qMax(room.left(), room.right() - m_popup->width())));
    }
    m_popup->move(at);
    m_popup->show();
    m_calendar->setFocus(Qt::PopupFocusReason);
}

void DateBox::closeCalendar()
{
    m_popup->hide();
}

void DateBox::pick(const QDate &day)
{
    m_edit->setText(day.toString(QStringLiteral("yyyy-MM-dd")));
    // setText() does not raise textEdited, so this signal is what reports the new day. It precedes
    // the closing, so calendarClosed() arrives after it.
    Q_EMIT picked();
    closeCalendar();
}

bool DateBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_popup) {
        if (event->type() == QEvent::Hide)
            Q_EMIT calendarClosed();
        else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            closeCalendar();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ListBox::showPopup()
{
    m_open = true;
    QComboBox::showPopup();
}

void ListBox::hidePopup()
{
    QComboBox::hidePopup();
    // hidePopup() can be called with no list open; the flag gives one closedUp() per opening.
    if (!m_open)
        return;
    m_open = false;
    // A click on a row closes the list before the row is taken; tell once it has been.
    QMetaObject::invokeMethod(this, &ListBox::closedUp, Qt::QueuedConnection);
}

QVariant HeadingProxy::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        const QString name =
            sourceModel() ? sourceModel()->headerData(section, orientation, role).toString() : QString();
        const auto it = m_headings.constFind(name);
        if (it != m_headings.constEnd())
            return *it;
    }
    return QIdentityProxyModel::headerData(section, orientation, role);
}
