/*
 * Plays a fixed script of hotel order work against a database and turns the result into text that
 * can be compared. prepare() fills the tables, the constructor opens the lookup datasets, and each
 * round() adds, edits and sometimes removes orders through the same commands and editor
 * controller, with every choice derived from the round number. reference() does this on a database
 * of its own and returns the messages and the picture; difference() then lists where another
 * picture departs from it. Since equal round numbers ask for equal work, a difference points to
 * what happened during the run.
 */
#include "OrderWork.h"

#include "data/AppContext.h"
#include "data/Database.h"
#include "data/Dataset.h"
#include "data/LoginState.h"
#include "data/TDataModule.h"
#include "orders/OrderCommands.h"
#include "orders/OrderEditorController.h"
#include "platform/ErrorSink.h"
#include "tests/support/Fixtures.h"
#include "tests/support/ScriptedApp.h"
#include "tests/support/TestDatabase.h"

#include <algorithm>

namespace {

// Null is tested first, so that it reads differently from an empty string. Ten significant digits
// hide binary rounding: a sum of 0.1 and 0.2 prints as 0.3.
QString cell(const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float)
        return QString::number(v.toDouble(), 'g', 10);
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().toString(Qt::ISODate);
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().toString(Qt::ISODate);
    return v.toString();
}

}   // namespace

void OrderWork::prepare(Database &admin)
{
    Fixtures::addHotel(admin, {});
    Fixtures::addRoom(admin, {.title = QStringLiteral("Double"), .priceDay = 45.5});
    Fixtures::addRoom(admin, {.title = QStringLiteral("Single"), .priceDay = 30});
    admin.execute(
        QStringLiteral("insert into additional_service (hotel_id, title, price) values (42, 'Breakfast', 7.5), "
                       "(42, 'Parking', 12)"));
}

OrderWork::OrderWork(ScriptedApp &app) : m_app(app)
{
    AppContext &ctx = app.ctx();
    LoginState &login = ctx.login;
    login.hid = QString::number(kHotel);
    login.external_ip = QStringLiteral("127.0.0.1");
    login.loggedIn = true;
    TDataModule &data = *app.data;
    // round() picks rooms and services by row number, so these two lists need a fixed order.
    data.UniQuery20->openWith(QStringLiteral("select * from room where hotel_id = 42 order by room_id"));
    data.UniQuery11->openWith(QStringLiteral("select * from additional_service where hotel_id = 42 order by 1"));
    data.uHotel->openWith(QStringLiteral("select * from hotel where hotel_id = 42"));
    data.uSMTP->openWith(QStringLiteral("select * from hotel_smtp where hotel_id = 42"));
    m_commands = std::make_unique<OrderCommands>(ctx);
    // The editor is handed *m_commands, so the commands must be built first.
    m_editor = std::make_unique<OrderEditorController>(data, login, ctx.dialogs, *m_commands);
}

OrderWork::~OrderWork() = default;

// As the window's guard does it: an error goes to the application-wide handler (a row of
// `errors` and a message) and the work goes on.
void OrderWork::act(const char *what, const std::function<void()> &action)
{
    Q_UNUSED(what);
    guarded(m_app.ctx().errors, m_commands.get(), action);
}

void OrderWork::openList()
{
    m_app.data->UniQuery1->openWith(
        QStringLiteral("SELECT * FROM orders WHERE hotel_id = 42 order by checkin, order_id"));
}

// Finds the order by guest name, which is unique per round. False means that the order is not in
// the list, or that the list did not move to its row; callers then skip their step rather than
// change another guest's order.
bool OrderWork::moveTo(const QString &guest)
{
    Dataset &list = *m_app.data->UniQuery1;
    const int row = list.findRow(QStringLiteral("name"), guest);
    if (row < 0)
        return false;
    list.setCurrentRow(row);
    return list.currentRow() == row;
}

// Each step runs in its own act(), so an error in one does not keep the later ones from running.
// Round 4, for example, adds Guest 4 in the second room from day 12 to day 14, gives the order two
// extras and removes the first, edits Guest 3, saves the settings and reports one error. Round 3
// also removes Guest 1.
void OrderWork::round(int n)
{
    TDataModule &data = *m_app.data;
    Dataset &list = *data.UniQuery1;
    LoginState &login = m_app.ctx().login;
    const QString guest = QStringLiteral("Guest %1").arg(n);
    const QVariant doubleRoom = data.UniQuery20->value(0, QStringLiteral("room_id"));
    const QVariant singleRoom = data.UniQuery20->value(1, QStringLiteral("room_id"));

    act("list", [this] { openList(); });

    // ADD, the stay and the room in the editor, SAVE.
    act("add", [&] {
        m_commands->add();
        list.setValue(QStringLiteral("name"), guest);
        // Stays last two nights and start three days apart, so no two rounds overlap: Guest 1 has
        // days 3 to 5, Guest 2 days 6 to 8.
        list.setValue(QStringLiteral("checkin"), m_firstDay.addDays(3 * n));
        list.setValue(QStringLiteral("checkout"), m_firstDay.addDays(3 * n + 2));
        list.setValue(QStringLiteral("room_id"), n % 2 ? doubleRoom : singleRoom);
        m_editor->roomChosen();
        m_editor->save();
    });

    // Extras: the order's list shown, one or two extras added and priced.
    act("extras", [&] {
        if (!moveTo(guest))
            return;
        // The extras query below is built from this id, so it must be set first.
        login.oid = list.text(QStringLiteral("order_id"));
        data.UniQuery5->openWith(QStringLiteral("select * from orders_service where order_id = ") + login.oid);
        for (int e = 0; e < (n % 2 ? 1 : 2); ++e) {
            m_editor->addService();
            data.UniQuery5->setValue(QStringLiteral("service_id"),
                                     data.UniQuery11->value(e, QStringLiteral("additional_service_id")));
            m_editor->serviceChosen();
            data.UniQuery5->setValue(QStringLiteral("comment"), QStringLiteral("extra %1.%2").arg(n).arg(e));
            m_editor->saveService();
        }
        // Only even rounds add two extras, and every second one of them comes here. The count
        // check leaves the order at least one extra.
        if (n % 4 == 0 && data.UniQuery5->recordCount() > 1) {
            data.UniQuery5->setCurrentRow(0);
            m_editor->removeService();
        }
    });

    // An edit of the order before, saved by the editor's SAVE.
    act("edit", [&] {
        // Round 1 looks for Guest 0, finds nobody and changes nothing.
        if (!moveTo(QStringLiteral("Guest %1").arg(n - 1)))
            return;
        list.setValue(QStringLiteral("prepay"), n);
        list.setValue(QStringLiteral("comment"), QStringLiteral("paid in round %1").arg(n));
        list.setValue(QStringLiteral("status"), QStringLiteral("Approved"));
        m_editor->save();
    });

    // REMOVE of an older order.
    if (n % 3 == 0)
        act("remove", [&] {
            // The order removed was edited one round earlier: round 6 takes out Guest 4, which
            // round 5 had edited.
            if (moveTo(QStringLiteral("Guest %1").arg(n - 2)))
                m_commands->remove();
        });

    // The settings pages' Save.
    act("settings", [&] {
        data.uHotel->setValue(QStringLiteral("title"), QStringLiteral("Hotel after round %1").arg(n));
        data.uHotel->post();
        data.UniQuery20->setCurrentRow(0);
        data.UniQuery20->setValue(QStringLiteral("price_week"), 300 + n);
        data.UniQuery20->post();
        // Rounds 1, 5, 9 and so on add a service, so the price list grows during the run.
        if (n % 4 == 1) {
            data.UniQuery11->append();
            data.UniQuery11->setValue(QStringLiteral("title"), QStringLiteral("Extra of round %1").arg(n));
            data.UniQuery11->setValue(QStringLiteral("price"), n);
            data.UniQuery11->post();
        }
        // The mail settings may have no row yet; later rounds then change the signature in the row
        // added here.
        if (data.uSMTP->isEmpty())
            data.uSMTP->append();
        data.uSMTP->setValue(QStringLiteral("signature"), QStringLiteral("Signed in round %1").arg(n));
        data.uSMTP->post();
    });

    // An error that reaches the application-wide handler.
    if (n % 2 == 0)
        m_app.ctx().errors.report(QStringLiteral("OrderWork"), QStringLiteral("Failure of round %1").arg(n));
}

OrderWork::Reference OrderWork::reference(int rounds, const QDateTime &now)
{
    TestDatabase database;
    prepare(database.admin());
    Reference out;
    {
        // The inner scope closes the application before the picture is taken, so the messages are
        // copied out while it still exists.
        ScriptedApp app(database.settings(), now, {});
        OrderWork work(app);
        for (int n = 1; n <= rounds; ++n)
            work.round(n);
        out.messages = app.dialogs.messages;
    }
    out.picture = picture(database.admin());
    return out;
}

// Writes the tables as one text line per row, led by a label for the kind of row. Rooms, services
// and orders appear by title or name rather than by their generated ids, so two databases that
// numbered their rows differently can still give equal pictures. The left joins keep an extra
// whose order is gone, with NULL for the guest.
QStringList OrderWork::picture(Database &db)
{
    const QStringList queries = {
        QStringLiteral("select 'order', o.invoice, o.name, r.title, o.checkin, o.checkout, o.price, o.nights, o.total, "
                       "o.prepay, o.status, o.comment from orders o left join room r on r.room_id = o.room_id "
                       "where o.hotel_id = 42"),
        QStringLiteral("select 'extra of order', o.name, s.title, x.price, x.comment from orders_service x "
                       "left join orders o on o.order_id = x.order_id "
                       "left join additional_service s on s.additional_service_id = x.service_id"),
        QStringLiteral("select 'room', title, quantity, price_day, price_week from room where hotel_id = 42"),
        QStringLiteral("select 'extra', title, price from additional_service where hotel_id = 42"),
        QStringLiteral("select 'property', title from hotel where hotel_id = 42"),
        QStringLiteral("select 'mail settings', hotel_id, signature from hotel_smtp"),
        QStringLiteral("select 'error', hotel_id, ip, user, created, exception from errors"),
    };
    QStringList lines;
    for (const QString &sql : queries) {
        const ResultSet rs = db.query(sql);
        for (const QVariantList &row : rs.rows) {
            QStringList cells;
            for (const QVariant &v : row)
                cells << cell(v);
            lines << cells.join(QLatin1String(" | "));
        }
    }
    // Sorting makes the result independent of the order in which the server returns rows.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Compares the lists as bags of lines, where order is ignored but repeats count, because
// removeOne() uses up one copy per match. Expected A, A, B against actual A, C gives "+ C", "- A",
// "- B". An empty result means that both hold the same lines.
QStringList OrderWork::difference(const QStringList &expected, const QStringList &actual)
{
    QStringList out;
    QStringList missing = expected;
    for (const QString &line : actual)
        if (!missing.removeOne(line))
            out << QStringLiteral("+ ") + line;
    for (const QString &line : std::as_const(missing))
        out << QStringLiteral("- ") + line;
    return out;
}
