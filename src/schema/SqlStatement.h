#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <functional>

class Decimal;
class QDate;

// The one way a QtSql statement reaches Firebird: prepared, every value bound as a parameter,
// numbers read as exact text, failures thrown as DatabaseError (the program's message of the
// class, the engine's text as detail).
class SqlStatement
{
public:
    // How the rows of a query are read: ForwardOnly keeps no row behind the current one, for
    // reading many rows once.
    enum class Rows
    {
        Scrollable,
        ForwardOnly
    };

    // Binds the values to the prepared query's positional parameters, in order.
    static void bind(QSqlQuery &query, const QVariantList &values);
    // Prepares and runs one statement on the connection.
    static QSqlQuery run(const QSqlDatabase &db, const QString &sql,
                         const QVariantList &values = {}, Rows rows = Rows::Scrollable);
    // The same with the reconnection policy of the account-set connection: `connection` gives
    // the open connection (and opens one that was closed). A connection lost while no
    // transaction is open on it is closed and the statement runs once more on a new one; inside
    // a transaction, or lost a second time, ConnectionLost is thrown with the connection closed,
    // and the owner of the transaction decides whether the whole change runs again.
    static QSqlQuery runReconnecting(const std::function<QSqlDatabase()> &connection,
                                     const QString &sql, const QVariantList &values = {},
                                     Rows rows = Rows::Scrollable);

    // How values are bound: decimals as their exact text (the driver would pass a number through
    // a double), blank texts as "" rather than NULL, invalid dates as NULL.
    static QVariant num(const Decimal &d);
    static QVariant text(const QString &s);
    static QVariant date(const QDate &d);

    // Statements sent through here in this process: each is one round trip to a server.
    static quint64 statementsSent();
};
