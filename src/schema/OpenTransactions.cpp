/*
 * Keeps a count per connection name and an overall total under one mutex; a Mark raises both when
 * built and lowers both once, at release or destruction, whichever comes first.
 */
#include "OpenTransactions.h"

#include <QHash>

#include <mutex>

namespace {
std::mutex mutex;
int totalOpen = 0;

QHash<QString, int> &byConnection()
{
    static QHash<QString, int> all;
    return all;
}
} // namespace

int OpenTransactions::on(const QString &connectionName)
{
    std::lock_guard<std::mutex> lock(mutex);
    return byConnection().value(connectionName, 0);
}

int OpenTransactions::total()
{
    std::lock_guard<std::mutex> lock(mutex);
    return totalOpen;
}

OpenTransactions::Mark::Mark(QString connectionName) : m_connectionName(std::move(connectionName))
{
    std::lock_guard<std::mutex> lock(mutex);
    ++byConnection()[m_connectionName];
    ++totalOpen;
}

OpenTransactions::Mark::~Mark()
{
    release();
}

void OpenTransactions::Mark::release()
{
    if (!m_held)
        return;
    // Cleared so that the destructor, running after an early release, does not count down again.
    m_held = false;
    std::lock_guard<std::mutex> lock(mutex);
    auto &all = byConnection();
    const auto found = all.find(m_connectionName);
    // A name leaves the hash when its count reaches zero.
    if (found != all.end() && --found.value() <= 0)
        all.erase(found);
    --totalOpen;
}
