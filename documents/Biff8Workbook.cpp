#include "documents/Biff8Workbook.h"

#include "platform/NumberTypes.h"
#include "platform/PrivateFile.h"
#include "platform/VelmorError.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QtEndian>

// glib names a member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gsf/gsf.h>
#pragma pop_macro("signals")

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

// Record types.
enum : quint16 {
    kBof = 0x0809,
    kEof = 0x000A,
    kCodepage = 0x0042,
    kWindow1 = 0x003D,
    kDateMode = 0x0022,
    kFont = 0x0031,
    kFormat = 0x041E,
    kXf = 0x00E0,
    kStyle = 0x0293,
    kBoundSheet = 0x0085,
    kSst = 0x00FC,
    kExtSst = 0x00FF,
    kContinue = 0x003C,
    kColInfo = 0x007D,
    kDimensions = 0x0200,
    kWindow2 = 0x023E,
    kNumber = 0x0203,
    kLabelSst = 0x00FD,
    kInterfaceHdr = 0x00E1,
    kInterfaceEnd = 0x00E2,
};

constexpr int kMaxRecordData = 8224;
constexpr quint16 kUtf16 = 1200;
constexpr quint16 kDateFormat = 164;        // the first index of a workbook's own formats
constexpr quint16 kWholeNumberFormat = 1;   // built-in "0"

// Cell formats after the fifteen style formats; the indexes are those of the XF records.
enum CellXf : quint16 { kPlainXf = 15, kDateXf = 16, kBoldXf = 17, kBoldWholeXf = 18, kBoldDateXf = 19 };
constexpr quint16 kBoldFont = 5;   // font index 4 does not exist in this format

void put8(QByteArray &b, quint8 v)
{
    b.append(char(v));
}
void put16(QByteArray &b, quint16 v)
{
    const char bytes[2] = {char(v & 0xff), char(v >> 8)};
    b.append(bytes, 2);
}
void put32(QByteArray &b, quint32 v)
{
    put16(b, quint16(v & 0xffff));
    put16(b, quint16(v >> 16));
}
void putUtf16(QByteArray &b, const QString &text)
{
    for (const QChar c : text)
        put16(b, c.unicode());
}

void record(QByteArray &out, quint16 type, const QByteArray &data)
{
    Q_ASSERT(data.size() <= kMaxRecordData);
    put16(out, type);
    put16(out, quint16(data.size()));
    out += data;
}

QByteArray bof(quint16 kind)
{
    QByteArray d;
    put16(d, 0x0600);   // BIFF8
    put16(d, kind);
    put16(d, 0x0DBB);
    put16(d, 0x07CC);
    put32(d, 0);
    put32(d, 0x06);
    return d;
}

QByteArray font(bool bold)
{
    QByteArray d;
    put16(d, 200);   // 10 points, in twentieths
    put16(d, 0);
    put16(d, 0x7FFF);   // automatic colour
    put16(d, bold ? 700 : 400);
    put16(d, 0);
    put8(d, 0);
    put8(d, 0);
    put8(d, 0);
    put8(d, 0);
    const QString name = QStringLiteral("Arial");
    put8(d, quint8(name.size()));
    put8(d, 1);
    putUtf16(d, name);
    return d;
}

QByteArray xf(quint16 fontIndex, quint16 format, bool style, quint8 attributes)
{
    QByteArray d;
    put16(d, fontIndex);
    put16(d, format);
    put16(d, style ? 0xFFF5 : 0x0001);   // locked; a style has no parent, a cell the Normal style
    put8(d, 0x20);                       // general alignment, bottom
    put8(d, 0);
    put8(d, 0);
    put8(d, attributes);
    put32(d, 0);
    put32(d, 0);
    put16(d, 0x20C0);   // automatic pattern colours
    return d;
}

bool isNumber(const QVariant &v)
{
    return isNumberType(v.metaType());
}

// Days since 1899-12-30, the day count of the 1900 date system.
double dateSerial(const QDate &date)
{
    return double(date.toJulianDay() - QDate(1899, 12, 30).toJulianDay());
}

QString tr(const char *text)
{
    return QCoreApplication::translate("Biff8Workbook", text);
}

// The shared string table: an SST record and as many CONTINUE records as it needs, plus the
// EXTSST index over it. `streamOffset` is where the SST record will start in the stream.
void sharedStrings(QByteArray &out, const QList<QString> &strings, quint32 references)
{
    const qsizetype sstStart = out.size();
    const quint32 perBucket = quint32(qMax<qsizetype>(8, (strings.size() + 127) / 128));
    QByteArray index;
    put16(index, quint16(perBucket));

    QByteArray data;
    put32(data, references);
    put32(data, quint32(strings.size()));
    quint16 type = kSst;
    qsizetype recordStart = sstStart;   // stream offset of the record being filled
    auto flush = [&] {
        record(out, type, data);
        type = kContinue;
        recordStart = out.size();
        data.clear();
    };
    for (qsizetype i = 0; i < strings.size(); ++i) {
        const QString &s = strings.at(i);
        // The length and flags of a string, and its first character, never leave their record.
        if (data.size() + 3 + (s.isEmpty() ? 0 : 2) > kMaxRecordData)
            flush();
        if (i % perBucket == 0) {
            put32(index, quint32(recordStart + 4 + data.size()));
            put16(index, quint16(4 + data.size()));
            put16(index, 0);
        }
        put16(data, quint16(s.size()));
        put8(data, 1);   // UTF-16
        qsizetype done = 0;
        while (done < s.size()) {
            const qsizetype room = (kMaxRecordData - data.size()) / 2;
            if (room == 0) {
                flush();
                put8(data, 1);   // a continued string repeats its flags
                continue;
            }
            const qsizetype n = qMin(room, s.size() - done);
            putUtf16(data, s.mid(done, n));
            done += n;
        }
    }
    record(out, type, data);
    record(out, kExtSst, index);
}

}   // namespace

Biff8Workbook::Biff8Workbook(QString sheetName) : m_sheetName(std::move(sheetName))
{
    // Sheet names: at most 31 characters, none of []:*?/\ .
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    for (QChar &c : m_sheetName)
        if (forbidden.contains(c))
            c = QLatin1Char('_');
    m_sheetName = m_sheetName.left(31);
    if (m_sheetName.isEmpty())
        m_sheetName = QStringLiteral("Sheet1");
}

void Biff8Workbook::reserve(int rows, int columns)
{
    const qsizetype cells = qsizetype(qBound(0, rows, kMaxRows)) * qBound(0, columns, kMaxColumns);
    m_cells.reserve(m_cells.size() + cells * 16);
}

quint32 Biff8Workbook::stringIndex(const QString &text)
{
    ++m_stringRefs;
    const auto found = m_stringIndex.constFind(text);
    if (found != m_stringIndex.constEnd())
        return found.value();
    const quint32 index = quint32(m_strings.size());
    m_strings << text;
    m_stringIndex.insert(text, index);
    return index;
}

void Biff8Workbook::addRow(const QVariantList &cells, RowStyle style)
{
    if (m_rows >= kMaxRows)
        throw VelmorError(tr("The list has more rows than an Excel 97-2003 sheet holds (%1)").arg(kMaxRows));
    if (cells.size() > kMaxColumns)
        throw VelmorError(tr("The list has more columns than an Excel 97-2003 sheet holds (%1)").arg(kMaxColumns));
    const bool bold = style != RowStyle::Plain;
    const quint16 row = quint16(m_rows);
    // Room for the row's records, growing by doubling: appends of a few bytes alone would
    // move the whole buffer again and again.
    const qsizetype most = m_cells.size() + 18 * cells.size();
    if (most > m_cells.capacity())
        m_cells.reserve(qMax(most, 2 * m_cells.capacity()));
    for (qsizetype c = 0; c < cells.size(); ++c) {
        const QVariant &v = cells.at(c);
        if (!v.isValid() || v.isNull())
            continue;
        // Each cell record is put together in place and appended at once.
        char cell[18];
        qToLittleEndian<quint16>(row, cell + 4);
        qToLittleEndian<quint16>(quint16(c), cell + 6);
        if (isNumber(v) || v.metaType().id() == QMetaType::QDate) {
            const bool date = v.metaType().id() == QMetaType::QDate;
            const double number = date ? dateSerial(v.toDate()) : v.toDouble();
            if (!std::isfinite(number))
                continue;
            qToLittleEndian<quint16>(kNumber, cell);
            qToLittleEndian<quint16>(14, cell + 2);
            qToLittleEndian<quint16>(date ? (bold ? kBoldDateXf : kDateXf)
                                          : (style == RowStyle::Footer ? kBoldWholeXf
                                                 : bold                ? kBoldXf
                                                                       : kPlainXf),
                                     cell + 8);
            qToLittleEndian<double>(number, cell + 10);
            m_cells.append(cell, 18);
        } else {
            qToLittleEndian<quint16>(kLabelSst, cell);
            qToLittleEndian<quint16>(10, cell + 2);
            qToLittleEndian<quint16>(bold ? kBoldXf : kPlainXf, cell + 8);
            qToLittleEndian<quint32>(stringIndex(v.toString()), cell + 10);
            m_cells.append(cell, 14);
        }
    }
    m_columns = qMax(m_columns, int(cells.size()));
    ++m_rows;
}

QByteArray Biff8Workbook::workbookStream() const
{
    const QByteArray head = streamHead(), tail = streamTail();
    QByteArray out = head + m_cells + tail;
    // Excel does not read a Workbook stream kept in the compound file's small-block area.
    if (out.size() < 4096)
        out.append(4096 - out.size(), '\0');
    return out;
}

QByteArray Biff8Workbook::streamHead() const
{
    QByteArray out;
    out.reserve(m_strings.size() * 24 + 4096);
    record(out, kBof, bof(0x0005));
    QByteArray d;
    put16(d, kUtf16);
    record(out, kInterfaceHdr, d);
    record(out, kInterfaceEnd, {});
    record(out, kCodepage, d);
    d.clear();
    for (quint16 v : {0, 0, 15000, 9000, 0x0038, 0, 0, 1, 600})
        put16(d, v);
    record(out, kWindow1, d);
    d.clear();
    put16(d, 0);   // dates count from 1900
    record(out, kDateMode, d);
    for (int i = 0; i < 5; ++i)
        record(out, kFont, font(i == 4));

    d.clear();
    const QString dateFormat = QStringLiteral("yyyy\\-mm\\-dd");
    put16(d, kDateFormat);
    put16(d, quint16(dateFormat.size()));
    put8(d, 1);
    putUtf16(d, dateFormat);
    record(out, kFormat, d);

    record(out, kXf, xf(0, 0, true, 0));
    for (int i = 1; i < 15; ++i)
        record(out, kXf, xf(0, 0, true, 0xF4));
    record(out, kXf, xf(0, 0, false, 0));                               // kPlainXf
    record(out, kXf, xf(0, kDateFormat, false, 0x04));                  // kDateXf
    record(out, kXf, xf(kBoldFont, 0, false, 0x08));                    // kBoldXf
    record(out, kXf, xf(kBoldFont, kWholeNumberFormat, false, 0x0C));   // kBoldWholeXf
    record(out, kXf, xf(kBoldFont, kDateFormat, false, 0x0C));          // kBoldDateXf

    d.clear();
    put16(d, 0x8000);   // the built-in Normal style on XF 0
    put8(d, 0);
    put8(d, 0xFF);
    record(out, kStyle, d);

    // The sheet's position is written once the global records are complete.
    const qsizetype sheetPositionAt = out.size() + 4;
    d.clear();
    put32(d, 0);
    put8(d, 0);
    put8(d, 0);
    put8(d, quint8(m_sheetName.size()));
    put8(d, 1);
    putUtf16(d, m_sheetName);
    record(out, kBoundSheet, d);

    sharedStrings(out, m_strings, m_stringRefs);
    record(out, kEof, {});

    const quint32 sheetStart = quint32(out.size());
    for (int i = 0; i < 4; ++i)
        out[sheetPositionAt + i] = char((sheetStart >> (8 * i)) & 0xff);

    record(out, kBof, bof(0x0010));
    for (qsizetype c = 0; c < m_widths.size() && c < kMaxColumns; ++c) {
        d.clear();
        put16(d, quint16(c));
        put16(d, quint16(c));
        // Widths count in 1/256 of the digit width, about 7 pixels in the default font.
        put16(d, quint16(qBound(256, m_widths.at(c) * 256 / 7, 255 * 256)));
        put16(d, kPlainXf);
        put16(d, 0);
        put16(d, 0);
        record(out, kColInfo, d);
    }
    d.clear();
    put32(d, 0);
    put32(d, quint32(m_rows));
    put16(d, 0);
    put16(d, quint16(m_columns));
    put16(d, 0);
    record(out, kDimensions, d);
    return out;
}

QByteArray Biff8Workbook::streamTail() const
{
    QByteArray out, d;
    for (quint16 v : {0x06B6, 0, 0, 64, 0, 0, 0, 0, 0})
        put16(d, v);
    record(out, kWindow2, d);
    record(out, kEof, {});
    return out;
}

void Biff8Workbook::save(const QString &path) const
{
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });
    // The stream goes out in its three parts: the cells are not copied into one whole first.
    const QByteArray head = streamHead(), tail = streamTail();
    const qsizetype size = head.size() + m_cells.size() + tail.size();
    const QByteArray padding(qMax<qsizetype>(0, 4096 - size), '\0');
    const auto failure = [&path](const QString &reason) {
        return VelmorError(tr("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), reason));
    };

    // The compound file is made in memory and written owner-only in one step: a failed write
    // leaves the previous file as it was, and the guests' data is never readable by others.
    std::unique_ptr<GsfOutput, decltype(&g_object_unref)> sink(gsf_output_memory_new(), &g_object_unref);
    std::unique_ptr<GsfOutfile, decltype(&g_object_unref)> ole(gsf_outfile_msole_new(sink.get()), &g_object_unref);
    std::unique_ptr<GsfOutput, decltype(&g_object_unref)> workbook(gsf_outfile_new_child(ole.get(), "Workbook", FALSE),
                                                                   &g_object_unref);
    bool ok = bool(workbook);
    for (const QByteArray *part : {&head, &m_cells, &tail, &padding})
        ok = ok
            && (part->isEmpty()
                || gsf_output_write(workbook.get(), size_t(part->size()),
                                    reinterpret_cast<const guint8 *>(part->constData())));
    ok = workbook && gsf_output_close(workbook.get()) && ok;
    ok = gsf_output_close(GSF_OUTPUT(ole.get())) && ok;
    ok = (gsf_output_is_closed(sink.get()) || gsf_output_close(sink.get())) && ok;
    if (!ok) {
        const GError *e = gsf_output_error(sink.get());
        throw failure(e ? QString::fromUtf8(e->message) : tr("the file could not be written"));
    }
    auto *memory = GSF_OUTPUT_MEMORY(sink.get());
    // The sink's own bytes, not a copy of them: the sink lives until the file is written.
    const QByteArray file = QByteArray::fromRawData(reinterpret_cast<const char *>(gsf_output_memory_get_bytes(memory)),
                                                    qsizetype(gsf_output_size(sink.get())));
    PrivateFile::write(path, file);
}
