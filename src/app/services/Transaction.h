#pragma once

#include "AppError.h"
#include "FirebirdConnection.h"

#include <QSqlDatabase>
#include <QSqlError>

#include <atomic>

// Runs a multi-row change as one transaction: rolled back unless commit() was called.
class Transaction
{
public:
    explicit Transaction(QSqlDatabase db) : m_db(std::move(db))
    {
        if (!m_db.transaction())
            throw AppError(QString(), FirebirdConnection::errorText(m_db.lastError()));
        ++s_active;
    }
    ~Transaction()
    {
        if (!m_done) {
            m_db.rollback();
            --s_active;
        }
    }
    // Open transactions of this process; the idle disconnection waits while one runs. Counted
    // atomically: a worker thread (a report query, a server client) may run its own.
    static int active() { return s_active.load(); }
    void commit()
    {
        if (!m_db.commit())
            throw AppError(QString(), FirebirdConnection::errorText(m_db.lastError()));
        m_done = true;
        --s_active;
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    QSqlDatabase m_db;
    bool m_done = false;
    static inline std::atomic<int> s_active{0};
};
