/*
 * Reads UTF-8 text of sections and key lines into a hash and answers lookups from it. read loads
 * and decodes the whole file, then parse goes through it line by line, carrying the current
 * section and line number along. The first fault throws, so a caller receives a completely parsed
 * object or none. A lookup tells a missing key, nullopt, from a key with an empty value.
 */
#include "platform/IniFile.h"

#include "platform/VelmorError.h"

#include <QFile>
#include <QStringDecoder>

namespace {

bool isBlank(QChar c)
{
    // Other white space, such as a no-break space, is not trimmed and stays part of the value.
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

QString trimBlanks(QStringView text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin).toString();
}

// Messages name where the fault is, never the value: it may be a password.
[[noreturn]] void refuse(const QString &path, int line, const QString &section, const QString &key, const QString &what)
{
    const QString place = key.isEmpty() ? QStringLiteral("%1, line %2").arg(path).arg(line)
                                        : QStringLiteral("%1, line %2, [%3] %4").arg(path).arg(line).arg(section, key);
    throw VelmorError(QStringLiteral("The configuration file %1: %2").arg(place, what));
}

}   // namespace

IniFile IniFile::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw VelmorError(QStringLiteral("The configuration file %1 cannot be read: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    // readAll returns what it got even when reading fails midway; without this test a cut-off file
    // would be parsed as if it were whole.
    if (file.error() != QFileDevice::NoError)
        throw VelmorError(QStringLiteral("The configuration file %1 cannot be read: %2").arg(path, file.errorString()));
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (utf8.hasError())
        throw VelmorError(QStringLiteral("The configuration file %1 is not UTF-8 text.").arg(path));
    return parse(path, text);
}

IniFile IniFile::parse(const QString &path, const QString &text)
{
    IniFile ini;
    ini.m_path = path;
    QString section;
    int number = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString raw : lines) {
        ++number;
        // A byte order mark would otherwise hide the bracket or comment sign that opens the first
        // line.
        if (number == 1 && raw.startsWith(QChar(0xfeff)))
            raw.remove(0, 1);
        // Splitting at \n leaves the \r of a Windows line end, which trimBlanks does not remove.
        if (raw.endsWith(QLatin1Char('\r')))
            raw.chop(1);
        const QString line = trimBlanks(raw);
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']')) || line.size() < 3)
                refuse(path, number, {}, {}, QStringLiteral("a section name must stand alone between [ and ]."));
            // A section named again later continues the earlier one, since values are stored by
            // section name and key.
            section = trimBlanks(QStringView(line).mid(1, line.size() - 2));
            continue;
        }
        // The first equals sign splits the line: a=b=c gives the key a and the value b=c. A result
        // of 0 means an empty key, and -1 no sign at all.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            refuse(path, number, {}, {}, QStringLiteral("expected a section [name], a key=value line or a comment."));
        const QString key = trimBlanks(QStringView(line).left(equals));
        const QString written = trimBlanks(QStringView(line).mid(equals + 1));

        QString value;
        if (written.startsWith(QLatin1Char('"'))) {
            qsizetype i = 1;
            bool closed = false;
            for (; i < written.size(); ++i) {
                const QChar c = written.at(i);
                if (c == QLatin1Char('"')) {
                    closed = true;
                    break;
                }
                if (c == QLatin1Char('\\')) {
                    // At the end of the text `next` is a null character, which the test below
                    // refuses, so nothing is read past the end.
                    const QChar next = i + 1 < written.size() ? written.at(i + 1) : QChar();
                    if (next != QLatin1Char('"') && next != QLatin1Char('\\'))
                        refuse(path, number, section, key,
                               QStringLiteral("inside quotes a backslash must be written \\\\ and a quote \\\"."));
                    value += next;
                    // Steps over the escaped character, so that an escaped quote is not taken for
                    // the closing one.
                    ++i;
                    continue;
                }
                value += c;
            }
            if (!closed)
                refuse(path, number, section, key, QStringLiteral("the quoted value has no closing quote."));
            // Here i stands on the closing quote: for "ab" it is 3 and the size is 4. Blanks after
            // the quote were already trimmed.
            if (i + 1 != written.size())
                refuse(path, number, section, key, QStringLiteral("nothing may follow the closing quote of a value."));
        } else {
            value = written;
        }

        // Keys above the first section line are stored under an empty section name. Names are
        // compared with their case.
        const QString id = section + QLatin1Char('/') + key;
        if (ini.m_values.contains(id))
            refuse(path, number, section, key, QStringLiteral("the key is given twice."));
        ini.m_values.insert(id, value);
    }
    return ini;
}

std::optional<QString> IniFile::value(const QString &section, const QString &key) const
{
    const auto it = m_values.constFind(section + QLatin1Char('/') + key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}
