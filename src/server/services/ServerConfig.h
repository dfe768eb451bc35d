#pragma once

#include "FirebirdConnection.h"

#include <QString>

// The settings of the server companion, read from its own INI file (section [Server]). The
// Firebird password is stored Base64-encoded like the workstations' PWD; that is no protection,
// so the file must be readable by its owner only.
struct ServerConfig
{
    // The folder holding Mutildb.FDB, the template qcSale.FDB and one ".FDB" per account set; it
    // is what "dir" answers, always ending in "/".
    QString dataDir;
    // Where server-side backups (".fbz") are kept; the Firebird server must be able to write it.
    QString backupDir;
    // Empty or "lan": every loopback and private-network address of this machine, never a public
    // one. Otherwise the one address given.
    QString bindAddress;
    quint16 servicePort = 9290;
    QString firebirdHost = QStringLiteral("127.0.0.1");
    int firebirdPort = 9291;
    QString firebirdUser = QStringLiteral("SYSDBA");
    QString firebirdPassword;
    // The password of a new account set when none is given.
    QString defaultPassword = QStringLiteral("masterkey");
    // Requests served at once; a complete, proven request beyond that is told the server is busy.
    int maxClients = 16;
    // Connections of one peer address at once, from the first byte to the last.
    int maxClientsPerAddress = 4;
    // Connections still sending their request line or proof, from every address together.
    int maxPending = 64;
    int maxLineLength = 1024;
    // The whole request line (and, once challenged, the proof line) must arrive within this time
    // from the connection or the challenge: a client sending a byte a second holds nothing long.
    int requestTimeoutMs = 5000;
    // A download whose client neither reads nor asks for the next block for this long is dropped.
    int stallTimeoutMs = 15000;
    // "bak" of a set whose last backup succeeded less than this long ago answers with that backup
    // instead of making another.
    int backupMinIntervalMs = 60000;
    // Server backups of a set kept after a new one: the newest this many (0: no limit) ...
    int backupKeepCount = 20;
    // ... and none older than this many days (0: no limit).
    int backupKeepDays = 0;
    // A backup or download that would leave less free space than this on the backup folder's disk
    // is refused.
    qint64 minFreeBytes = qint64(1024) * 1024 * 1024;
    // Where each exchange request is logged (one line each); empty: standard error (the journal).
    QString requestLogPath;
    // The Firebird utilities (tests point these at other builds if needed).
    QString gbakPath = QStringLiteral("gbak");
    QString gfixPath = QStringLiteral("gfix");

    // Reads the file; throws AppError when it is missing or the data folder is not set.
    static ServerConfig read(const QString &path);
    // The password also comes from the environment variable QCSALE_FB_PASSWORD, which wins.
    // The Firebird target of a database file in the data folder.
    FirebirdTarget target(const QString &fileName) const;
    QString managementPath() const { return dataDir + QStringLiteral("Mutildb.FDB"); }
    QString templatePath() const { return dataDir + QStringLiteral("qcSale.FDB"); }
    // Whether anyone but the owner may read the file (it holds the password).
    static bool readableByOthers(const QString &path);
};
