/*
 * Loads the result of one select into a table model and writes single-row edits back as insert,
 * update and delete statements. Rows start as bare indexes into the loaded store and take values
 * of their own once they are changed or added. Editing moves the state from Browse to Edit or
 * Insert. post() then hands the row to insertRow() or updateRow(), and leaving a row posts it or
 * cancels it depending on m_modified. An update names the row by its last known key and guards the
 * changed columns with the values loaded earlier, and settleChanges() sorts out an update that
 * found no row. Failures are thrown as VelmorError, and a failed post leaves the row in editing.
 */
#include "data/Dataset.h"

#include "data/Database.h"
#include "data/FieldValue.h"
#include "data/WriteStatements.h"
#include "platform/CardNumbers.h"
#include "platform/Money.h"
#include "platform/VelmorError.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

using FieldValue::converted;
using FieldValue::isBlank;
using FieldValue::loaded;
using FieldValue::typeOf;

// The database is held by reference, so it must outlive the dataset. The name is kept as the
// object name and leads many of the error messages.
Dataset::Dataset(Database &db, const QString &name, QObject *parent) : QAbstractTableModel(parent), m_db(db)
{
    setObjectName(name);
}

void Dataset::setFieldDefs(QList<FieldDef> fields)
{
    m_declared = std::move(fields);
    // While open, m_fields, m_source and the rows' value lists share one numbering, so new
    // definitions wait in m_declared until close() or the next open.
    if (!isOpen())
        m_fields = m_declared;
}

void Dataset::setWriteRules(WriteRules rules)
{
    m_rules = std::move(rules);
}

int Dataset::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const FieldDef *Dataset::field(const QString &name) const
{
    const int i = fieldIndex(name);
    return i < 0 ? nullptr : &m_fields.at(i);
}

void Dataset::requireOpen() const
{
    if (!isOpen())
        throw VelmorError(QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(name()));
}

void Dataset::requireField(int index, const QString &fieldName) const
{
    if (index < 0)
        throw VelmorError(QStringLiteral("%1: Field '%2' not found").arg(name(), fieldName));
}

// Signals only a real change. open(), openEmpty() and close() set m_state themselves, because it
// has to change inside the model reset and be announced after it.
void Dataset::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

void Dataset::open()
{
    if (isOpen())
        return;
    // The fetch comes before any member is touched, so one that throws leaves the dataset closed
    // as it was.
    RowStore store = m_db.fetch(m_sql);

    // Declared fields come first, then the selected columns nobody declared. With A and B declared
    // and a select returning B and C, the fields are A, B, C and the sources -1, 0, 1: A has no
    // column and reads as null.
    QList<FieldDef> fields = m_declared;
    for (int c = 0; c < store.columnCount(); ++c) {
        bool declared = false;
        for (const FieldDef &d : std::as_const(m_declared))
            declared = declared || d.name.compare(store.columns().at(c), Qt::CaseInsensitive) == 0;
        if (!declared) {
            FieldDef def;
            def.name = store.columns().at(c);
            def.type = typeOf(store.types().at(c));
            fields << def;
        }
    }
    QList<int> source(fields.size(), -1);
    for (int f = 0; f < fields.size(); ++f)
        source[f] = store.columnIndex(fields.at(f).name);

    beginResetModel();
    m_fields = std::move(fields);
    m_source = std::move(source);
    // Marks where the declared fields end; storedValue() converts only the fields below this
    // index.
    m_declaredCount = int(m_declared.size());
    m_store = std::move(store);
    m_rows.clear();
    m_rows.resize(m_store.rowCount());
    // A row gets just its number in the store; values are read from there on demand.
    for (int r = 0; r < m_rows.size(); ++r)
        m_rows[r].stored = r;
    m_current = m_rows.isEmpty() ? -1 : 0;
    m_modified = false;
    m_backup = Row();
    m_hasBackup = false;
    m_state = State::Browse;
    endResetModel();
    Q_EMIT stateChanged(m_state);
    Q_EMIT opened();
    Q_EMIT currentRowChanged(m_current);
}

void Dataset::close()
{
    if (!isOpen())
        return;
    beginResetModel();
    m_rows.clear();
    m_store = RowStore();
    m_source.clear();
    m_backup = Row();
    m_hasBackup = false;
    m_current = -1;
    m_modified = false;
    // Drops the fields that came from the select, so a closed dataset shows the declared ones,
    // including any set while it was open.
    m_fields = m_declared;
    m_state = State::Inactive;
    endResetModel();
    Q_EMIT stateChanged(m_state);
    Q_EMIT closed();
    Q_EMIT currentRowChanged(-1);
}

void Dataset::openWith(const QString &sql)
{
    close();
    setSql(sql);
    open();
}

void Dataset::openEmpty(const QString &sql)
{
    close();
    setSql(sql);
    beginResetModel();
    m_fields = m_declared;
    // No field has a column in the store, and appended rows hold their own values. The statement
    // is still remembered, so a later refresh() does run it on the server.
    m_source = QList<int>(m_fields.size(), -1);
    m_state = State::Browse;
    endResetModel();
    Q_EMIT stateChanged(m_state);
    Q_EMIT opened();
    Q_EMIT currentRowChanged(m_current);
}

void Dataset::refresh()
{
    requireOpen();
    // Must come before close(), which would drop an unposted change. If the post throws, the
    // dataset stays open with the row in editing.
    leaveRow();
    const QVariant key = m_current >= 0 ? keyValue(m_current) : QVariant();
    const int at = m_current;
    close();
    open();
    // The key is looked up again because the row may have moved. Without a match the old position
    // is used, clamped: position 7 with 5 rows left becomes 4, and -1 becomes 0.
    int row = key.isValid() && !key.isNull() ? findRow(m_rules.key, key) : -1;
    if (row < 0 && !m_rows.isEmpty())
        row = qBound(0, at, int(m_rows.size()) - 1);
    // open() has already put the cursor on row 0 and announced it, so a signal is due only for
    // another row.
    if (row >= 0 && row != m_current) {
        m_current = row;
        Q_EMIT currentRowChanged(m_current);
    }
}

// The key as the row holds it now, including an unposted edit; null when no key field is set or
// found. Statements that must find the row in the database use loadedKey() instead.
QVariant Dataset::keyValue(int row) const
{
    const int key = m_rules.key.isEmpty() ? -1 : fieldIndex(m_rules.key);
    return key < 0 ? QVariant() : valueOf(m_rows.at(row), key);
}

// A posted row is known to the server by the key it was last written with. Otherwise it is the key
// in the store, whatever has been typed over it since; a new row not yet stored gives null.
QVariant Dataset::loadedKey(int row) const
{
    const Row &r = m_rows.at(row);
    if (r.posted)
        return r.postedKey;
    const int key = m_rules.key.isEmpty() ? -1 : fieldIndex(m_rules.key);
    return key < 0 ? QVariant() : storedValue(r.stored, key);
}

// An empty value list means the row is untouched and is read through the store. Once filled, the
// list has one entry per field.
QVariant Dataset::valueOf(const Row &row, int field) const
{
    return row.values.isEmpty() ? storedValue(row.stored, field) : row.values.at(field);
}

QVariant Dataset::storedValue(int stored, int field) const
{
    // Null for a row added here and for a declared field the select did not return.
    const int column = stored < 0 ? -1 : m_source.at(field);
    if (column < 0)
        return QVariant();
    QVariant v = m_store.value(stored, column);
    if (field < m_declaredCount)
        FieldValue::loaded(m_fields.at(field), v);
    return v;
}

void Dataset::holdValues(Row &row) const
{
    if (!row.values.isEmpty() || m_fields.isEmpty())
        return;
    // Collected in a separate list because valueOf() switches to row.values as soon as that is not
    // empty; filling it in place would read entries not there yet.
    QVariantList values;
    values.reserve(m_fields.size());
    for (int f = 0; f < m_fields.size(); ++f)
        values << valueOf(row, f);
    row.values = std::move(values);
}

int Dataset::findRow(const QString &fieldName, const QVariant &value) const
{
    const int f = fieldIndex(fieldName);
    if (f < 0)
        return -1;
    // Compares as text, so a number 42 matches the string "42". Null cells never match, and the
    // first matching row wins.
    const QString wanted = value.toString();
    for (int r = 0; r < m_rows.size(); ++r) {
        const QVariant v = valueOf(m_rows.at(r), f);
        if (!v.isNull() && v.toString() == wanted)
            return r;
    }
    return -1;
}

void Dataset::setCurrentRow(int row)
{
    requireOpen();
    if (row == m_current || row < 0 || row >= m_rows.size())
        return;
    const int before = int(m_rows.size());
    leaveRow();
    // Dropping an untouched new row at the end may have removed the target.
    if (m_rows.size() < before && row >= m_rows.size())
        row = int(m_rows.size()) - 1;
    // Cancelling an untouched new row may already have moved the cursor here and signalled it.
    // With rows 0 to 2 and a new row 3, going to row 2 ends in cancel(), which selects row 2
    // itself.
    if (row == m_current)
        return;
    m_current = row;
    Q_EMIT currentRowChanged(m_current);
}

// Ends editing before the cursor or the rows change. post() can throw, so callers do this first
// and nothing of their own is half done.
void Dataset::leaveRow()
{
    if (!isEditing())
        return;
    if (m_modified)
        post();
    else
        cancel();
}

QVariant Dataset::value(const QString &fieldName) const
{
    return value(m_current, fieldName);
}

QVariant Dataset::value(int row, const QString &fieldName) const
{
    return valueAt(row, fieldIndex(fieldName));
}

QVariant Dataset::valueAt(int row, int field) const
{
    if (field < 0 || field >= m_fields.size() || row < 0 || row >= m_rows.size())
        return {};
    return valueOf(m_rows.at(row), field);
}

// In Edit the answer comes from the backup taken by edit(), in Browse it is the current value.
QVariant Dataset::originalValue(const QString &fieldName) const
{
    if (m_state == State::Insert)
        return {};
    const int f = fieldIndex(fieldName);
    if (m_state != State::Edit || !m_hasBackup)
        return value(fieldName);
    return f < 0 ? QVariant() : valueOf(m_backup, f);
}

QString Dataset::text(const QString &fieldName) const
{
    return displayText(value(fieldName));
}

QString Dataset::text(int row, const QString &fieldName) const
{
    return displayText(value(row, fieldName));
}

bool Dataset::isNull(const QString &fieldName) const
{
    return isBlank(value(fieldName));
}

QString Dataset::displayText(const QVariant &value)
{
    return FieldValue::displayText(value);
}

void Dataset::edit()
{
    requireOpen();
    if (isEditing())
        return;
    // There is no row to edit, so editing an empty dataset starts a new one.
    if (m_rows.isEmpty()) {
        append();
        return;
    }
    // The copy of an untouched row has no values and keeps reading the store through its row
    // number, so it still gives the loaded values after the live row takes its own.
    m_backup = m_rows.at(m_current);
    m_hasBackup = true;
    m_modified = false;
    setState(State::Edit);
}

void Dataset::setValue(const QString &fieldName, const QVariant &value)
{
    requireOpen();
    const int f = fieldIndex(fieldName);
    requireField(f, fieldName);
    const FieldDef &def = m_fields.at(f);
    // A required text set empty holds no value, so that posting refuses it by the field's name.
    // An empty text loaded from the server stays as it is.
    const QVariant v = def.required && isBlank(value) ? QVariant() : converted(def, value);
    // Comes after the field check and the conversion, so a refused value does not put a browsed
    // row into editing. On an empty dataset this appends a row, hence m_current is read only
    // afterwards.
    edit();
    Row &row = m_rows[m_current];
    // An untouched row has an empty list, and the index below needs the full one.
    holdValues(row);
    row.values[f] = v;
    m_modified = true;
    const QModelIndex at = index(m_current, f);
    Q_EMIT dataChanged(at, at);
}

void Dataset::setText(const QString &fieldName, const QString &text)
{
    setValue(fieldName, text.isEmpty() ? QVariant() : QVariant(text));
}

void Dataset::append()
{
    requireOpen();
    // Posts or drops the row being edited first; if that throws, nothing is added.
    leaveRow();
    const int row = int(m_rows.size());
    beginInsertRows({}, row, row);
    Row added;
    // One null per field, so the new row never reads the store.
    added.values = QVariantList(m_fields.size());
    m_rows << added;
    endInsertRows();
    m_backup = Row();
    m_hasBackup = false;
    m_modified = false;
    m_current = row;
    setState(State::Insert);
    Q_EMIT currentRowChanged(m_current);
}

void Dataset::cancel()
{
    if (m_state == State::Edit) {
        m_rows[m_current] = m_backup;
        m_backup = Row();
        m_hasBackup = false;
        m_modified = false;
        setState(State::Browse);
        Q_EMIT dataChanged(index(m_current, 0), index(m_current, columnCount() - 1));
    } else if (m_state == State::Insert) {
        const int row = m_current;
        beginRemoveRows({}, row, row);
        m_rows.removeAt(row);
        endRemoveRows();
        m_modified = false;
        // The cursor goes to the row that moved up, or to the new last one: removing row 3 of rows
        // 0 to 3 gives 2, and removing the only row gives -1.
        m_current = m_rows.isEmpty() ? -1 : qMin(row, int(m_rows.size()) - 1);
        setState(State::Browse);
        Q_EMIT currentRowChanged(m_current);
    }
}

// Runs the hook, the required check, the write and the post check, in that order. Editing ends
// only after them, so an exception from the hook, the check or the write leaves state, backup and
// insert token in place for another try.
void Dataset::post()
{
    if (!isEditing())
        return;
    if (m_beforePost)
        m_beforePost(*this);
    for (int f = 0; f < m_fields.size(); ++f)
        if (m_fields.at(f).required && valueOf(m_rows.at(m_current), f).isNull())
            throw VelmorError(QStringLiteral("Field '%1' must have a value").arg(m_fields.at(f).name));

    if (m_state == State::Insert)
        insertRow();
    else
        updateRow();
    // Still in Edit or Insert with the backup in place, so the check's callback can compare new
    // values with originalValue().
    runPostCheck();

    Row &row = m_rows[m_current];
    // From here on the server knows the row by this key. If the key was changed from 5 to 8, the
    // update just sent looked for 5 and the next one must look for 8.
    row.postedKey = keyValue(m_current);
    row.posted = true;
    row.insertToken.clear();
    m_backup = Row();
    m_hasBackup = false;
    m_modified = false;
    setState(State::Browse);
    Q_EMIT dataChanged(index(m_current, 0), index(m_current, columnCount() - 1));
    Q_EMIT posted(m_current);
}

void Dataset::runPostCheck()
{
    if (!m_postCheck || !m_postCheck->sql)
        return;
    // The insert already brought the value along. The flag is cleared as it is read, so it cannot
    // answer for a later post, and the value is wrapped as one row and one column like a query's
    // result.
    if (std::exchange(m_insertChecked, false)) {
        if (m_postCheck->result)
            m_postCheck->result(ResultSet{{QStringLiteral("velmor_post_check")},
                                          {m_insertCheck.metaType()},
                                          {QVariantList{std::exchange(m_insertCheck, QVariant())}}});
        return;
    }
    try {
        const QString sql = m_postCheck->sql(*this, m_db.literal(keyValue(m_current)));
        if (sql.isEmpty())
            return;
        const ResultSet rows = m_db.query(sql);
        if (m_postCheck->result)
            m_postCheck->result(rows);
    } catch (const VelmorError &) {
        // The row is stored; a check that cannot run says nothing.
    }
}

namespace {

// Compares position by position; both lists are built in the order of insertColumns.
bool sameColumnValues(const QList<ColumnValue> &a, const QList<ColumnValue> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a.at(i).column != b.at(i).column || !WriteStatements::unchanged(a.at(i).value, b.at(i).value))
            return false;
    return true;
}

}   // namespace

// Sends the new row as one insert together with its optional reads and extra statements, then
// takes over what the server assigned.
void Dataset::insertRow()
{
    if (m_rules.insertColumns.isEmpty())
        throw VelmorError(QStringLiteral("%1: rows cannot be added here").arg(name()));
    QList<ColumnValue> values;
    for (const QString &column : std::as_const(m_rules.insertColumns))
        values.append({column, value(m_current, column)});
    // The read once committed: the follow-up's, with the post check's value as one more column.
    m_insertChecked = false;
    // A trial call with NULL as the key shows whether the check wants to run for this row; an
    // empty text means no.
    const bool checking = m_postCheck && m_postCheck->sql && !m_postCheck->sql(*this, QStringLiteral("NULL")).isEmpty();
    const Database::FollowUp followUp = [this, checking](const QString &keySql) {
        const QString own =
            m_insertFollowUp && m_insertFollowUp->sql ? m_insertFollowUp->sql(*this, keySql) : QString();
        if (!checking)
            return own;
        const QString check = m_postCheck->sql(*this, keySql);
        if (own.isEmpty())
            return QStringLiteral("SELECT (%1) AS velmor_post_check").arg(check);
        // The check becomes an extra column of the follow-up's own read. Both texts go into a
        // single arg() call, so a percent sequence inside the first is not taken for a
        // placeholder.
        return QStringLiteral("SELECT velmor_read.*, (%1) AS velmor_post_check FROM (%2) AS velmor_read")
            .arg(check, own);
    };
    // The read is built once with NULL just to learn whether there is one; the real key text is
    // passed in when the callback is called.
    const bool following = !followUp(QStringLiteral("NULL")).isEmpty();
    const QString turn = m_insertFollowUp && m_insertFollowUp->turn ? m_insertFollowUp->turn(*this) : QString();
    Database::Within within;
    if ((m_insertFollowUp && m_insertFollowUp->within) || m_insertGuard)
        within = [this](const QString &keySql) {
            QStringList statements;
            if (m_insertFollowUp && m_insertFollowUp->within)
                statements << m_insertFollowUp->within(*this, keySql);
            if (m_insertGuard)
                statements << m_insertGuard(*this, keySql);
            return statements;
        };
    // A row sent before whose outcome stayed unknown goes with the same token: stored once.
    QList<ColumnValue> sentBefore;
    {
        Row &pending = m_rows[m_current];
        if (pending.insertToken.isEmpty())
            pending.insertToken = Database::newToken();
        // Recorded before the send, because execute() may throw with the outcome unknown. What
        // comes back is the previous send's values, empty on the first try.
        sentBefore = std::exchange(pending.insertSent, values);
    }
    const ExecResult r =
        m_db.execute(WriteStatements::insert(m_db, m_rules.table, values), following ? followUp : Database::FollowUp(),
                     turn, within, m_rows.at(m_current).insertToken);
    if (r.affectedRows != 1)
        throw VelmorError(QStringLiteral("Update failed. Found %1 records").arg(r.affectedRows));
    // The value counts only if the read gave exactly one row. With none or several,
    // m_insertChecked stays false and runPostCheck() asks in a query of its own.
    if (checking && r.followUp.size() == 1 && r.followUp.columnIndex(QStringLiteral("velmor_post_check")) >= 0) {
        m_insertCheck = r.followUp.value(0, QStringLiteral("velmor_post_check"));
        m_insertChecked = true;
    }
    const int key = m_rules.key.isEmpty() ? -1 : fieldIndex(m_rules.key);
    // A key entered here is kept; only a blank one takes the server's number, and 0 counts as no
    // number. This must precede settle, which is given the key.
    if (key >= 0 && isBlank(valueOf(m_rows.at(m_current), key)) && r.lastInsertId.isValid()
        && r.lastInsertId.toLongLong() != 0) {
        Row &row = m_rows[m_current];
        holdValues(row);
        row.values[key] = r.lastInsertId.toLongLong();
    }
    if (following && m_insertFollowUp && m_insertFollowUp->settle && key >= 0) {
        const auto held = m_insertFollowUp->settle(*this, valueOf(m_rows.at(m_current), key), r.followUp);
        Row &row = m_rows[m_current];
        holdValues(row);
        // Written straight into the row, so it does not count as a user change; post() announces
        // the whole row later. Columns without a field are skipped.
        for (const auto &[column, value] : held) {
            const int f = fieldIndex(column);
            if (f >= 0)
                row.values[f] = converted(m_fields.at(f), value);
        }
    }
    if (r.doneBeforeLoss && !sentBefore.isEmpty() && !sameColumnValues(sentBefore, values)) {
        // An earlier send of this row was stored after all, with the values it held then: what
        // was changed since goes as an update over them.
        Row &row = m_rows[m_current];
        // Rebuilds the row as the server has it and uses it as the backup, so updateRow() writes
        // just the differences. If the first send held 2 and the row now holds 3, the update sets
        // 3 where the column is still 2. The key is left out, since the earlier send may have held
        // it blank.
        Row sent = row;
        for (const ColumnValue &v : std::as_const(sentBefore)) {
            const int f = fieldIndex(v.column);
            if (f >= 0 && f != key)
                sent.values[f] = v.value;
        }
        // Without these two loadedKey() would return null for a row that is not in the store, and
        // the update could not name it.
        row.posted = true;
        row.postedKey = keyValue(m_current);
        m_backup = sent;
        m_hasBackup = true;
        updateRow();
    }
}

struct Dataset::Change
{
    int field = -1;
    QVariant loaded;   // what this desk read: the update's guard
    QVariant now;      // what this desk writes
    bool stamp = false;
};

namespace {

// Limits the retries, since another desk can change the row again between the read in
// settleChanges() and the next update.
constexpr int kMaxUpdateRounds = 5;

bool inCents(FieldType type)
{
    return type == FieldType::Money || type == FieldType::Float;
}

// Equal as stored: amounts at whole cents, everything else exactly, null only with null.
bool sameStored(FieldType type, const QVariant &a, const QVariant &b)
{
    if (isBlank(a) || isBlank(b))
        return isBlank(a) == isBlank(b);
    if (inCents(type))
        return Money::toCents(a.toDouble()) == Money::toCents(b.toDouble());
    return a == b;
}

}   // namespace

// Both values pass through CardNumbers::maskAll, because this text ends up in the error message of
// a refused update.
QString RowConflict::describe() const
{
    QStringList lines;
    for (const FieldConflict &f : fields)
        lines << QStringLiteral("%1: \"%2\" saved at another desk, \"%3\" entered here")
                     .arg(f.field, CardNumbers::maskAll(FieldValue::displayText(f.theirs)),
                          CardNumbers::maskAll(FieldValue::displayText(f.mine)));
    return lines.join(QLatin1Char('\n'));
}

// Collects the changed columns once, then tries the update in rounds. A round that finds no row
// lets settleChanges() adjust the list and the guards for the next one.
void Dataset::updateRow()
{
    if (m_rules.updateColumns.isEmpty() || m_rules.key.isEmpty())
        throw VelmorError(QStringLiteral("%1: rows cannot be changed here").arg(name()));
    // Only what changed is written, and only over what this desk loaded.
    QList<Change> changes;
    for (const QString &column : std::as_const(m_rules.updateColumns)) {
        const int f = fieldIndex(column);
        if (f < 0)
            continue;
        const QVariant now = valueOf(m_rows.at(m_current), f);
        const QVariant loaded = m_hasBackup ? valueOf(m_backup, f) : QVariant();
        if (m_hasBackup && WriteStatements::unchanged(loaded, now))
            continue;
        changes.append({f, loaded, now, m_rules.stampColumns.contains(column, Qt::CaseInsensitive)});
    }
    for (int round = 0; round < kMaxUpdateRounds; ++round) {
        bool userChange = false;
        QList<ColumnValue> assignments;
        QList<WriteStatements::Guard> guards;
        for (const Change &c : std::as_const(changes)) {
            const FieldDef &def = m_fields.at(c.field);
            assignments.append({def.name, c.now});
            // The guard adds the loaded value to the update's condition, so a column changed
            // elsewhere makes it find no row instead of being overwritten. Stamp columns go
            // without.
            if (!c.stamp && m_hasBackup)
                guards.append({def.name, c.loaded, inCents(def.type)});
            userChange = userChange || !c.stamp;
        }
        // In the first round a lone stamp is still written. In later rounds a list of stamps alone
        // means the real changes were settled, and no statement is sent.
        if (changes.isEmpty() || (round > 0 && !userChange))
            return;   // nothing of this desk's is left to write
        const ExecResult r = m_db.execute(
            WriteStatements::update(m_db, m_rules.table, assignments, m_rules.key, loadedKey(m_current), guards));
        if (r.affectedRows == 1)
            return;
        // settleChanges() is asked only when no row was found; more than one is an error at once.
        if (r.affectedRows > 1 || !settleChanges(changes))
            throw VelmorError(QStringLiteral("Update failed. Found %1 records").arg(r.affectedRows));
    }
    throw VelmorError(QStringLiteral("%1: the row keeps changing at another desk; nothing was written.").arg(name()));
}

bool Dataset::settleChanges(QList<Change> &changes)
{
    // One column per change in the same order, so column i of the answer belongs to change i
    // below.
    QStringList columns;
    for (const Change &c : std::as_const(changes)) {
        const FieldDef &def = m_fields.at(c.field);
        columns << (inCents(def.type) ? QStringLiteral("CAST(%1 AS DOUBLE) AS %1").arg(def.name) : def.name);
    }
    const ResultSet stored = m_db.query(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4")
            .arg(columns.join(QLatin1String(", ")), m_rules.table, m_rules.key, m_db.literal(loadedKey(m_current))));
    if (stored.size() != 1)
        return false;

    RowConflict conflict{name(), m_rules.table, loadedKey(m_current), {}};
    QList<Change> kept;
    QList<int> conflicting;   // indexes into `kept`
    for (int i = 0; i < changes.size(); ++i) {
        Change c = changes.at(i);
        const FieldDef &def = m_fields.at(c.field);
        QVariant theirs = stored.rows.at(0).at(i);
        FieldValue::loaded(def, theirs);
        // Say 10 was loaded and 12 entered. If the server still has 10, another column failed the
        // update and this change stays. If it has 12, the change is dropped, and if it has 15, it
        // is a conflict.
        if (c.stamp || sameStored(def.type, theirs, c.loaded)) {
            kept << c;
        } else if (sameStored(def.type, theirs, c.now)) {
            // The other desk stored what this desk wants: nothing to write there.
        } else {
            conflict.fields.append({def.name, theirs, c.now});
            // The next round guards with the value just read. If this desk's value wins, it
            // overwrites exactly what the resolver was shown, and a further change elsewhere
            // raises the conflict again.
            c.loaded = theirs;
            conflicting << int(kept.size());
            kept << c;
        }
    }
    if (!conflict.fields.isEmpty()) {
        if (!m_resolveConflict)
            throw VelmorError(QStringLiteral("The row was changed at another desk; nothing was written.\n%1")
                                  .arg(conflict.describe()));
        if (m_resolveConflict(conflict) == ConflictChoice::KeepTheirs) {
            Row &row = m_rows[m_current];
            holdValues(row);
            // Goes backwards because removing an entry shifts those after it: with 1 and 3 in
            // conflict, 3 goes first and 1 still points at its entry.
            for (int k = int(conflicting.size()) - 1; k >= 0; --k) {
                const Change &c = kept.at(conflicting.at(k));
                row.values[c.field] = c.loaded;
                if (m_hasBackup) {
                    holdValues(m_backup);
                    // The backup takes the other desk's value too, so it counts as loaded and a
                    // later cancel() or post does not treat it as this desk's change.
                    m_backup.values[c.field] = c.loaded;
                }
                kept.removeAt(conflicting.at(k));
            }
            Q_EMIT dataChanged(index(m_current, 0), index(m_current, columnCount() - 1));
        }
    }
    // The caller's list is replaced only now, so an exception above leaves it untouched.
    changes = kept;
    return true;
}

void Dataset::remove()
{
    requireOpen();
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_rows.isEmpty())
        throw VelmorError(QStringLiteral("%1: Cannot perform this operation on an empty dataset").arg(name()));
    if (m_state == State::Edit)
        cancel();
    if (m_rules.key.isEmpty() || !m_rules.canDelete)
        throw VelmorError(QStringLiteral("%1: rows cannot be deleted here").arg(name()));
    // The server deletes first; if that throws, the row stays in the model.
    const ExecResult r = m_db.execute(WriteStatements::remove(m_db, m_rules.table, m_rules.key, loadedKey(m_current)));
    // Repeated after a lost answer and finding nothing: the first run deleted the row.
    if (r.affectedRows != 1 && !(r.doneBeforeLoss && r.affectedRows == 0))
        throw VelmorError(QStringLiteral("Update failed. Found %1 records").arg(r.affectedRows));
    const int row = m_current;
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    endRemoveRows();
    m_current = m_rows.isEmpty() ? -1 : qMin(row, int(m_rows.size()) - 1);
    // Sent even when the number is the same: after deleting row 2 of 5 the cursor is still 2, but
    // on another row.
    Q_EMIT currentRowChanged(m_current);
}

int Dataset::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int Dataset::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant Dataset::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_fields.size())
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const QVariant v = valueOf(m_rows.at(index.row()), index.column());
    if (role == Qt::DisplayRole)
        return displayText(v);
    if (role == Qt::EditRole)
        return v;
    return {};
}

// Writes a cell on behalf of a view. It moves the cursor there first, which posts another row
// being edited; if that is refused, the new value is not written. Errors are caught and sent as
// modelError(), since exceptions must not pass through Qt's event handling.
bool Dataset::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= m_rows.size())
        return false;
    try {
        const QVariant v = converted(m_fields.at(index.column()), isBlank(value) ? QVariant() : value);
        const QVariant now = valueOf(m_rows.at(index.row()), index.column());
        // Two nulls count as equal, and a null differs from any value, so just opening and closing
        // a cell editor changes nothing.
        if (v.isNull() == now.isNull() && (v.isNull() || v == now))
            return true;   // nothing changed: the row does not go into editing
        setCurrentRow(index.row());
        setValue(m_fields.at(index.column()).name, v);
        return true;
    } catch (const VelmorError &e) {
        Q_EMIT modelError(e.message());
    }
    return false;
}

QVariant Dataset::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal && section >= 0 && section < m_fields.size())
        return m_fields.at(section).name;
    // Row headers and sections out of range are left to the base class.
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags Dataset::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Cells are editable whatever the write rules say; a dataset without update columns refuses
    // the row when it is posted.
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}
