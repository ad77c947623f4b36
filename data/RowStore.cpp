/*
 * Keeps a result as flat text and turns fields into values on demand. appendRow() copies a row's
 * bytes to the end of one buffer and notes each field's end and null flag; text() cuts a field out
 * between two neighbouring ends; value() parses that cut by its column's type. Rows are only
 * added, and callers must keep row and column numbers within the counts.
 */
#include "data/RowStore.h"

#include "platform/VelmorError.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <limits>

namespace {

// Digits at `at`, `count` of them; -1 when one is not a digit.
int digits(QByteArrayView s, qsizetype at, qsizetype count)
{
    if (at + count > s.size())
        return -1;
    int n = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char c = s.at(i);
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// 'yyyy-MM-dd' (the server's form); anything else is an invalid date, as '0000-00-00' is.
QDate parseDate(QByteArrayView s)
{
    if (s.size() < 10 || s.at(4) != '-' || s.at(7) != '-')
        return {};
    return QDate(digits(s, 0, 4), digits(s, 5, 2), digits(s, 8, 2));
}

// 'yyyy-MM-dd hh:mm:ss' with optional fractions of a second, in local time.
QDateTime parseDateTime(QByteArrayView s)
{
    const QDate date = parseDate(s);
    if (!date.isValid() || s.size() < 19 || (s.at(10) != ' ' && s.at(10) != 'T'))
        return {};
    int msec = 0;
    if (s.size() > 20 && s.at(19) == '.') {
        int scale = 100;
        // Three digits of the fraction count: .25 gives 2*100 + 5*10 = 250 ms, .123456 gives 123.
        for (qsizetype i = 20; i < s.size() && i < 23; ++i, scale /= 10)
            msec += (s.at(i) - '0') * scale;
    }
    // A -1 from digits() makes the time invalid, and with it the whole date-time.
    const QTime time(digits(s, 11, 2), digits(s, 14, 2), digits(s, 17, 2), msec);
    return time.isValid() ? QDateTime(date, time) : QDateTime();
}

// A BIT column: its bytes as one big-endian number.
quint64 bitValue(QByteArrayView s)
{
    quint64 v = 0;
    // The bytes 0x01 0x02 give 258; the cast to quint8 stops a byte from 0x80 up from being
    // widened with its sign.
    for (const char c : s)
        v = (v << 8) | quint8(c);
    return v;
}

} // namespace

RowStore::RowStore(QStringList columns, QList<QMetaType> types, QList<bool> bitColumns)
    : m_columns(std::move(columns)), m_types(std::move(types)), m_bits(std::move(bitColumns))
{
    // Columns without a flag, all of them by default, count as not BIT.
    m_bits.resize(m_columns.size());
}

int RowStore::columnIndex(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void RowStore::reserve(qsizetype rows, qsizetype bytes)
{
    m_ends.reserve(size_t(rows * m_columns.size()));
    m_nulls.reserve(size_t(rows * m_columns.size()));
    m_text.reserve(bytes);
}

void RowStore::appendRow(const char *const *fields, const unsigned long *lengths)
{
    const qsizetype n = m_columns.size();
    // The row's length is summed and checked first, so a throw leaves no half row behind; the
    // limit is that of the 32-bit ends.
    qsizetype length = 0;
    for (qsizetype c = 0; c < n; ++c)
        length += fields[c] ? qsizetype(lengths[c]) : 0;
    if (quint64(m_text.size()) + quint64(length) > std::numeric_limits<quint32>::max())
        throw VelmorError(QStringLiteral("The result is too large to be read (more than 4 GiB of text)."));

    for (qsizetype c = 0; c < n; ++c) {
        if (fields[c])
            m_text.append(fields[c], qsizetype(lengths[c]));
        // NULL ends where the field before it ended and so reads as empty text; the flag alone
        // tells it from an empty string.
        m_nulls.push_back(fields[c] == nullptr);
        m_ends.push_back(quint32(m_text.size()));
    }
    ++m_rows;
}

QByteArrayView RowStore::text(int row, int column) const
{
    // With two columns, the fields ab, NULL and, in the next row, c have the ends 2, 2, 3: text(1,
    // 0) is cell 2 and runs from ends[1] = 2 to 3. The view points into the buffer and must not be
    // used after the next appendRow().
    const qsizetype at = cell(row, column);
    const quint32 begin = at == 0 ? 0 : m_ends[size_t(at - 1)];
    return QByteArrayView(m_text.constData() + begin, qsizetype(m_ends[size_t(at)] - begin));
}

qlonglong RowStore::toLongLong(int row, int column) const
{
    return isNull(row, column) ? 0 : text(row, column).toLongLong();
}

QVariant RowStore::value(int row, int column) const
{
    const QMetaType type = m_types.at(column);
    if (isNull(row, column))
        return QVariant(type);
    const QByteArrayView s = text(row, column);
    // Asked before the type, since the bytes of a BIT are not digits to parse.
    if (m_bits.at(column))
        return QVariant::fromValue(bitValue(s));
    switch (type.id()) {
    case QMetaType::LongLong:
        return s.toLongLong();
    case QMetaType::ULongLong:
        return s.toULongLong();
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::Int:
        return s.toInt();
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
        return s.toUInt();
    // A text that is no number gives an invalid variant here, while the integer cases give 0.
    case QMetaType::Double: {
        bool ok = false;
        const double d = s.toDouble(&ok);
        return ok ? QVariant(d) : QVariant();
    }
    case QMetaType::QDate:
        return parseDate(s);
    case QMetaType::QDateTime:
        return parseDateTime(s);
    case QMetaType::QByteArray:
        return s.toByteArray();
    default:
        return QString::fromUtf8(s);
    }
}

qsizetype RowStore::memoryUsed() const
{
    // vector<bool> packs its flags as bits, hence the division by 8.
    return m_text.capacity() + qsizetype(m_ends.capacity() * sizeof(quint32)) + qsizetype(m_nulls.capacity() / 8);
}
