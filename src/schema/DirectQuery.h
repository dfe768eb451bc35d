#pragma once

#include "OpenTransactions.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <functional>
#include <string_view>

// Read-only queries run straight through the client library on the attachment of an open QtSql
// Firebird connection, for reading many rows fast: each row is handed over as the engine wrote
// it, without a QVariant per value. All queries of one DirectQuery see one snapshot of the data.
// Every value is a bound parameter (given as text, a number or a date). Its snapshot counts as an
// open transaction on the connection (OpenTransactions) for as long as it lives. Throws
// DatabaseError carrying the engine's message.
class DirectQuery
{
public:
    explicit DirectQuery(const QSqlDatabase &db);
    ~DirectQuery();
    DirectQuery(const DirectQuery &) = delete;
    DirectQuery &operator=(const DirectQuery &) = delete;

    // One fetched row; valid only inside the callback.
    class Row
    {
    public:
        bool isNull(int column) const;
        // A text column's bytes (UTF-8 on a UTF8 connection); empty for null.
        std::string_view text(int column) const;
        // An exact number as an integer scaled by 10^scale(column) (scale <= 0).
        qint64 scaled(int column) const;
        int scale(int column) const;
        // A DATE column.
        QDate date(int column) const;

    private:
        friend class DirectQuery;
        const void *m_columns = nullptr; // the output descriptor
    };

    void run(const QString &sql, const QVariantList &values,
             const std::function<void(const Row &)> &onRow);

private:
    [[noreturn]] void fail();

    OpenTransactions::Mark m_mark;
    unsigned int m_db = 0;
    unsigned int m_transaction = 0;
    std::intptr_t m_status[20] = {};
};
