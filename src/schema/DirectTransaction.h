#pragma once

#include "EngineError.h"
#include "OpenTransactions.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <atomic>
#include <cstdint>
#include <functional>

// A transaction on the attachment of an open QtSql Firebird connection, run straight through the
// client library, for the statements a save sends many times. Its statements stay prepared for as
// long as the connection lives (QtSql prepares again in every transaction and pays for a cursor
// it never opened after every execute). Every value is a bound parameter. Rolled back unless
// committed.
class DirectTransaction
{
public:
    // A failed statement: the program's message of its class, the engine's text as detail, and
    // its codes for telling a conflict with another workstation from other failures. With both
    // codes 0 it is the program's own refusal, whose text is the detail.
    class Failure : public DatabaseError
    {
    public:
        Failure(const QString &detail, int sqlCode, long engineCode)
            : DatabaseError(
                  EngineError::classify(sqlCode, engineCode, detail),
                  sqlCode == 0 && engineCode == 0
                      ? QString()
                      : EngineError::message(EngineError::classify(sqlCode, engineCode, detail)),
                  detail, sqlCode, engineCode)
        {}
    };

    // Starts a read-write snapshot transaction that waits on locks, the kind QtSql starts. It
    // counts as open on its connection (OpenTransactions) until it ends, so that no timer closes
    // the connection under it. Throws Failure when the connection is not an open Firebird
    // connection. With a lock time-out (seconds, 1..127) a wait on another transaction's lock
    // longer than that fails as a lock conflict instead of lasting until the other ends or the
    // engine's deadlock detection (about 10 s) breaks it: two transactions inserting the same
    // unique key at the same moment can wait for each other inside the engine.
    explicit DirectTransaction(const QSqlDatabase &db, int lockTimeoutSeconds = 0);
    ~DirectTransaction();
    DirectTransaction(const DirectTransaction &) = delete;
    DirectTransaction &operator=(const DirectTransaction &) = delete;

    void commit();

    // Runs one statement.
    void execute(const QString &sql, const QVariantList &values = {});
    // Runs one statement and returns the number of rows it inserted, updated or deleted (one more
    // round trip on a server).
    int executeCount(const QString &sql, const QVariantList &values = {});
    // Runs a query and returns its first row (empty when there is none). Integers arrive as
    // qint64, scaled numbers as their exact text, texts as they are stored, dates as QDate.
    QVariantList firstRow(const QString &sql, const QVariantList &values = {});
    // Inserts the rows into the table by as few statements as it can: blocks of up to
    // BigBlockRows rows, each one statement whose values are all parameters. Every row gives one
    // value for each column, in order.
    void insertRows(const QString &table, const QStringList &columns,
                    const QList<QVariantList> &rows);

    static constexpr int SmallBlockRows = 10;
    static constexpr int BigBlockRows = 50;
    // The text of a block inserting up to `rows` rows: the first parameter is how many of them
    // are used, then each row's values.
    static QString insertBlock(const QString &table, const QStringList &columns, int rows);

    // Statements sent to the engine by this process, for counting round trips.
    static quint64 statementsSent() { return s_sent.load(); }

    // A statement kept prepared on a connection (inside the implementation).
    struct Prepared;

private:
    Prepared &prepared(const QString &sql);
    // The statement known by `key` (which no statement text equals), prepared from sqlOf().
    Prepared &prepared(const QString &key, const std::function<QString()> &sqlOf);
    void run(Prepared &p, const QVariantList &values, QVariantList *row);
    int changedRows(Prepared &p);
    [[noreturn]] void fail();

    QString m_connectionName;
    OpenTransactions::Mark m_mark;
    unsigned int m_db = 0;
    unsigned int m_transaction = 0;
    std::intptr_t m_status[20] = {};
    static inline std::atomic<quint64> s_sent{0};
};
