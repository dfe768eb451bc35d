#pragma once

#include "EngineError.h"
#include "OpenTransactions.h"

#include <QSqlDatabase>

// Runs a multi-row change on a QtSql connection as one transaction: rolled back unless commit()
// was called. It counts as open on its connection (OpenTransactions) until it ends, so that no
// timer closes the connection under it. A connection found dead on the way is closed, so that the
// next use of it connects again instead of failing the same way once more. Failures are thrown
// as DatabaseError (ConnectionLost for a lost connection).
class Transaction
{
public:
    explicit Transaction(const QSqlDatabase &db);
    ~Transaction();
    void commit();

    // Open transactions of every kind in this process.
    static int active() { return OpenTransactions::total(); }

    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // The message of a commit whose answer was lost with the connection.
    static QString commitUnknownMessage();

private:
    QSqlDatabase m_db;
    OpenTransactions::Mark m_mark;
    bool m_done = false;
};
