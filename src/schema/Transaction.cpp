/*
 * Ties a database transaction to an object's lifetime: construction begins it, commit() ends it,
 * and the destructor rolls back whatever is not marked done. The mark is released before a dead
 * connection is closed.
 */
#include "Transaction.h"

#include <QSqlError>

Transaction::Transaction(const QSqlDatabase &db) : m_db(db), m_mark(m_db.connectionName())
{
    if (!m_db.transaction()) {
        // A throwing constructor gets no destructor call, so the mark and a dead connection are
        // dealt with here.
        const DatabaseError error(m_db.lastError());
        m_mark.release();
        if (error.isConnectionLost()) {
            m_db.close();
            throw ConnectionLost(error.detail());
        }
        throw error;
    }
}

Transaction::~Transaction()
{
    if (m_done)
        return;
    const bool rolledBack = m_db.rollback();
    m_mark.release();
    if (!rolledBack && DatabaseError(m_db.lastError()).isConnectionLost())
        m_db.close();
}

QString Transaction::commitUnknownMessage()
{
    return QStringLiteral(
        "与服务器的连接在保存时断开，不能确定这次修改是否已经保存，请刷新后查看。");
}

void Transaction::commit()
{
    if (!m_db.commit()) {
        const DatabaseError error(m_db.lastError());
        if (error.isConnectionLost()) {
            // Whether the server committed before the connection went is unknown: never run the
            // change a second time on a guess.
            m_done = true;
            m_mark.release();
            m_db.close();
            throw DatabaseError(EngineErrorKind::ConnectionLost, commitUnknownMessage(),
                                error.detail(), error.sqlCode(), error.engineCode());
        }
        // m_done stays false, so the destructor still rolls back after a commit refused on a live
        // connection.
        throw error;
    }
    m_done = true;
    m_mark.release();
}
