/*
 * Gathers the results of one booking import and turns them into its closing text. Each reporting
 * call adds to a counter, a list or the map of unknown rooms; the text is put together only in
 * lines(), in a fixed order and without the sections that have nothing to tell. doneText() and
 * partText() both build on lines() and differ only in the heading.
 */
#include "integrations/ImportSummary.h"

namespace {

// An order id as the message names it: a long one shortened, an empty one said so.
QString named(const QString &orderId)
{
    if (orderId.isEmpty())
        return ImportSummary::tr("(no order id)");
    // Exactly 40 characters stay whole; 41 become the first 37 and three dots, 40 again.
    return orderId.size() > 40 ? orderId.left(37) + QStringLiteral("...") : orderId;
}

// `items` one per line, at most ImportSummary::kListed of them.
void appendListed(QStringList &lines, const QStringList &items)
{
    for (qsizetype i = 0; i < items.size() && i < ImportSummary::kListed; ++i)
        lines << QStringLiteral("  ") + items.at(i);
    // Of 23 items 20 are listed and this line says "and 3 more".
    if (items.size() > ImportSummary::kListed)
        lines << ImportSummary::tr("  and %1 more").arg(items.size() - ImportSummary::kListed);
}

QString bookings(qsizetype n)
{
    return n == 1 ? ImportSummary::tr("1 booking") : ImportSummary::tr("%1 bookings").arg(n);
}

}   // namespace

void ImportSummary::setAside(const QString &orderId, const QString &reason)
{
    m_setAside << tr("%1: %2").arg(named(orderId), reason);
}

void ImportSummary::withoutCard(const QString &orderId, const QString &problem)
{
    m_withoutCard << tr("%1: %2").arg(named(orderId), problem);
}

void ImportSummary::unknownRoom(const QString &roomDesc, const QString &roomType)
{
    // A new key starts at 0, so the first booking makes it 1; later ones for the same description
    // and type raise the count instead of adding a line.
    ++m_unknownRooms[{roomDesc, roomType}];
}

QStringList ImportSummary::lines() const
{
    QStringList out;
    out << tr("Imported %1, already there %2, set aside %3, cancelled at the channel %4.")
               .arg(m_imported)
               .arg(m_alreadyThere)
               .arg(m_setAside.size())
               .arg(m_cancelled.size());
    if (!m_setAside.isEmpty()) {
        out << tr("Set aside, not imported (the next import passes them by unless the channel manager changes them):");
        appendListed(out, m_setAside);
    }
    if (!m_withoutCard.isEmpty()) {
        out << tr("Imported without card details, the card request failed:");
        appendListed(out, m_withoutCard);
    }
    if (!m_unknownRooms.isEmpty()) {
        QStringList rooms;
        for (auto it = m_unknownRooms.cbegin(); it != m_unknownRooms.cend(); ++it)
            rooms << tr("Unknown room: %1 ID : %2 (%3)").arg(it.key().first, it.key().second, bookings(it.value()));
        out << tr("Orders made without a room, to be given one in the order editor:");
        appendListed(out, rooms);
    }
    // These lines are complete as the caller gave them, so they get no heading and no limit of
    // kListed.
    out << m_cancelled;
    if (m_passedBy > 0)
        out << tr("%1 set aside before and unchanged since passed by again.").arg(bookings(m_passedBy));
    if (m_waiting > 0)
        out << (m_waiting == 1 ? tr("1 booking waits for the next SYNC.")
                               : tr("%1 bookings wait for the next SYNC.").arg(m_waiting));
    return out;
}

QString ImportSummary::doneText() const
{
    return tr("Channel synchronization done") + QStringLiteral("\n\n") + lines().join(QLatin1Char('\n'));
}

QString ImportSummary::partText() const
{
    return lines().join(QLatin1Char('\n'));
}
