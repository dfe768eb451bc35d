#pragma once

#include "FirebirdConnection.h"

#include <QStringList>

class Settings;

// The parameters of one database connection, kept as the ordered "Name=Value" list the program
// has always used, and turned into what the Firebird driver needs. The character set named
// UNICODE_FSS is opened as UTF8, its superset.
class ConnectionParams
{
public:
    // Embedded engine on a local file.
    static ConnectionParams local(const QString &databasePath);
    // A Firebird server on the local network (mode 929).
    static ConnectionParams lan(const QString &password, const QString &loginName,
                                const QString &serverIp, const QString &serverPort,
                                const QString &database);
    // The hosted server (mode 912) on port 9291, as the key's user.
    static ConnectionParams hosted(const struct HostedKey &key, const QString &database);

    const QStringList &items() const { return m_items; }
    QString value(const QString &name) const;
    FirebirdTarget target() const;

private:
    QStringList m_items;
};

// The server values of section Servercfg that the LAN mode reads, already trimmed and decoded.
struct LanServerConfig
{
    QString serverIp;
    QString serverPort;
    QString loginName;
    QString password;

    static LanServerConfig read(const Settings &settings);
};

// The hosted-service key: Base64 of a UTF-8 text of blank-separated words; the fourth word is the
// server host and the fifth the database password. A key issued for a customer of its own begins
// with the word "QCYUN2" and names the customer's Firebird user in its third word, which can reach
// that customer's account sets and nothing else; older keys are for SYSDBA.
struct HostedKey
{
    static constexpr const char *Marker = "QCYUN2";

    QString host;
    QString user;
    QString password;

    // Whether the key names a customer's own user (else it is an old key for SYSDBA).
    bool hasOwnUser() const { return user != QLatin1String("SYSDBA"); }

    // Throws AppError when the key does not decode into at least five words.
    static HostedKey parse(const QString &rawKey);
};
