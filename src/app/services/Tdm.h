#pragma once

#include "AppError.h"
#include "ConnectionParams.h"
#include "RecordSetModel.h"
#include "UserPermissions.h"

#include <QDate>
#include <QHash>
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

// The data module: owns the one connection to the open account set, loads the session values and
// offers the query services every window uses. Windows borrow its connection and never own one.
// It never shows anything: failures are thrown as AppError (DatabaseError for the engine's), and
// the windows' side (wait window, messages, the idle tracking of the user's input) lives in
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

    void InitVar();

    // The open connection; reconnects first when idleness took it offline.
    QSqlDatabase database();
    // A query on the connection, reading numbers as exact text.
    QSqlQuery query();
    // Prepares and runs one statement with positional values; throws AppError with the
    // database's message on failure. A connection lost in between is reopened and the statement
    // run once more.
    QSqlQuery exec(const QString &sql, const QVariantList &values = {});

    // Reopens the model on one page of the statement (iPageSize rows) and returns PageIndex. On
    // failure the model is left empty and DatabaseError is thrown.
    int PageQuery(RecordSetModel &model, const QString &sql, int PageIndex);
    bool HaveValue(const QString &ATableName, const QString &AFieldName,
                   const QString &AFieldValue);
    QString GetZlClassCodeAndName(const QString &strTableName, int iID);

    // The next document code: prefix + today "yyyymmdd" + "-" + five-digit serial.
    QString GetBillCode(const QString &ATableName, const QString &AFieldName,
                        const QString &ABillCodeHeader);
    // Reads the largest stored code starting with a stem: gets the statement, whose one
    // parameter is the stem, and the stem; returns the code or an empty text.
    using MaxCodeReader = std::function<QString(const QString &sql, const QString &stem)>;
    // The same code, read by a caller that numbers inside a transaction of its own.
    QString GetBillCode(const QString &ATableName, const QString &AFieldName,
                        const QString &ABillCodeHeader, const MaxCodeReader &readMax);
    // The next master-data code: one-letter prefix + five-digit serial; empty for a blank
    // argument. Throws AppError(AutoCodeFailed) when the largest stored code has no number at
    // its place or the database fails.
    QString GetAutoCode(const QString &ATableName, const QString &AFieldName,
                        const QString &ABillCodeHeader);
    static QString AutoCodeFailed();

    // The outstanding amount of a delivery bill; empty while the receivable is empty.
    static std::optional<Decimal> CalcNoGet(const std::optional<Decimal> &ysMoney,
                                            const std::optional<Decimal> &getedMoney);

    // Idle disconnection: one tick per second (the windows' IdleTracker ticks it); 90 ticks
    // without a key press or mouse move take the connection offline until its next use. A
    // connection with a transaction of any kind open on it stays.
    void conOfflineTimerTimer();
    // The user pressed a key or moved the mouse.
    void noteUserInput() { m_appNoOps = 0; }
    int appNoOps() const { return m_appNoOps; }
    bool isOffline() const { return m_offline; }
    static constexpr int IdleTicks = 90;

    // Tests fix "today" of the numbering.
    void setToday(std::function<QDate()> today) { m_today = std::move(today); }
    QDate today() const { return m_today(); }

    // The logged-in operator's permission rows, read by MenuPop at login.
    UserPermissions &permissions() { return m_permissions; }

    Session &session() { return m_session; }
    Settings &settings() { return m_settings; }

private:
    void openWith(const ConnectionParams &params, const QString &failurePrefix);
    static QString maxCodeSql(const QString &table, const QString &field);
    QString maxCode(const QString &table, const QString &field, const QString &stem);

    Session &m_session;
    Settings &m_settings;
    AppError m_lastError{QString()};
    int m_appNoOps = 0;
    bool m_offline = false;
    QString m_failurePrefix;
    std::function<QDate()> m_today;
    UserPermissions m_permissions;
    // The columns of the paged queries run so far, by query text.
    QHash<QString, RecordSetModel::Columns> m_pageColumns;
};
