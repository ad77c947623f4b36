#pragma once

#include <QByteArray>
#include <QString>

class Database;
class Dataset;

namespace Contacts {

// The contact list of a property (`UniQuery4`): one row for each e-mail and phone pair of its
// orders that have a phone and a name, with the pair's latest check-in, sorted by name.
QString listStatement(const Database &db, const QString &hid);

// What one row of the list becomes at Google.
struct Contact
{
    QString familyName;
    QString company;   // check-in, referral, price and comment as the desktop shows them
    QString phone;
    QString email;
};

Contact contactOf(const Dataset &list, int row);

// The People API body of a new contact: the marker first name, the last name, the company, one
// phone and one e-mail, nothing else.
QByteArray createContactBody(const Contact &contact);

}   // namespace Contacts
