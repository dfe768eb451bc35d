#include "AppFixture.h"

#include "AppError.h"
#include "InstallationFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace {

struct ReadyInstallation
{
    QTemporaryDir dir;
    QString path;  // with a trailing slash once made
    QString error; // why it could not be made
};

ReadyInstallation &installation()
{
    static ReadyInstallation ready;
    if (ready.path.isEmpty() && ready.error.isEmpty()) {
        if (!ready.dir.isValid()) {
            ready.error = QStringLiteral("temporary folder: ") + ready.dir.errorString();
        } else {
            const QString path = ready.dir.path() + QLatin1Char('/');
            try {
                InstallationFiles::ensure(path, QStringLiteral("masterkey"));
                ready.path = path;
            } catch (const AppError &e) {
                ready.error = e.message();
            }
        }
    }
    return ready;
}

// Copies every file and folder below `from` into `to` (which exists); returns the first failure.
QString copyTree(const QString &from, const QString &to)
{
    const QDir source(from);
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        const QString target = to + source.relativeFilePath(entry);
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(target))
                return QStringLiteral("cannot make ") + target;
        } else if (!QFile::copy(entry, target)) {
            return QStringLiteral("cannot copy ") + entry + QStringLiteral(" to ") + target;
        }
    }
    return QString();
}

} // namespace

QString AppFixture::readyInstallation()
{
    return installation().path;
}

AppFixture::AppFixture()
{
    appPath = m_dir.path() + QLatin1Char('/');
    session.AppPath = appPath;
    session.CurrentDBName = InstallationFiles::DefaultAccountSetName;
    const ReadyInstallation &ready = installation();
    QString failure;
    if (!m_dir.isValid())
        failure = QStringLiteral("temporary folder: ") + m_dir.errorString();
    else if (!ready.error.isEmpty())
        failure = QStringLiteral("installation: ") + ready.error;
    else
        failure = copyTree(ready.path, appPath);
    // Made even when the copy failed: the test reports the failure instead of crashing on it.
    settings = std::make_unique<Settings>(appPath);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}
