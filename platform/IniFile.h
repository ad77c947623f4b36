#pragma once

#include <QHash>
#include <QString>

#include <optional>

// A configuration file of sections and keys, every value taken exactly as written:
//
//   ; a comment, on a line of its own (a ';' or '#' after a value is part of the value)
//   [section]
//   key = value              the value runs to the end of the line, blanks around it dropped;
//                            ',', ';', '#', '\' and '"' inside it are kept as they are
//   key = "value"            quoted: taken exactly between the quotes, blanks included;
//                            \" stands for " and \\ for \ (any other \ is refused)
//
// A line that follows none of these forms, a quoted value left open or followed by more text,
// and a key given twice in one section are refused with the file, line, section and key named:
// a value is never read as something other than what was written.
class IniFile
{
public:
    // Throws VelmorError naming the file when it cannot be read or breaks the rules above.
    static IniFile read(const QString &path);
    // Reads `text` as the contents of a file named `path` (the name is only used in messages).
    static IniFile parse(const QString &path, const QString &text);

    std::optional<QString> value(const QString &section, const QString &key) const;
    QString path() const { return m_path; }

private:
    QString m_path;
    QHash<QString, QString> m_values;   // "section/key"
};
