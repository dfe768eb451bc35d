#pragma once

#include "RecordSetModel.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

class AppError;
struct FirebirdTarget;

// The one connection of the program to the open account set: opening it, the reconnection
// policy, statements, paged reading and the idle disconnection. It never shows anything:
// failures are thrown as AppError (DatabaseError for the engine's).
class AccountSetConnection
{
public:
    explicit AccountSetConnection(QString connectionName);
    ~AccountSetConnection();
    AccountSetConnection(const AccountSetConnection &) = delete;
    AccountSetConnection &operator=(const AccountSetConnection &) = delete;

    const QString &name() const { return m_name; }

    // Whose name and password a connection logs in with: a refused login means something else
    // to the user when the name and password come from the hosted-service key.
    enum class Credentials
    {
        Settings,
        HostedKey
    };

    // Opens the connection (closing one that was open); throws openFailure(failurePrefix, ...)
    // on failure. The same prefix reports a failed reconnection later.
    void open(const FirebirdTarget &target, const QString &failurePrefix,
              Credentials credentials = Credentials::Settings);
    void close();

    // The failure of opening a connection the way the user reads it: the prefix, then what went
    // wrong in the program's words (a refused login, no server answering, an unusable file);
    // the engine's text stays as the detail. A DatabaseError keeps its class.
    [[noreturn]] static void throwOpenFailure(const QString &prefix, const AppError &error,
                                              Credentials credentials = Credentials::Settings);
    // What a refused login with the hosted-service key means.
    static QString hostedKeyRefusedMessage();

    // The open connection; reconnects first when idleness took it offline.
    QSqlDatabase database();
    // A query on the connection, reading numbers as exact text.
    QSqlQuery query();
    // Prepares and runs one statement with positional values (SqlStatement::runReconnecting).
    QSqlQuery exec(const QString &sql, const QVariantList &values = {});
    // Loads one page (page 0 first) of pageSize rows of the statement into the model. On
    // failure the model is left empty and the failure thrown.
    void page(RecordSetModel &model, const QString &sql, int pageIndex, int pageSize);

    // Idle disconnection: one tick per second; IdleTicks ticks without user input take the
    // connection offline until its next use. A connection with a transaction of any kind open
    // on it stays, and the next tick tries again.
    static constexpr int IdleTicks = 90;
    void tick();
    void noteUserInput() { m_idleTicks = 0; }
    int idleTicks() const { return m_idleTicks; }
    bool isOffline() const { return m_offline; }

private:
    QString m_name;
    QString m_failurePrefix;
    Credentials m_credentials = Credentials::Settings;
    int m_idleTicks = 0;
    bool m_offline = false;
    // The columns of the paged queries run so far, by query text.
    QHash<QString, RecordSetModel::Columns> m_pageColumns;
};
