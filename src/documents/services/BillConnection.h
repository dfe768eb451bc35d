#pragma once

#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <atomic>
#include <functional>

class DirectTransaction;
class Tdm;

// The connection the document services write through, and the way they run a change so that
// several workstations on one database cannot spoil each other's work.
class BillConnection
{
public:
    // connectionName empty: the account set's own connection of the data module. Otherwise another
    // open connection to the same database (a second workstation in tests and benchmarks); the
    // numbering still reads through the data module.
    explicit BillConnection(Tdm &dm, const QString &connectionName = QString());

    QSqlDatabase database();
    // Prepares and runs one statement with positional values; numbers are read as exact text.
    // Throws AppError with the database's message.
    QSqlQuery exec(const QString &sql, const QVariantList &values = {});
    // Runs a changing statement and returns the number of rows it touched.
    int execCount(const QString &sql, const QVariantList &values = {});
    // The next document code, read from the committed codes.
    QString nextCode(const QString &table, const QString &field, const QString &prefix);
    // The same, read inside a direct transaction: a code stored meanwhile by another workstation
    // is then met on storing, and the change runs again.
    QString nextCode(DirectTransaction &tr, const QString &table, const QString &field,
                     const QString &prefix);

    // Runs the change as one transaction. When another workstation got in between (a code taken
    // by it meanwhile, or a row it changed since this transaction began), everything done so far
    // is rolled back and the change runs again on fresh data; the change therefore re-reads
    // whatever it relies on. Any other error rolls back and is passed on.
    void transact(const std::function<void()> &change);
    // The same for a change that writes through a transaction of its own on the connection,
    // whose statements stay prepared from one save to the next: the path of the saves, which
    // send many rows, and of every change that stores a new document code. Its statements are
    // not seen by exec() until it commits. A wait on another workstation's lock longer than
    // LockTimeoutSeconds counts as a conflict and the change runs again: two workstations
    // storing the same next code at the same moment can otherwise wait for each other inside
    // the engine until its deadlock detection (about 10 s).
    static constexpr int LockTimeoutSeconds = 1;
    void transactDirect(const std::function<void(DirectTransaction &)> &change);

    // Statements the document services have sent to the database in this process, numbering
    // included: each is one round trip to a server.
    static quint64 statementsSent();

    Tdm &dm() { return m_dm; }

    // How values are bound: decimals as their exact text (the driver would pass a number through
    // a double), blank texts as "" rather than NULL, invalid dates as NULL.
    static QVariant num(const class Decimal &d);
    static QVariant text(const QString &s);
    static QVariant date(const class QDate &d);

    // A NUMERIC column or expression selected as its exact text, named `as`: the driver reads
    // NUMERIC through a double, which loses digits of stored values beyond about 9×10^11 and
    // turns the largest ones into nonsense; the engine writes every value exactly as text.
    static QString exactNumber(const QString &expression, const QString &as);

    static constexpr int MaxAttempts = 50;
    // Changes of this process run again because another workstation got in between (load tests
    // and benchmarks report it).
    static int retriedConflicts() { return s_retriedConflicts.load(); }

private:
    void closeConnection();
    // Runs one attempt after the other: again on a conflict with another workstation (up to
    // MaxAttempts) and once more after a connection lost before the commit. The attempt sets
    // `committing` just before it asks for the commit.
    void runChange(const std::function<void(bool &committing)> &attempt);

    Tdm &m_dm;
    QString m_connectionName;
    static inline std::atomic<int> s_retriedConflicts{0};
    static inline std::atomic<quint64> s_sent{0};
};
