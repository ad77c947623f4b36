#pragma once

#include <QCoreApplication>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

// What one booking import did, for its closing message: how many bookings became orders, were
// there already or were set aside (and why), which orders the channel manager cancelled, which
// bookings came without a room of the property or without card details, and how many wait for
// the next import.
class ImportSummary
{
    Q_DECLARE_TR_FUNCTIONS(ImportSummary)

public:
    // The longest list of bookings the message names one by one.
    static constexpr int kListed = 20;

    void imported() { ++m_imported; }
    void alreadyThere() { ++m_alreadyThere; }
    void setAside(const QString &orderId, const QString &reason);
    // A booking set aside before and unchanged since: passed by without a line of its own.
    void passedBy() { ++m_passedBy; }
    void cancelledAtTheChannel(const QString &line) { m_cancelled << line; }
    void withoutCard(const QString &orderId, const QString &problem);
    void unknownRoom(const QString &roomDesc, const QString &roomType);
    void setWaiting(qsizetype bookings) { m_waiting = bookings; }

    int importedCount() const { return m_imported; }
    int alreadyThereCount() const { return m_alreadyThere; }
    int setAsideCount() const { return int(m_setAside.size()); }

    // The closing message of an import that went through; its first line is "Channel
    // synchronization done".
    QString doneText() const;
    // What was done before the import was cancelled or stopped.
    QString partText() const;

private:
    QStringList lines() const;

    int m_imported = 0;
    int m_alreadyThere = 0;
    int m_passedBy = 0;
    qsizetype m_waiting = 0;
    QStringList m_setAside;
    QStringList m_cancelled;
    QStringList m_withoutCard;
    QMap<QPair<QString, QString>, int> m_unknownRooms;   // (description, type) -> bookings
};
