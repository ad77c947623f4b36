/*
 * Builds the program's datasets over one database connection and sets how each writes back to its
 * table. The constructor opens the connection, then creates every dataset through make(), which
 * files it both by name and in creation order. Hooks that run before a post fill in the property
 * or order from the login state, read at that moment and not when the module is built. The field
 * lists at the top feed both the field definitions and the column lists of the write rules, so a
 * change there reaches both.
 */
#include "data/TDataModule.h"

#include "data/InvoiceNumbering.h"
#include "data/LoginState.h"
#include "platform/Clock.h"

namespace {

// The largest single-precision value; money fields take it as their bound in both directions.
constexpr double kFloatMax = 3.402823466e+38;

// This and the builders below fill a FieldDef in the order name, type, size, required, minimum,
// maximum. Empty braces mean that no bound is given.
FieldDef text(const char *name, int size, bool required = false)
{
    return {QLatin1String(name), FieldType::String, size, required, {}, {}};
}
FieldDef memo(const char *name)
{
    return {QLatin1String(name), FieldType::Memo, 0, false, {}, {}};
}
FieldDef integer(const char *name, bool required = false, std::optional<double> min = {},
                 std::optional<double> max = {})
{
    return {QLatin1String(name), FieldType::Integer, 0, required, min, max};
}
FieldDef money(const char *name, bool required = false)
{
    return {QLatin1String(name), FieldType::Money, 0, required, -kFloatMax, kFloatMax};
}
FieldDef date(const char *name, bool required = false)
{
    return {QLatin1String(name), FieldType::Date, 0, required, {}, {}};
}
FieldDef stamp(const char *name, bool required = false)
{
    return {QLatin1String(name), FieldType::DateTime, 0, required, {}, {}};
}
FieldDef flag(const char *name, bool required = false)
{
    return {QLatin1String(name), FieldType::Boolean, 0, required, {}, {}};
}

// Top of an unsigned 32-bit column; with a minimum of 0 it bounds the ids and the invoice number
// in orderFields().
constexpr double kU32 = 4294967295.0;
constexpr double kI32Min = -2147483648.0, kI32Max = 2147483647.0;

// hotelColumns() takes its names from here, so a field added to this list also enters the write
// rules of uHotel and must exist as a column of the hotel table.
QList<FieldDef> hotelFields()
{
    return {integer("hotel_id", true),
            text("country", 100, true),
            text("city", 100, true),
            text("address", 255, true),
            text("postal_code", 10),
            text("phone", 45),
            text("email", 100),
            text("type", 64, true),
            text("checkin_time", 5),
            text("checkout_time", 5),
            text("languages", 255),
            flag("cash_only"),
            text("currencies", 255),
            text("coordinates", 255),
            stamp("created"),
            stamp("last_login"),
            stamp("deleted"),
            text("title", 255),
            memo("description"),
            memo("company_details"),
            integer("vat"),
            memo("other_info"),
            memo("review_link"),
            integer("promo_discount"),
            integer("direct_discount"),
            memo("direct_link"),
            text("invoice_prefix", 10),
            memo("invoice_text"),
            memo("invoice_footer"),
            text("ch_user_id", 30),
            text("ch_user_pasw", 30),
            text("ch_vendor_id", 30),
            text("ch_vendor_password", 30),
            text("ch_property_id", 30, true),
            text("ch_cc_pasw", 30),
            stamp("ch_lastimport")};
}

// Shared by two datasets on the manager table: UniQuery16 uses it for its fields and columns,
// UniQuery10 only for its column list.
QList<FieldDef> managerFields()
{
    return {
        integer("manager_id"),      integer("hotel_id", true), flag("owner", true),          text("email", 255, true),
        text("password", 40, true), stamp("created", true),    text("created_ip", 64, true), stamp("last_login"),
        text("last_ip", 64),        stamp("deleted")};
}

// Holds no id, although the write rules of UniQuery2 name id as the key of the errors table.
QList<FieldDef> errorFields()
{
    return {integer("hotel_id"), text("ip", 64), text("user", 255), stamp("created"), memo("exception")};
}

QStringList names(const QList<FieldDef> &fields)
{
    QStringList out;
    for (const FieldDef &f : fields)
        out << f.name;
    return out;
}

QStringList columns(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *c : list)
        out << QLatin1String(c);
    return out;
}

}   // namespace

// Serves UniQuery1 three times: as its field definitions and as both column lists of its write
// rules. order_id is not required, unlike hotel_id, which the hook before a post fills in. The
// bounds of nights are those of a signed 16-bit column.
QList<FieldDef> TDataModule::orderFields()
{
    return {integer("order_id", false, 0, kU32),
            integer("user_id", false, 0, kU32),
            integer("invoice", true, 0, kU32),
            integer("hotel_id", true, 0, kU32),
            integer("room_id", true, 0, kU32),
            text("referral", 45),
            text("referral_order_id", 100),
            date("checkin", true),
            date("checkout", true),
            text("name", 255),
            text("address", 255),
            text("email", 255),
            text("phone", 100),
            money("price", true),
            integer("nights", true, -32768, 32767),
            money("total", true),
            money("prepay", true),
            money("balance"),
            text("status", 25, true),
            memo("comment"),
            text("ch", 30),
            text("cc", 16),
            text("cd", 10),
            text("cv", 10),
            text("staff", 20),
            integer("rating", false, kI32Min, kI32Max),
            stamp("created")};
}

QStringList TDataModule::hotelColumns()
{
    return names(hotelFields());
}

TDataModule::TDataModule(const ConnectionSettings &settings, LoginState &login, std::optional<int> operatorHotelId,
                         const Clock &clock, QObject *parent)
    : QObject(parent),
      m_db(std::make_unique<Database>(settings)),
      m_login(login),
      m_operatorHotelId(operatorHotelId),
      m_clock(clock)
{
    setObjectName(QStringLiteral("TDataModule"));
    // The connection is opened before any dataset is made, because the constructor already runs a
    // query on UniQuery5 at its end.
    m_db->open();

    // Overwrites hotel_id with the property logged in when the row is posted, whatever the row
    // held before. The datasets can therefore be set up here, before m_login.hid has its final
    // value.
    auto stampProperty = [this](Dataset &d) { d.setValue(QStringLiteral("hotel_id"), Database::idValue(m_login.hid)); };

    UniQuery1 = make(QStringLiteral("UniQuery1"));
    UniQuery1->setFieldDefs(orderFields());
    UniQuery1->setWriteRules(
        {QStringLiteral("orders"), QStringLiteral("order_id"), names(orderFields()), names(orderFields()), true});
    UniQuery1->setBeforePost(stampProperty);
    // A new order's invoice number is made sure of against the other writers' as it is stored
    // (InvoiceNumbering).
    UniQuery1->setInsertFollowUp(InvoiceNumbering(*m_db).insertFollowUp());

    UniQuery20 = make(QStringLiteral("UniQuery20"));
    // No field definitions are set for this dataset, so the columns it writes are listed by hand,
    // once for both column lists.
    const QStringList roomColumns = columns({"room_id", "hotel_id", "quantity", "price_day", "price_week",
                                             "price_month", "guests", "title", "channel_id", "description"});
    UniQuery20->setWriteRules({QStringLiteral("room"), QStringLiteral("room_id"), roomColumns, roomColumns, true});
    UniQuery20->setBeforePost(stampProperty);

    UniQuery11 = make(QStringLiteral("UniQuery11"));
    const QStringList extraColumns = columns({"additional_service_id", "hotel_id", "title", "price"});
    UniQuery11->setWriteRules({QStringLiteral("additional_service"), QStringLiteral("additional_service_id"),
                               extraColumns, extraColumns, true});
    UniQuery11->setBeforePost(stampProperty);

    uHotel = make(QStringLiteral("uHotel"));
    // Unlike the datasets above, uHotel gets an empty first column list and false as its flag;
    // only the second list names columns.
    uHotel->setFieldDefs(hotelFields());
    // The booking import's closing stamp is written over what another desk's import stored there.
    uHotel->setWriteRules({QStringLiteral("hotel"),
                           QStringLiteral("hotel_id"),
                           {},
                           hotelColumns(),
                           false,
                           {QStringLiteral("ch_lastimport")}});
    uHotel->setBeforePost(stampProperty);

    uSMTP = make(QStringLiteral("uSMTP"));
    // The eight columns written in any case. The optional ninth is added only after an open has
    // shown that the table has it.
    const QStringList smtpColumns =
        columns({"hotel_id", "host", "username", "password", "port", "signature", "approval_text", "invoice_text"});
    uSMTP->setWriteRules({QStringLiteral("hotel_smtp"), QStringLiteral("hotel_id"), smtpColumns, smtpColumns, true});
    // The account's own plain log-in choice is written where the table has it (a shared server
    // whose schema predates it lacks the column), and a new row says no unless told otherwise.
    const QString plainLogin = QStringLiteral("allow_plain_login");
    // Runs after each open and sets the rules afresh, so they follow the table just read: eight
    // columns without allow_plain_login, nine with it. The names are captured by value because the
    // constructor's locals are gone by then.
    connect(uSMTP, &Dataset::opened, this, [this, smtpColumns, plainLogin] {
        const QStringList written =
            uSMTP->fieldIndex(plainLogin) >= 0 ? smtpColumns + QStringList{plainLogin} : smtpColumns;
        uSMTP->setWriteRules({QStringLiteral("hotel_smtp"), QStringLiteral("hotel_id"), written, written, true});
    });
    // This hook calls stampProperty itself, so the property is still filled in. Only a null choice
    // becomes 0; a value already set is kept, and without the column nothing is touched.
    uSMTP->setBeforePost([stampProperty, plainLogin](Dataset &d) {
        stampProperty(d);
        if (d.fieldIndex(plainLogin) >= 0 && d.value(plainLogin).isNull())
            d.setValue(plainLogin, 0);
    });

    UniQuery16 = make(QStringLiteral("UniQuery16"));
    UniQuery16->setFieldDefs(managerFields());
    UniQuery16->setWriteRules({QStringLiteral("manager"), QStringLiteral("manager_id"), names(managerFields()),
                               names(managerFields()), true, columns({"created", "created_ip"})});
    UniQuery16->setBeforePost([this](Dataset &d) {
        // While the operator's own property is logged in, hotel_id stays as the row has it, so a
        // manager row can belong to another property. With operator id 7 and hid "7" it is kept;
        // with hid "8", or with no operator id at all, the row gets the logged-in property. The
        // comparison is between texts.
        const bool operatorProperty = m_operatorHotelId && m_login.hid == QString::number(*m_operatorHotelId);
        if (!operatorProperty)
            d.setValue(QStringLiteral("hotel_id"), Database::idValue(m_login.hid));
        // Both values are set here on each post, over whatever the row held. They are also the
        // columns named in the last list of the write rules above.
        d.setValue(QStringLiteral("created"), m_clock.now());
        d.setValue(QStringLiteral("created_ip"), QStringLiteral("localhost"));
    });

    UniQuery5 = make(QStringLiteral("UniQuery5"));
    UniQuery5->setWriteRules({QStringLiteral("orders_service"), QStringLiteral("id"),
                              columns({"order_id", "service_id", "price", "comment"}),
                              columns({"order_id", "service_id", "price", "comment"}), true});
    // Extras hang on an order, not on a property: m_login.oid must already hold the order's id
    // when an extra is posted.
    UniQuery5->setBeforePost(
        [this](Dataset &d) { d.setValue(QStringLiteral("order_id"), Database::idValue(m_login.oid)); });

    UniQuery2 = make(QStringLiteral("UniQuery2"));
    UniQuery2->setFieldDefs(errorFields());
    UniQuery2->setWriteRules(
        {QStringLiteral("errors"), QStringLiteral("id"), names(errorFields()), names(errorFields()), true});
    UniQuery2->setBeforePost(stampProperty);

    // A second dataset on the manager table, for rows that exist already. It has no hook before a
    // post, so hotel_id, created and created_ip are not refilled when it writes, as UniQuery16
    // would do.
    UniQuery10 = make(QStringLiteral("UniQuery10"));
    UniQuery10->setWriteRules({QStringLiteral("manager"),
                               QStringLiteral("manager_id"),
                               {},
                               names(managerFields()),
                               false,
                               columns({"last_login", "last_ip"})});

    // These datasets get neither write rules nor a hook here. A name must stand in this list and
    // in the lookups below: one missing here would leave its pointer null, and UniQuery4 is used
    // right after its lookup.
    for (const char *name :
         {"UniQuery13", "UniQuery3", "UniQuery4", "Gant", "Bussiness", "rRating", "Referral", "sTotal", "Status",
          "Seasons", "sRating", "rTotal", "Address", "wOcupancy", "mOcupancy", "qTemp1", "qTemp2"})
        make(QLatin1String(name));
    UniQuery13 = dataset(QStringLiteral("UniQuery13"));
    UniQuery3 = dataset(QStringLiteral("UniQuery3"));
    UniQuery4 = dataset(QStringLiteral("UniQuery4"));
    // The only dataset of this group with fixed field definitions; the sizes agree with those of
    // the same fields in orderFields().
    UniQuery4->setFieldDefs({text("name", 255), text("email", 255), text("phone", 100), text("referral", 45),
                             date("checkin"), money("price"), memo("comment")});
    Gant = dataset(QStringLiteral("Gant"));
    Bussiness = dataset(QStringLiteral("Bussiness"));
    rRating = dataset(QStringLiteral("rRating"));
    Referral = dataset(QStringLiteral("Referral"));
    sTotal = dataset(QStringLiteral("sTotal"));
    Status = dataset(QStringLiteral("Status"));
    Seasons = dataset(QStringLiteral("Seasons"));
    sRating = dataset(QStringLiteral("sRating"));
    rTotal = dataset(QStringLiteral("rTotal"));
    Address = dataset(QStringLiteral("Address"));
    wOcupancy = dataset(QStringLiteral("wOcupancy"));
    mOcupancy = dataset(QStringLiteral("mOcupancy"));
    qTemp1 = dataset(QStringLiteral("qTemp1"));
    qTemp2 = dataset(QStringLiteral("qTemp2"));

    // Extras can be added to a new order before any order was opened.
    UniQuery5->openWith(QStringLiteral("select * from orders_service where order_id = 0"));
}

TDataModule::~TDataModule() = default;

// The module becomes the Qt parent and so deletes the dataset. Names must be unique: a second
// dataset of the same name would replace the first in the lookup, while both stayed in m_ordered.
Dataset *TDataModule::make(const QString &name)
{
    auto *d = new Dataset(*m_db, name, this);
    m_byName.insert(name, d);
    m_ordered << d;
    return d;
}

// Reaches the datasets that exist at the time of the call, which includes all those made in the
// constructor. The const view keeps the loop from detaching a shared list.
void TDataModule::setConflictResolver(const Dataset::ConflictResolver &resolver)
{
    for (Dataset *d : std::as_const(m_ordered))
        d->setConflictResolver(resolver);
}

// An unknown name gives a null pointer, so callers with a name that may not exist must test the
// result.
Dataset *TDataModule::dataset(const QString &name) const
{
    return m_byName.value(name);
}
