#pragma once

#include "data/FieldValue.h"
#include "data/RowStore.h"
#include "data/WriteStatements.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class Database;
struct ResultSet;

// How a dataset writes its rows back. Each statement names the row by the value its key had
// when the row was loaded.
struct WriteRules
{
    QString table;
    QString key;                 // empty: rows are never updated or deleted
    QStringList insertColumns;   // empty: rows are never inserted
    QStringList updateColumns;   // empty: rows are never updated
    bool canDelete = true;
    // Columns the program rewrites at every post (a time stamp): written without asking what
    // another desk stored there.
    QStringList stampColumns = {};
};

// A row that another desk changed, in columns this desk changed too, since it was loaded.
struct FieldConflict
{
    QString field;
    QVariant theirs;   // stored by the other desk
    QVariant mine;     // entered at this desk
};
struct RowConflict
{
    QString dataset;
    QString table;
    QVariant key;
    QList<FieldConflict> fields;

    // Each field with both values, one line each.
    QString describe() const;
};
enum class ConflictChoice { KeepTheirs, WriteMine };

// The result of one select, browsed through a cursor and edited one row at a time, with its
// own insert, update and delete statements. A row being edited or added is posted when the
// cursor leaves it; closing the dataset drops it. The rows stay as the server sent them (a
// RowStore) and a value is converted when it is read; a row holds values of its own only once
// it is changed or added.
class Dataset : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };

    Dataset(Database &db, const QString &name, QObject *parent = nullptr);

    QString name() const { return objectName(); }
    Database &database() const { return m_db; }

    void setFieldDefs(QList<FieldDef> fields);
    void setWriteRules(WriteRules rules);
    const WriteRules &writeRules() const { return m_rules; }
    // Runs before every post, before the required-field check (the data module stamps rows).
    void setBeforePost(std::function<void(Dataset &)> hook) { m_beforePost = std::move(hook); }
    // Asked when an update meets a row that another desk changed in a column this desk changed
    // too: keep the other desk's values in those columns, or write this desk's over them.
    // Without one such an update is refused with the conflict's description.
    using ConflictResolver = std::function<ConflictChoice(const RowConflict &)>;
    void setConflictResolver(ConflictResolver resolver) { m_resolveConflict = std::move(resolver); }

    // A read that goes with each post of this dataset while it is set (the order editor's room
    // check at SAVE). `sql` gets the row about to be stored and the SQL text of its key (for a
    // new row, the key the server gives it) and returns a select of one value (one row and one
    // column, such as a GROUP_CONCAT), or nothing; `result` gets its rows once the row is stored.
    // A new row's check goes in the round trip of its insert. A check that fails leaves the post
    // done and calls nothing.
    struct PostCheck
    {
        std::function<QString(const Dataset &, const QString &keySql)> sql;
        std::function<void(const ResultSet &)> result;
    };
    void setPostCheck(std::optional<PostCheck> check) { m_postCheck = std::move(check); }

    // What goes with each insert of this dataset in its round trip: `turn`, a write before the
    // insert in its transaction, and `within`, statements after it before the commit (see
    // Database::execute); `sql`, a read once it is committed. Each gets the new row (the last
    // two the SQL text of its key too) and may return nothing. `settle` gets the row's key and
    // the read's rows and returns values the server now holds for the row (taken into it
    // without editing).
    struct InsertFollowUp
    {
        std::function<QString(const Dataset &)> turn;
        std::function<QStringList(const Dataset &, const QString &keySql)> within;
        std::function<QString(const Dataset &, const QString &keySql)> sql;
        std::function<QList<std::pair<QString, QVariant>>(const Dataset &, const QVariant &key, const ResultSet &)>
            settle;
    };
    void setInsertFollowUp(std::optional<InsertFollowUp> followUp) { m_insertFollowUp = std::move(followUp); }
    // Statements that go with each insert inside its transaction, after the follow-up's own: one
    // that fails undoes the insert, and the post throws its error (the order editor's check that
    // an imported booking is stored once). Gets the new row and the SQL text of its key.
    using InsertGuard = std::function<QStringList(const Dataset &, const QString &keySql)>;
    void setInsertGuard(InsertGuard guard) { m_insertGuard = std::move(guard); }

    // Loading.
    void setSql(const QString &sql) { m_sql = sql; }
    const QString &sql() const { return m_sql; }
    void open();
    void close();
    void openWith(const QString &sql);   // close, set the statement, open
    // Opens on `sql`, a selection known to hold no rows, without asking the server: the fields
    // are the declared ones. For a dataset that is opened only to append rows.
    void openEmpty(const QString &sql);
    // Runs the statement again, first posting a changed row; keeps the cursor on the same key.
    void refresh();
    bool isOpen() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }
    bool isModified() const { return m_modified; }

    // Fields and rows.
    const QList<FieldDef> &fields() const { return m_fields; }
    int fieldIndex(const QString &name) const;   // -1 when absent; letter case ignored
    const FieldDef *field(const QString &name) const;
    int recordCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    int currentRow() const { return m_current; }
    // Moves the cursor; a changed row is posted first (and the cursor stays when that fails).
    void setCurrentRow(int row);
    int findRow(const QString &fieldName, const QVariant &value) const;

    QVariant value(const QString &fieldName) const;   // current row
    QVariant value(int row, const QString &fieldName) const;
    QVariant valueAt(int row, int field) const;   // by fieldIndex(); no look-up by name
    // The value the current row's field had before it went into editing (null for a new row).
    QVariant originalValue(const QString &fieldName) const;
    QString text(const QString &fieldName) const;   // current row, as shown
    QString text(int row, const QString &fieldName) const;
    bool isNull(const QString &fieldName) const;

    // Editing the current row. Setting a value puts a browsed row into editing.
    void setValue(const QString &fieldName, const QVariant &value);
    void setText(const QString &fieldName, const QString &text);   // converts by the field's type
    void append();
    void edit();
    void post();
    void cancel();
    void remove();   // the delete statement at once; a never-posted row is only dropped

    // Text of a value as the program shows it: general numbers, ISO dates.
    static QString displayText(const QVariant &value);

    // QAbstractItemModel
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

Q_SIGNALS:
    void currentRowChanged(int row);
    void stateChanged(Dataset::State state);
    void opened();
    void closed();
    void posted(int row);
    // An error inside a model call (a view or mapper wrote a value that was refused).
    void modelError(const QString &message);

private:
    // A row: a row of the store, read on demand, until it is changed or added here; from then
    // on it holds its values itself.
    struct Row
    {
        int stored = -1;       // its row in the store (-1: added here)
        QVariantList values;   // empty: the store's row as it is
        QVariant postedKey;    // the key it was last written with, once posted
        bool posted = false;
        // A new row's insert token, kept until the row is stored: an insert sent again after a
        // failure whose outcome is unknown (a time-out) is stored once.
        QString insertToken;
        QList<ColumnValue> insertSent;   // what the last send of the insert held
    };

    void requireOpen() const;
    void requireField(int index, const QString &name) const;
    void setState(State state);
    void leaveRow();   // post a changed row, drop an untouched new one
    void insertRow();
    void updateRow();
    struct Change;
    // After an update found no row: the row as stored now, and what becomes of each change.
    // False when the row is gone.
    bool settleChanges(QList<Change> &changes);
    void runPostCheck();
    QVariant keyValue(int row) const;
    QVariant loadedKey(int row) const;   // the key that names the row in the database
    QVariant valueOf(const Row &row, int field) const;
    QVariant storedValue(int stored, int field) const;   // as loaded: declared fields by their type
    void holdValues(Row &row) const;                     // the row takes its values over from the store

    Database &m_db;
    QString m_sql;
    QList<FieldDef> m_declared;
    QList<FieldDef> m_fields;
    WriteRules m_rules;
    std::function<void(Dataset &)> m_beforePost;
    ConflictResolver m_resolveConflict;
    std::optional<PostCheck> m_postCheck;
    std::optional<InsertFollowUp> m_insertFollowUp;
    InsertGuard m_insertGuard;
    // The post check's value, read with the insert of the row being posted.
    QVariant m_insertCheck;
    bool m_insertChecked = false;

    RowStore m_store;
    QList<int> m_source;       // per field: its column in the store (-1: not selected)
    int m_declaredCount = 0;   // the declared fields lead m_fields
    QList<Row> m_rows;
    Row m_backup;   // the row as it was before Edit
    bool m_hasBackup = false;
    int m_current = -1;
    State m_state = State::Inactive;
    bool m_modified = false;
};
