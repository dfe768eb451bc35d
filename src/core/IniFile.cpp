#include "IniFile.h"

#include "AppError.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <optional>

namespace {

const QByteArray Utf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");

struct IniText
{
    QStringList lines; // without line ends
    bool hasBom = false;
    QString readError; // empty when the file was read or does not exist
};

IniText load(const QString &path)
{
    IniText text;
    QFile file(path);
    if (!file.exists())
        return text;
    if (!file.open(QIODevice::ReadOnly)) {
        text.readError = file.errorString();
        return text;
    }
    QByteArray data = file.readAll();
    file.close();
    if (data.startsWith(Utf8Bom)) {
        text.hasBom = true;
        data.remove(0, Utf8Bom.size());
    }
    // Only the one mark taken off above is the file's; QString::fromUtf8 would drop a second
    // one as well, and a write would then change what the first line says.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
    text.lines = QString(decoder(data)).split(QLatin1Char('\n'));
    for (QString &line : text.lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    // The line end of the last line leaves one empty piece behind.
    if (!text.lines.isEmpty() && text.lines.last().isEmpty())
        text.lines.removeLast();
    return text;
}

bool isIgnorable(const QString &trimmed)
{
    return trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) ||
           trimmed.startsWith(QLatin1Char('#'));
}

// The name of a "[Section]" line, or nullopt for any other line.
std::optional<QString> sectionNameOf(const QString &line)
{
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(QLatin1Char('[')))
        return std::nullopt;
    qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    if (close < 0)
        close = trimmed.size();
    return trimmed.mid(1, close - 1).trimmed();
}

struct KeyLine
{
    QString key;
    QString value;
};

std::optional<KeyLine> keyLineOf(const QString &line)
{
    const QString trimmed = line.trimmed();
    if (isIgnorable(trimmed) || trimmed.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
    if (equals < 0)
        return std::nullopt;
    return KeyLine{trimmed.left(equals).trimmed(), trimmed.mid(equals + 1).trimmed()};
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The index of the first header of the section, or -1. Like Windows, only the first section of a
// name counts when a file repeats it.
int findSection(const QStringList &lines, const QString &section)
{
    for (int i = 0; i < lines.size(); ++i) {
        const std::optional<QString> name = sectionNameOf(lines[i]);
        if (name && sameName(*name, section))
            return i;
    }
    return -1;
}

// One past the last line of the section whose header is at header.
int sectionEnd(const QStringList &lines, int header)
{
    int i = header + 1;
    while (i < lines.size() && !sectionNameOf(lines[i]))
        ++i;
    return i;
}

std::optional<QString> lookup(const QString &path, const QString &section, const QString &key)
{
    const IniText text = load(path);
    const int header = findSection(text.lines, section);
    if (header < 0)
        return std::nullopt;
    const int end = sectionEnd(text.lines, header);
    for (int i = header + 1; i < end; ++i) {
        const std::optional<KeyLine> entry = keyLineOf(text.lines[i]);
        if (entry && sameName(entry->key, key))
            return entry->value;
    }
    return std::nullopt;
}

} // namespace

IniFile::IniFile(const QString &path) : m_path(path) {}

bool IniFile::exists() const
{
    return QFileInfo(m_path).isFile();
}

bool IniFile::sectionExists(const QString &section) const
{
    return findSection(load(m_path).lines, section) >= 0;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    return lookup(m_path, section, key).value_or(def);
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    const std::optional<QString> value = lookup(m_path, section, key);
    if (!value)
        return def;
    bool ok = false;
    const int number = value->toInt(&ok, 10);
    return ok ? number : def;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    const QString failure = QStringLiteral("写入配置文件失败：") + m_path;
    // A line break would split the value into a second, meaningless line; values are one line.
    QString oneLine = value;
    oneLine.remove(QLatin1Char('\r'));
    oneLine.remove(QLatin1Char('\n'));

    IniText text = load(m_path);
    if (!text.readError.isEmpty())
        throw AppError(failure, text.readError); // writing now would lose the file's other lines

    const int header = findSection(text.lines, section);
    if (header < 0) {
        text.lines << QLatin1Char('[') + section + QLatin1Char(']')
                   << key + QLatin1Char('=') + oneLine;
    } else {
        const int end = sectionEnd(text.lines, header);
        int lastContent = header;
        bool replaced = false;
        for (int i = header + 1; i < end && !replaced; ++i) {
            const std::optional<KeyLine> entry = keyLineOf(text.lines[i]);
            if (entry && sameName(entry->key, key)) {
                text.lines[i] = entry->key + QLatin1Char('=') + oneLine;
                replaced = true;
            } else if (!isIgnorable(text.lines[i].trimmed())) {
                lastContent = i;
            }
        }
        // A new key goes after the section's last entry, before the blank lines and comments
        // that lead into the next section.
        if (!replaced)
            text.lines.insert(lastContent + 1, key + QLatin1Char('=') + oneLine);
    }

    QByteArray data = text.hasBom ? Utf8Bom : QByteArray();
    data += text.lines.join(QLatin1Char('\n')).toUtf8();
    data += '\n';

    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        throw AppError(failure, file.errorString());
    // Settings files hold the server password and the hosted key: the replacement is the
    // owner's alone before it takes the old file's place, also when an earlier release left the
    // file readable by others.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw AppError(failure, file.errorString());
    if (file.write(data) != data.size() || !file.commit())
        throw AppError(failure, file.errorString());
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

QStringList IniFile::readSectionLines(const QString &section) const
{
    const IniText text = load(m_path);
    const int header = findSection(text.lines, section);
    if (header < 0)
        return {};
    QStringList result;
    const int end = sectionEnd(text.lines, header);
    for (int i = header + 1; i < end; ++i) {
        if (keyLineOf(text.lines[i]))
            result << text.lines[i].trimmed();
    }
    return result;
}

QStringList IniFile::readSectionKeys(const QString &section) const
{
    const IniText text = load(m_path);
    const int header = findSection(text.lines, section);
    if (header < 0)
        return {};
    QStringList result;
    const int end = sectionEnd(text.lines, header);
    for (int i = header + 1; i < end; ++i) {
        const std::optional<KeyLine> entry = keyLineOf(text.lines[i]);
        if (entry && !result.contains(entry->key, Qt::CaseInsensitive))
            result << entry->key;
    }
    return result;
}
