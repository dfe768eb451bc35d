#pragma once

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class ServerAccountSets;

// The server backups that "bak" asks for: at most one running job per account set (a second
// request while it runs waits for the same job and gets the same report), none again within the
// minimum interval after a successful one while the set has not been written since that backup
// ended (the request gets that backup's report), never when the
// backup folder's disk would be left below the free-space floor, and after each new backup the
// older ones of the set beyond the retention setting are removed. Jobs run on threads of their
// own, so a client that goes away never stops a backup half-way.
class ServerBackupJobs
{
public:
    // How long before a job's end the set must have been left unwritten for the job's backup to
    // answer a later request (see request()).
    static constexpr qint64 QuietBeforeEndMs = 200;

    struct Result
    {
        bool ok = false;
        QString text; // the report a workstation shows as it stands
        QString path; // the backup file, when ok
    };

    class Job
    {
    public:
        // Waits at most `ms` for the end; true when the job has ended.
        bool waitFor(int ms);
        Result result() const;
        qint64 elapsedMs() const;

    private:
        friend class ServerBackupJobs;
        mutable std::mutex m_mutex;
        std::condition_variable m_ended;
        bool m_done = false;
        Result m_result;
        QDateTime m_started = QDateTime::currentDateTimeUtc();
        QDateTime m_finished;
        // The account set's modification time when the job ended.
        QDateTime m_fileTime;
    };

    enum class Start
    {
        New,
        Running,
        Recent
    };

    explicit ServerBackupJobs(const ServerAccountSets &sets);
    ~ServerBackupJobs();
    ServerBackupJobs(const ServerBackupJobs &) = delete;
    ServerBackupJobs &operator=(const ServerBackupJobs &) = delete;

    // The job for the set: a new one, the one running, or the recent successful one.
    std::shared_ptr<Job> request(const QString &name, Start *how = nullptr);

    // A refusal text when writing about `bytesNeeded` more into the backup folder would leave its
    // disk below the floor, else an empty text.
    QString spaceProblem(qint64 bytesNeeded) const;
    // What a backup of the set needs at most while it is made (the engine's copy and its restored
    // database side by side).
    qint64 bytesNeededFor(const QString &name) const;
    // Removes the set's server backups beyond the retention setting, never `keep`. Returns the
    // removed files.
    QStringList prune(const QString &name, const QString &keep) const;

private:
    Result run(const QString &name) const;

    const ServerAccountSets &m_sets;
    QMutex m_mutex;
    QHash<QString, std::shared_ptr<Job>> m_latest;
    struct Running
    {
        std::shared_ptr<Job> job;
        std::thread thread;
    };
    // Threads of jobs not yet joined; those of ended jobs are joined at the next request.
    std::vector<Running> m_threads;
};
