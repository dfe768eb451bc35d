#pragma once

#include <QString>
#include <QStringList>

// A Windows-style INI file ("[Section]" lines followed by "Key=Value" lines), such as SysSet.ini
// and the layout files. Section and key names match without regard to letter case, as users and
// older files spell them freely. The file is UTF-8 (a byte-order mark is accepted) and may use
// CRLF or LF line ends.
//
// Nothing is cached: every read opens and reads the file again, and every write reads the current
// file, changes the one line and replaces the whole file atomically. So several windows (or
// processes) writing different keys never undo each other's changes, and a crash never leaves a
// half-written file. A write keeps comments, blank lines, other keys and the existing spelling of
// section and key names, and writes LF line ends. A written file is readable and writable by its
// owner only (mode 0600), whatever mode it had before.
//
// Values are single lines: line breaks in a written value are removed.
class IniFile
{
public:
    explicit IniFile(const QString &path);

    QString path() const { return m_path; }
    bool exists() const;
    bool sectionExists(const QString &section) const;

    // The value trimmed of surrounding blanks; def when the file, the section or the key is
    // missing. A key that is present with an empty value gives an empty text, not def.
    QString readString(const QString &section, const QString &key, const QString &def) const;
    // def also when the value is not a decimal integer in the range of int.
    int readInteger(const QString &section, const QString &key, int def) const;

    // Throws AppError when the file cannot be read or written. Creates the file when it is
    // missing, but no folder.
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);

    // The "key=value" lines of a section as stored (trimmed), without blank and comment lines.
    QStringList readSectionLines(const QString &section) const;
    // The key names of a section in file order, each once, spelled as stored.
    QStringList readSectionKeys(const QString &section) const;

private:
    QString m_path;
};
