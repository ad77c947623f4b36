#pragma once

#include "data/Database.h"
#include "data/Dataset.h"

#include <QHash>
#include <QObject>

#include <memory>
#include <optional>

struct LoginState;
class Clock;

// Owns the connection and every named dataset, with their write statements and the values
// stamped into a row before it is posted.
class TDataModule : public QObject
{
    Q_OBJECT
public:
    // Opens the connection (throws VelmorError when it cannot) and the datasets that start open.
    TDataModule(const ConnectionSettings &settings, LoginState &login, std::optional<int> operatorHotelId,
                const Clock &clock, QObject *parent = nullptr);
    ~TDataModule() override;

    Database &db() { return *m_db; }
    Dataset *dataset(const QString &name) const;   // nullptr when there is none of that name
    QList<Dataset *> datasets() const { return m_ordered; }

    // The declared field list of the orders table (also used by the tests and the import).
    static QList<FieldDef> orderFields();
    // Asked by every dataset whose update meets another desk's change (Dataset::setConflictResolver).
    void setConflictResolver(const Dataset::ConflictResolver &resolver);
    static QStringList hotelColumns();

    Dataset *UniQuery1;    // orders of the list
    Dataset *UniQuery20;   // room types
    Dataset *UniQuery11;   // extras
    Dataset *uHotel;       // the property row
    Dataset *uSMTP;        // mail settings
    Dataset *UniQuery16;   // managers
    Dataset *UniQuery5;    // extras of the current order
    Dataset *UniQuery2;    // errors
    Dataset *UniQuery10;   // the manager row matched at login
    Dataset *UniQuery13;   // the order a document is made for
    Dataset *UniQuery3;    // sum of that order's extras
    Dataset *UniQuery4;    // guest contacts
    Dataset *Gant, *Bussiness, *rRating, *Referral, *sTotal, *Status, *Seasons, *sRating, *rTotal, *Address, *wOcupancy,
        *mOcupancy;
    Dataset *qTemp1, *qTemp2;

private:
    Dataset *make(const QString &name);

    std::unique_ptr<Database> m_db;
    LoginState &m_login;
    std::optional<int> m_operatorHotelId;
    const Clock &m_clock;
    QHash<QString, Dataset *> m_byName;
    QList<Dataset *> m_ordered;
};
