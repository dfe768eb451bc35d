#pragma once

#include "AppError.h"
#include "FirebirdConnection.h"

#include <QSqlDatabase>
#include <QSqlError>

#include <atomic>

// Runs a multi-row change as one transaction: rolled back unless commit() was called. A
// connection found dead on the way is closed, so that the next use of it connects again instead
// of failing the same way once more.
class Transaction
{
public:
    explicit Transaction(QSqlDatabase db) : m_db(std::move(db))
    {
        if (!m_db.transaction()) {
            const QSqlError error = m_db.lastError();
            if (FirebirdConnection::isConnectionLost(error)) {
                m_db.close();
                throw ConnectionLost(QStringLiteral("与服务器的连接已断开。"),
                                     FirebirdConnection::errorText(error));
            }
            throw AppError(QString(), FirebirdConnection::errorText(error));
        }
        ++s_active;
    }
    ~Transaction()
    {
        if (!m_done) {
            if (!m_db.rollback() && FirebirdConnection::isConnectionLost(m_db.lastError()))
                m_db.close();
            --s_active;
        }
    }
    // Open transactions of this process; the idle disconnection waits while one runs. Counted
    // atomically: a worker thread (a report query, a server client) may run its own.
    static int active() { return s_active.load(); }
    void commit()
    {
        if (!m_db.commit()) {
            const QSqlError error = m_db.lastError();
            if (FirebirdConnection::isConnectionLost(error)) {
                // Whether the server committed before the connection went is unknown: never
                // run the change a second time on a guess.
                m_db.close();
                m_done = true;
                --s_active;
                throw AppError(QStringLiteral("与服务器的连接在保存时断开，不能确定这次修改是否"
                                              "已经保存，请刷新后查看。"),
                               FirebirdConnection::errorText(error));
            }
            throw AppError(QString(), FirebirdConnection::errorText(error));
        }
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
