#pragma once

#include "AccountSetConnection.h"
#include "AppError.h"
#include "ConnectionParams.h"
#include "DocumentNumbering.h"
#include "UserPermissions.h"

#include <QDate>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariantList>
#include <functional>
#include <optional>

class Decimal;
class RecordSetModel;
struct Session;
class Settings;

// The data module under the names the program's windows and services use: the connection to the
// open account set (AccountSetConnection), the numbering (DocumentNumbering), the session values
// (SessionValues) and the permission rows. Windows borrow its connection and never own one.
// It never shows anything: failures are thrown as AppError (DatabaseError for the engine's), and
// the windows' side (wait windows, messages, the idle tracking of the user's input) lives in
// app/windows (DataModuleWindows, IdleTracker).
class Tdm : public QObject
{
    Q_OBJECT

public:
    static const QString ConnectionName;           // the account-set connection (fdCon)
    static const QString ManagementConnectionName; // the account-set catalogue

    Tdm(Session &session, Settings &settings, QObject *parent = nullptr);
    ~Tdm() override;

    // Connects in the mode of the session's DBType and loads the session values. On failure
    // false is returned and the failure is kept in lastError(): the program then ends.
    bool DataModuleCreate();
    // Why the last DataModuleCreate() failed.
    const AppError &lastError() const { return m_lastError; }
    // Connects in the mode of the session's DBType; throws AppError with the Chinese message.
    void connectAccountSet();
    void DataModuleDestroy();

    // Each opens the account-set connection in one mode; throws AppError with the Chinese message.
    void ConnToLocalFireBird();
    void ConnToNetFireBird();
    void ConnToYunFireBird();
    // The parameters the three modes use, exactly as they are handed to the driver.
    ConnectionParams localParams() const;
    ConnectionParams netParams() const;
    ConnectionParams yunParams() const;

    // Loads the session values and closes the catalogue connection.
    void InitVar();

    AccountSetConnection &connection() { return m_connection; }
    // The open connection; reconnects first when idleness took it offline.
    QSqlDatabase database() { return m_connection.database(); }
    // A query on the connection, reading numbers as exact text.
    QSqlQuery query() { return m_connection.query(); }
    // Prepares and runs one statement with positional values; throws DatabaseError. A connection
    // lost in between is reopened and the statement run once more (not inside a transaction).
    QSqlQuery exec(const QString &sql, const QVariantList &values = {})
    {
        return m_connection.exec(sql, values);
    }

    // Reopens the model on one page of the statement (iPageSize rows) and returns PageIndex. On
    // failure the model is left empty and the failure thrown.
    int PageQuery(RecordSetModel &model, const QString &sql, int PageIndex);
    bool HaveValue(const QString &ATableName, const QString &AFieldName,
                   const QString &AFieldValue);
    QString GetZlClassCodeAndName(const QString &strTableName, int iID);

    // The next document code: prefix + today "yyyymmdd" + "-" + five-digit serial.
    QString GetBillCode(const QString &ATableName, const QString &AFieldName,
                        const QString &ABillCodeHeader);
    using MaxCodeReader = DocumentNumbering::MaxCodeReader;
    // The same code, read by a caller that numbers inside a transaction of its own.
    QString GetBillCode(const QString &ATableName, const QString &AFieldName,
                        const QString &ABillCodeHeader, const MaxCodeReader &readMax);
    // The next master-data code: one-letter prefix + five-digit serial; empty for a blank
    // argument. Throws AppError(AutoCodeFailed()) when the largest stored code has no number at
    // its place or the database fails.
    QString GetAutoCode(const QString &ATableName, const QString &AFieldName,
                        const QString &ABillCodeHeader);
    static QString AutoCodeFailed() { return DocumentNumbering::autoCodeFailed(); }

    // The outstanding amount of a delivery bill; empty while the receivable is empty.
    static std::optional<Decimal> CalcNoGet(const std::optional<Decimal> &ysMoney,
                                            const std::optional<Decimal> &getedMoney);

    // Idle disconnection: one tick per second (the windows' IdleTracker ticks it); 90 ticks
    // without a key press or mouse move take the connection offline until its next use. A
    // connection with a transaction of any kind open on it stays.
    void conOfflineTimerTimer() { m_connection.tick(); }
    // The user pressed a key or moved the mouse.
    void noteUserInput() { m_connection.noteUserInput(); }
    int appNoOps() const { return m_connection.idleTicks(); }
    bool isOffline() const { return m_connection.isOffline(); }
    static constexpr int IdleTicks = AccountSetConnection::IdleTicks;

    // Tests fix "today" of the numbering.
    void setToday(std::function<QDate()> today) { m_numbering.setToday(std::move(today)); }
    QDate today() const { return m_numbering.today(); }

    // The logged-in operator's permission rows, read by MenuPop at login.
    UserPermissions &permissions() { return m_permissions; }

    Session &session() { return m_session; }
    Settings &settings() { return m_settings; }

private:
    QString maxCode(const QString &sql, const QString &stem);

    Session &m_session;
    Settings &m_settings;
    AccountSetConnection m_connection;
    DocumentNumbering m_numbering;
    AppError m_lastError{QString()};
    UserPermissions m_permissions;
};
