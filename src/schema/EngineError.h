#pragma once

#include "AppError.h"

#include <QString>

#include <cstdint>

class QSqlError;

// What kind of failure the Firebird engine reported, told apart by its SQL code, its status code
// and, as a last resort, its text (drivers and engine versions report different codes).
enum class EngineErrorKind
{
    Other,
    // The connection itself went away (server restarted, network cut, database shut down).
    ConnectionLost,
    // Another transaction holds or changed the row (update conflict, deadlock, lock time-out).
    LockConflict,
    // A primary or unique key already holds the value.
    UniqueViolation,
    // A row still refers to the row, or refers to one that does not exist.
    ForeignKeyViolation,
    // A number does not fit its column or an arithmetic operation overflowed.
    NumericOverflow,
    // A text is longer than its column.
    StringTooLong,
    // A value cannot be converted or breaks a NOT NULL or CHECK rule.
    InvalidValue,
    // The server refused the user name or password.
    LoginFailed,
    // No server answered when the connection was being opened.
    ServerUnreachable,
    // The database file cannot be opened, read or written (missing, unreadable, not a database,
    // disk full).
    DatabaseUnavailable,
};

// The one place that reads the engine's errors: their text, their class and the program's own
// Chinese message for each class.
class EngineError
{
public:
    // The class of an error by its codes and text; sqlCode 0 and engineCode 0 when unknown.
    static EngineErrorKind classify(int sqlCode, long engineCode, const QString &text);
    static EngineErrorKind classify(const QSqlError &error);
    // The program's message for a class, the way a user reads it.
    static QString message(EngineErrorKind kind);

    // The engine's own text of a QtSql error, without empty parts.
    static QString text(const QSqlError &error);
    // The engine's text of a client-library status vector, its lines joined by " - ".
    static QString statusText(const std::intptr_t *status);
    // The SQL code the driver put into a QtSql error (0 when it gave none).
    static int sqlCode(const QSqlError &error);
    // The status code the driver put into a QtSql error (0 when it gave none).
    static long engineCode(const QSqlError &error);
};

// A failure reported by the engine: the program's Chinese message of its class, the engine's text
// as detail, and the class and codes for callers that act on them (retry a conflict, reconnect).
class DatabaseError : public AppError
{
public:
    DatabaseError(EngineErrorKind kind, const QString &engineText, int sqlCode = 0,
                  long engineCode = 0);
    // The failure of a QtSql statement or connection.
    explicit DatabaseError(const QSqlError &error);
    // The failure recorded in a client-library status vector.
    static DatabaseError fromStatus(const std::intptr_t *status);

    EngineErrorKind kind() const { return m_kind; }
    int sqlCode() const { return m_sqlCode; }
    long engineCode() const { return m_engineCode; }
    bool isConnectionLost() const { return m_kind == EngineErrorKind::ConnectionLost; }
    // Another workstation got in between: the change is worth running again on fresh data.
    bool isConcurrentChange() const
    {
        return m_kind == EngineErrorKind::LockConflict ||
               m_kind == EngineErrorKind::UniqueViolation;
    }

    // A failure of the class whose message the program writes itself.
    DatabaseError(EngineErrorKind kind, const QString &message, const QString &detail, int sqlCode,
                  long engineCode);

private:
    EngineErrorKind m_kind;
    int m_sqlCode;
    long m_engineCode;
};

// The connection to the database server went away (server restarted, network cut). The
// connection has been closed, so the next use opens it again.
class ConnectionLost : public DatabaseError
{
public:
    ConnectionLost(const QString &message, const QString &engineText)
        : DatabaseError(EngineErrorKind::ConnectionLost, message, engineText, 0, 0)
    {}
    // With the program's message of a lost connection.
    explicit ConnectionLost(const QString &engineText)
        : ConnectionLost(EngineError::message(EngineErrorKind::ConnectionLost), engineText)
    {}
};
