#pragma once

#include "ConnectionParams.h"

#include <QSqlDatabase>
#include <QString>

// The catalogue of account sets (table MUTILDBTABLE of the management database) and the account
// set files in the folder data/ beside the executable. It owns the management connection, which
// stays open after an account set was chosen until the data module has loaded the session.
class AccountSetService
{
public:
    explicit AccountSetService(const QString &appPath);

    // Opens the management connection; throws AppError with the Chinese message.
    void connectLocal();
    // A login refused with the hosted-service key's own name and password is told as a wrong
    // or revoked key.
    void connectWith(const ConnectionParams &params, bool credentialsFromHostedKey = false);
    ConnectionParams localParams() const;
    QSqlDatabase database() const;
    void disconnect();

    // The list statement of the account-set window for a connection mode. A hosted key of a
    // customer's own user lists through the catalogue's view of that user's sets; an old key
    // (SYSDBA) still by the key itself.
    static QString listSql(int dbType, const QString &hostedKey);
    // Why the list of a connection mode is empty, when the user cannot see it himself: in the
    // hosted mode the key decides which sets are listed. Empty for the other modes.
    static QString emptyListReason(int dbType, const QString &hostedKey);

    QString dataDir() const { return m_appPath + QStringLiteral("data/"); }
    QString accountSetPath(const QString &name) const;
    QString templatePath() const { return dataDir() + QStringLiteral("qcSale.FDB"); }
    QString managementPath() const { return dataDir() + QStringLiteral("MUTILDB.FDB"); }

    // An empty text when the name may be used as a file name inside data/, otherwise the reason.
    static QString nameProblem(const QString &name);

    // Copies the template to the new set's file (never over an existing file) and registers it
    // with the given password. Returns false when the file could not be copied; throws AppError
    // when registering fails, after removing the copy.
    bool create(const QString &name, const QString &note, const QString &password);
    // Lists an account-set file that is already in data/. Throws AppError.
    void registerExisting(const QString &name, const QString &note, const QString &password);
    // The names of the catalogue rows. Throws AppError.
    QStringList registeredNames();
    // The account-set files in data/ by name: every ".FDB" but the template, the management
    // database and hidden files.
    QStringList filesInDataDir() const;
    // Packs the set into `backupDir` ("删除前_" + name + "_" + the time + ".fbz", put into
    // `backupFile`), then removes the file, then the catalogue row; a row whose file has
    // vanished is removed alone. Returns false when the file could not be removed; throws
    // AppError when no backup could be written (nothing is removed then).
    bool remove(int id, const QString &name, const QString &backupDir,
                QString *backupFile = nullptr);
    void changePassword(int id, const QString &newPassword);
    static bool passwordMatches(const QString &stored, const QString &typed);

private:
    QString m_appPath;
};
