/*
 * Builds a connection as an ordered list of "Name=Value" texts and reads it back into the separate
 * fields of a FirebirdTarget. Each factory fills the list for one kind of connection, and target()
 * looks the entries up by name, so both sides must use the same names, letter case aside. The LAN
 * values come from the settings and the hosted ones from a decoded key.
 */
#include "ConnectionParams.h"

#include "AppError.h"
#include "Settings.h"

#include <QByteArray>
#include <QRegularExpression>

namespace {
QString item(const char *name, const QString &value)
{
    return QString::fromLatin1(name) + QLatin1Char('=') + value;
}
} // namespace

ConnectionParams ConnectionParams::local(const QString &databasePath)
{
    // No Server entry is written, so target() leaves host and port at their defaults for a local
    // file.
    ConnectionParams p;
    p.m_items = {QStringLiteral("DriverID=FB"), QStringLiteral("CharacterSet=UNICODE_FSS"),
                 item("database", databasePath), QStringLiteral("User_Name=SYSDBA")};
    return p;
}

ConnectionParams ConnectionParams::lan(const QString &password, const QString &loginName,
                                       const QString &serverIp, const QString &serverPort,
                                       const QString &database)
{
    ConnectionParams p;
    p.m_items = {QStringLiteral("DriverID=FB"),
                 QStringLiteral("CharacterSet=UNICODE_FSS"),
                 item("PassWord", password.trimmed()),
                 item("User_Name", loginName.trimmed()),
                 QStringLiteral("Protocol=TCPIP"),
                 item("Server", serverIp.trimmed() + QLatin1Char('/') + serverPort.trimmed()),
                 item("database", database)};
    return p;
}

ConnectionParams ConnectionParams::hosted(const HostedKey &key, const QString &database)
{
    ConnectionParams p;
    p.m_items = {
        QStringLiteral("DriverID=FB"),    QStringLiteral("CharacterSet=UNICODE_FSS"),
        item("PassWord", key.password),   item("User_Name", key.user),
        QStringLiteral("Protocol=TCPIP"), item("Server", key.host + QStringLiteral("/9291")),
        item("database", database)};
    return p;
}

QString ConnectionParams::value(const QString &name) const
{
    // The first entry of that name wins; a name that is not in the list gives a null text.
    for (const QString &it : m_items) {
        // Splitting at the first "=" keeps later ones in the value: "PassWord=a=b" gives "a=b".
        const int eq = it.indexOf(QLatin1Char('='));
        if (eq > 0 && it.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return it.mid(eq + 1);
    }
    return QString();
}

FirebirdTarget ConnectionParams::target() const
{
    FirebirdTarget t;
    t.database = value(QStringLiteral("database"));
    t.user = value(QStringLiteral("User_Name"));
    t.password = value(QStringLiteral("PassWord"));
    const QString server = value(QStringLiteral("Server"));
    if (!server.isEmpty()) {
        // "host/port"; a host given without a port uses the server's default.
        const int slash = server.lastIndexOf(QLatin1Char('/'));
        // "dbhost/3051" gives host "dbhost" and port 3051; a port that is not a number, as in
        // "dbhost/x", becomes 0.
        if (slash > 0) {
            t.host = server.left(slash);
            bool ok = false;
            const int port = server.mid(slash + 1).toInt(&ok);
            t.port = ok ? port : 0;
        } else {
            t.host = server;
        }
    }
    return t;
}

LanServerConfig LanServerConfig::read(const Settings &settings)
{
    LanServerConfig c;
    c.serverIp = settings.readString(Settings::Key::ServerIP).trimmed();
    c.serverPort = settings.readString(Settings::Key::ServerPort).trimmed();
    c.loginName = settings.readString(Settings::Key::LoginName).trimmed();
    c.password = settings.serverPassword().trimmed();
    return c;
}

HostedKey HostedKey::parse(const QString &rawKey)
{
    const QString text = QString::fromUtf8(QByteArray::fromBase64(rawKey.trimmed().toLatin1()));
    // Empty words are kept, so two blanks in a row push the later words one place on. Base64
    // decoding skips characters it cannot use instead of failing, so the word count is the check
    // made here.
    const QStringList words = text.split(QLatin1Char(' '));
    if (words.size() < 5)
        throw AppError(QStringLiteral("云端身份验证密匙无效，请重新配置密匙。"));
    HostedKey k;
    k.host = words.at(3).trimmed();
    k.password = words.at(4).trimmed();
    const QString user = words.at(2).trimmed();
    // The third word is used only when the marker leads the key and the word is not blank.
    k.user =
        words.at(0) == QLatin1String(Marker) && !user.isEmpty() ? user : QStringLiteral("SYSDBA");
    return k;
}
