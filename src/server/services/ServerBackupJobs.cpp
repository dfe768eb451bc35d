/*
 * Runs account-set backups on threads of their own and lets requests for the same set share one
 * job. A request joins the set's running job, answers with a recent one, or starts a thread that
 * checks disk space, makes the backup and then prunes old files. Callers hold the job and wait on
 * it or read its result. One mutex guards the thread list and the latest job of each set, and each
 * job has its own for its outcome; where both are needed, the list's is taken first.
 */
#include "ServerBackupJobs.h"

#include "AppError.h"
#include "ServerAccountSets.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>

bool ServerBackupJobs::Job::waitFor(int ms)
{
    // The predicate makes a job that ended before the call return true at once, and a wait of 0 ms
    // a plain poll.
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_ended.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_done; });
}

ServerBackupJobs::Result ServerBackupJobs::Job::result() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_result;
}

qint64 ServerBackupJobs::Job::elapsedMs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Counts up to now while the job runs and stays fixed once it has ended.
    return m_started.msecsTo(m_done ? m_finished : QDateTime::currentDateTimeUtc());
}

ServerBackupJobs::ServerBackupJobs(const ServerAccountSets &sets) : m_sets(sets) {}

ServerBackupJobs::~ServerBackupJobs()
{
    QMutexLocker lock(&m_mutex);
    std::vector<Running> threads = std::move(m_threads);
    // The joins wait for running backups to finish, which the threads need because they use this
    // object; the lock is not held meanwhile.
    lock.unlock();
    for (Running &r : threads)
        r.thread.join();
}

std::shared_ptr<ServerBackupJobs::Job> ServerBackupJobs::request(const QString &name, Start *how)
{
    QMutexLocker lock(&m_mutex);
    for (auto it = m_threads.begin(); it != m_threads.end();) {
        // Joins ended threads on each request, so the list doesn't grow. The worker has little
        // left to do once its job is done, so this join is short.
        if (it->job->waitFor(0)) {
            it->thread.join();
            it = m_threads.erase(it);
        } else {
            ++it;
        }
    }
    if (const std::shared_ptr<Job> last = m_latest.value(name)) {
        std::lock_guard<std::mutex> jobLock(last->m_mutex);
        if (!last->m_done) {
            if (how)
                *how = Start::Running;
            return last;
        }
        // A recent backup answers again only while the set has not been written since that
        // backup ended: a change made after it (a note saved just before a data initialisation)
        // must be in the backup the workstation is told about. File times are coarse (a clock
        // tick), so a set written in the last moments before the job ended is never taken as
        // unchanged: a write right after could carry the same time.
        const QDateTime fileTime = QFileInfo(m_sets.accountSetPath(name)).lastModified().toUTC();
        // A failed backup is never reused: the next request starts a new one.
        if (last->m_result.ok &&
            last->m_finished.msecsTo(QDateTime::currentDateTimeUtc()) <
                m_sets.config().backupMinIntervalMs &&
            last->m_fileTime.isValid() && fileTime == last->m_fileTime &&
            last->m_fileTime.msecsTo(last->m_finished) > QuietBeforeEndMs) {
            if (how)
                *how = Start::Recent;
            return last;
        }
    }
    auto job = std::make_shared<Job>();
    // Entered under the same lock as the lookup above, so two simultaneous requests can't both
    // start a backup of one set.
    m_latest.insert(name, job);
    if (how)
        *how = Start::New;
    m_threads.push_back(
        Running{job, std::thread([this, job, name] {
                    // The backup runs before the job's lock is taken, so waiting callers can time
                    // out and read the elapsed time meanwhile.
                    Result r = run(name);
                    std::lock_guard<std::mutex> jobLock(job->m_mutex);
                    job->m_result = std::move(r);
                    job->m_finished = QDateTime::currentDateTimeUtc();
                    job->m_fileTime = QFileInfo(m_sets.accountSetPath(name)).lastModified().toUTC();
                    job->m_done = true;
                    job->m_ended.notify_all();
                })});
    return job;
}

qint64 ServerBackupJobs::bytesNeededFor(const QString &name) const
{
    // A set of 300 MB asks for 600 MB; a missing file counts as 0.
    return 2 * QFileInfo(m_sets.accountSetPath(name)).size();
}

QString ServerBackupJobs::spaceProblem(qint64 bytesNeeded) const
{
    // The folder must exist before its disk can be queried. If the disk still can't be read, no
    // problem is reported and the backup is attempted.
    QDir().mkpath(m_sets.config().backupDir);
    const QStorageInfo disk(m_sets.config().backupDir);
    if (!disk.isValid())
        return QString();
    const qint64 available = disk.bytesAvailable();
    const qint64 floor = m_sets.config().minFreeBytes;
    // With 5000 MB available, 600 MB needed and a floor of 4500 MB, 4400 MB would remain, so the
    // backup is refused.
    if (available - bytesNeeded >= floor)
        return QString();
    auto mb = [](qint64 bytes) { return QString::number(qMax<qint64>(0, bytes) >> 20); };
    return QStringLiteral("服务器备份文件夹所在磁盘的剩余空间不足（剩余 %1 MB，备份约需 %2 MB，"
                          "至少要保留 %3 MB），请清理服务器磁盘后再试。")
        .arg(mb(available), mb(bytesNeeded), mb(floor));
}

QStringList ServerBackupJobs::prune(const QString &name, const QString &keep) const
{
    const ServerConfig &c = m_sets.config();
    // A limit of 0 or less is switched off; with both off nothing is deleted.
    if (c.backupKeepCount <= 0 && c.backupKeepDays <= 0)
        return {};
    // Only the names the server gives its own backups of this set: name_yyyyMMddhhmmss[_n].fbz.
    const QRegularExpression own(
        QStringLiteral("^%1_(\\d{14})(?:_(\\d+))?\\.fbz$").arg(QRegularExpression::escape(name)));
    struct Found
    {
        QString path;
        QDateTime made;
        int serial;
    };
    QList<Found> found;
    const QDir dir(c.backupDir);
    for (const QFileInfo &f : dir.entryInfoList({QStringLiteral("*.fbz")}, QDir::Files)) {
        const QRegularExpressionMatch m = own.match(f.fileName());
        if (!m.hasMatch())
            continue;
        const QDateTime made =
            QDateTime::fromString(m.captured(1), QStringLiteral("yyyyMMddhhmmss"));
        if (made.isValid())
            found << Found{f.absoluteFilePath(), made, m.captured(2).toInt()};
    }
    // Newest first, since the loop below counts from the top. Within one second the higher serial
    // counts as newer, and a name without one has serial 0.
    std::sort(found.begin(), found.end(), [](const Found &a, const Found &b) {
        return a.made != b.made ? a.made > b.made : a.serial > b.serial;
    });
    const QString kept = QFileInfo(keep).absoluteFilePath();
    const QDateTime oldest = QDateTime::currentDateTime().addDays(-c.backupKeepDays);
    QStringList removed;
    int counted = 0;
    for (const Found &f : std::as_const(found)) {
        // The backup just made takes up a place but is never deleted, whatever the limits.
        if (f.path == kept) {
            ++counted;
            continue;
        }
        // With a count of 3 and five backups, the first three raise the counter to 3 and the last
        // two are removed.
        const bool tooMany = c.backupKeepCount > 0 && counted >= c.backupKeepCount;
        const bool tooOld = c.backupKeepDays > 0 && f.made < oldest;
        // A file that can't be deleted still counts as present and is not reported as removed.
        if ((tooMany || tooOld) && QFile::remove(f.path))
            removed << f.path;
        else
            ++counted;
    }
    return removed;
}

ServerBackupJobs::Result ServerBackupJobs::run(const QString &name) const
{
    Result r;
    const QString problem = spaceProblem(bytesNeededFor(name));
    if (!problem.isEmpty()) {
        r.text = QStringLiteral("服务器没有备份账套 [%1]：%2").arg(name, problem);
        return r;
    }
    try {
        r.path = m_sets.backup(name);
        r.ok = true;
        r.text = QStringLiteral("账套 [%1] 已在服务器上备份至：%2").arg(name, r.path);
        // Reached only after a successful backup, so a failed one never costs an older file.
        prune(name, r.path);
    } catch (const AppError &e) {
        // Failures become the result's text, because an exception leaving the thread's function
        // would end the process.
        r.text = QStringLiteral("服务器备份账套 [%1] 失败：%2").arg(name, e.fullText());
    } catch (const std::exception &e) {
        r.text =
            QStringLiteral("服务器备份账套 [%1] 失败：%2").arg(name, QString::fromUtf8(e.what()));
    }
    return r;
}
