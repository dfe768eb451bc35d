#pragma once

#include "ServerConfig.h"

#include <QDate>
#include <QList>
#include <QString>

// The account sets of the server's data folder and its catalogue Mutildb.FDB, managed by the
// server companion. Databases are reached through the Firebird server (never a second engine on
// a file the server has open), and backups are made by Firebird's own gbak while the account set
// stays in use. Safe to use from several threads: each call opens its own connection.
class ServerAccountSets
{
public:
    struct Entry
    {
        int id = 0;
        QString name;
        QDate date;
        QString note;
        int customerId = 0; // hosted installations: the customer the set belongs to, else 0
    };

    explicit ServerAccountSets(ServerConfig config);
    const ServerConfig &config() const { return m_config; }

    // Creates what a new data folder needs: the template account set and the catalogue (with the
    // hosted customers' table when `hosted`). Existing files are kept.
    void init(bool hosted);

    // An empty text when `name` names an account-set file inside the data folder (and is not the
    // template or the catalogue), else the reason.
    static QString nameProblem(const QString &name);
    QString accountSetPath(const QString &name) const;
    // A valid name whose file exists.
    bool exists(const QString &name) const;

    QList<Entry> list() const;
    // Copies the template (through a gbak round trip, so a template in use is no obstacle) and
    // registers the set. Throws AppError with the Chinese message.
    void create(const QString &name, const QString &note, const QString &password,
                int customerId = 0);
    // Backs the set up into the backup folder first (returns that file), then drops the database
    // (refused by Firebird while a workstation is connected) and removes its catalogue row.
    QString remove(const QString &name);
    void changePassword(const QString &name, const QString &newPassword);
    // A consistent backup of the set packed as ".fbz" into the backup folder; returns its path.
    QString backup(const QString &name) const;
    // Same, to a given file name (the download's temporary file).
    void backupTo(const QString &name, const QString &fbzPath) const;
    // Replaces the set's database by the one packed in `fbzPath`. The current database is backed
    // up first (returned), then shut down for the swap. A set missing from the catalogue is
    // registered with `password`.
    // With `customerId` the set belongs to that hosted customer afterwards; without it a set that
    // belonged to a customer still does. Either way the customer's user gets its rights in the
    // restored database and nobody else keeps any.
    QString restore(const QString &name, const QString &fbzPath, const QString &password,
                    int customerId = 0);
    // A hosted customer as the operator hands it out: its number, its own Firebird user and the
    // key its workstations carry (shown once; the catalogue keeps only a digest of it).
    struct Customer
    {
        int id = 0;
        QString user;
        QString key;
    };
    // Registers a hosted customer with a Firebird user of its own: no rights anywhere but its own
    // account sets and its rows of the catalogue's view CUSTOMERSETS. `host` is the name or
    // address under which workstations reach this server (the key's fourth word).
    Customer addCustomer(const QString &name, const QString &host);
    struct CustomerEntry
    {
        int id = 0;
        QString name;
        QString user; // empty for a customer still on an old key
        int sets = 0;
    };
    // The hosted customers, by number. Throws AppError on a LAN catalogue.
    QList<CustomerEntry> customers() const;
    // A new password and key for a customer; one registered with an old key (which carried the
    // server's SYSDBA password) gets its own user here. Its account sets are granted again.
    Customer renewCustomerKey(int customerId, const QString &host);
    // Adds what later versions keep about hosted customers (their Firebird user, the secret of the
    // exchange, the view of a customer's own sets) to a hosted catalogue that lacks it; nothing
    // on a LAN catalogue.
    void upgradeCatalogue();
    // Removes what a companion killed in the middle of its work left in the data and backup
    // folders: its temporary copies (".tmp-<pid>-*", only of processes that are gone) and
    // downloads (".download-*.fbz"), none that a live process holds open. Returns those removed.
    QStringList removeLeftovers() const;

private:
    // The customer's user gets every right on the set's objects (after the set is brought up to
    // date), and every other user and PUBLIC loses whatever the file carried.
    void grantToCustomer(const QString &setName, const QString &user) const;
    // Takes every right away from every user but `keep`, the owner and SYSDBA, in the database
    // file `fileStem`.FDB of the data folder.
    void revokeForeignRights(const QString &fileStem, const QString &keep) const;
    // Throws AppError (the engine's message as detail) unless the user logs in with the password.
    void checkLogin(const QString &user, const QString &password) const;
    QString timestampedBackupPath(const QString &name) const;
    // Runs a Firebird utility with the server's credentials in its environment, never on its
    // command line. Throws AppError(failure, the tool's message).
    void runTool(const QString &program, const QStringList &arguments,
                 const QString &failure) const;
    QString serviceManager() const;
    void gbakCopy(const QString &sourcePath, const QString &targetPath) const;

    ServerConfig m_config;
};
