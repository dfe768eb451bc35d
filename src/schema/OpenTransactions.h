#pragma once

#include <QString>

// How many transactions are open on each named connection, of every kind the program starts
// (QtSql transactions, direct transactions, read snapshots). Whatever closes a connection on its
// own initiative (the idle disconnection, a recovery) asks here first: closing a connection
// inside an open transaction would roll back or lose the work in it. Counted under a lock: a
// worker thread (a report query, a server client) may run its own.
class OpenTransactions
{
public:
    static int on(const QString &connectionName);
    static int total();

    // Counts one transaction on a connection for as long as it lives.
    class Mark
    {
    public:
        explicit Mark(QString connectionName);
        ~Mark();
        // Done before the end of the scope (committed or rolled back).
        void release();
        Mark(const Mark &) = delete;
        Mark &operator=(const Mark &) = delete;

    private:
        QString m_connectionName;
        bool m_held = true;
    };
};
