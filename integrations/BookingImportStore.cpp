/*
 * Looks up and records what one property's booking import has to know about the bookings of an
 * answer. The look-ups drop empty and repeated keys, send one statement and map its rows back to
 * the keys asked for. `setAside` also sets two flags that `rememberSetAside` reads, so it has to
 * run first if old entries are to be forgotten when nothing new was set aside. With a null
 * property id no method sends a statement.
 */
#include "integrations/BookingImportStore.h"

#include "data/Database.h"
#include "platform/VelmorError.h"

BookingImportStore::BookingImportStore(Database &db, const QVariant &hotelId) : m_db(db), m_hotelId(hotelId) { }

QList<BookingImportStore::StoredOrder> BookingImportStore::storedOrders(const QStringList &orderIds)
{
    QVariantList values{m_hotelId};
    // The set does two jobs: it drops repeated ids, so that the marks match the values one for
    // one, and it later decides which rows match exactly. For the ids A1, "" and A1 the values are
    // the property id and A1, with a single mark in the list.
    QSet<QString> wanted;
    for (const QString &id : orderIds)
        if (!id.isEmpty() && !wanted.contains(id)) {
            wanted.insert(id);
            values << id;
        }
    if (wanted.isEmpty() || m_hotelId.isNull())
        return {};
    // The column's collation ignores letter case and trailing blanks: the index finds the
    // candidates, and only an exact id counts.
    QStringList marks(wanted.size(), QStringLiteral("?"));
    const ResultSet rows =
        m_db.query(m_db.format(QStringLiteral("SELECT referral_order_id, invoice, name, checkin, status FROM orders "
                                              "WHERE hotel_id = ? AND referral_order_id IN (%1) ORDER BY order_id")
                                   .arg(marks.join(QLatin1String(", "))),
                               values));
    QList<StoredOrder> out;
    for (int r = 0; r < rows.size(); ++r) {
        const QString id = rows.value(r, QStringLiteral("referral_order_id")).toString();
        if (!wanted.contains(id))
            continue;
        // Each matching row is kept, so an id held by two orders comes back twice, in the order of
        // `order_id`.
        out.append({id, rows.value(r, QStringLiteral("invoice")).toString(),
                    rows.value(r, QStringLiteral("name")).toString(), rows.value(r, QStringLiteral("checkin")).toDate(),
                    rows.value(r, QStringLiteral("status")).toString()});
    }
    return out;
}

QHash<QString, QVariant> BookingImportStore::rooms(const QStringList &roomTypes)
{
    QHash<QString, QVariant> out;
    QStringList types;
    for (const QString &type : roomTypes)
        if (!out.contains(type)) {
            // The null entry marks the type as met and stays as the answer when no room matches,
            // so each type asked for has an entry in the result.
            out.insert(type, QVariant());
            if (!type.isEmpty())
                types << type;
        }
    if (types.isEmpty() || m_hotelId.isNull())
        return out;
    // One row per room type, in the order asked: its position and the first matching room.
    QStringList parts;
    // SQL promises no row order for a UNION ALL, so each part carries its index as `k`, which
    // leads the row back to its type.
    for (int i = 0; i < types.size(); ++i)
        parts << m_db.format(QStringLiteral("SELECT ? AS k, (SELECT room_id FROM room WHERE hotel_id = ? AND "
                                            "channel_id LIKE ? ORDER BY room_id LIMIT 1) AS room_id"),
                             {i, m_hotelId, Database::containsPattern(types.at(i))});
    const ResultSet rows = m_db.query(parts.join(QLatin1String(" UNION ALL ")));
    for (int r = 0; r < rows.size(); ++r) {
        const int i = rows.value(r, QStringLiteral("k")).toInt();
        if (i >= 0 && i < types.size())
            out.insert(types.at(i), rows.value(r, QStringLiteral("room_id")));
    }
    return out;
}

QSet<QByteArray> BookingImportStore::setAside()
{
    QSet<QByteArray> out;
    if (m_hotelId.isNull())
        return out;
    try {
        const ResultSet rows = m_db.query(
            m_db.format(QStringLiteral("SELECT fingerprint FROM channel_set_aside WHERE hotel_id = ?"), {m_hotelId}));
        for (const QVariantList &row : rows.rows)
            out.insert(row.value(0).toString().toLatin1());
        // Lets `rememberSetAside` skip its statements when there is nothing to add and nothing was
        // stored.
        m_remembers = !out.isEmpty();
    } catch (const VelmorError &) {
        // An older schema without the table: the import goes on without remembering.
        m_memory = false;
    }
    return out;
}

void BookingImportStore::rememberSetAside(const QList<SetAside> &bookings, const QDateTime &met,
                                          const QDateTime &forgetBefore)
{
    // Nothing to remember and, as far as this import read, nothing to forget: no statement.
    if (!m_memory || m_hotelId.isNull() || (bookings.isEmpty() && !m_remembers))
        return;
    // Adding comes before forgetting: a booking met again gets the new time first, so the DELETE
    // below does not remove it for its old one.
    if (!bookings.isEmpty()) {
        QStringList rows;
        for (const SetAside &b : bookings)
            rows << m_db.format(
                QStringLiteral("(?, ?, ?, ?, ?)"),
                {m_hotelId, QString::fromLatin1(b.fingerprint), b.orderId.left(100), b.reason.left(255), met});
        // The rows go in through a single `arg`, which does not scan the inserted text again, so a
        // "%1" within a reason stays as it is. An entry that already exists keeps its `order_id`.
        m_db.execute(QStringLiteral("INSERT INTO channel_set_aside (hotel_id, fingerprint, order_id, reason, met) "
                                    "VALUES %1 ON DUPLICATE KEY UPDATE met = VALUES(met), reason = VALUES(reason)")
                         .arg(rows.join(QLatin1String(", "))));
    }
    if (forgetBefore.isValid())
        m_db.execute(m_db.format(QStringLiteral("DELETE FROM channel_set_aside WHERE hotel_id = ? AND met < ?"),
                                 {m_hotelId, forgetBefore}));
}
