/*
 * Reserves a temporary file beside the chosen path, lets a writer fill it, and renames it into
 * place. The constructor checks that the name is free and opens the file, the caller writes
 * through it, and commit() flushes, closes and renames. The committed flag set at the end tells
 * the destructor whether there is still something to remove.
 */
#include "ExportFile.h"

#include "AppError.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

namespace {

const QString ExistsMessage = QStringLiteral("该文件名已经存在了，请输入其它的文件名。");

bool nameTaken(const QString &path)
{
    const QFileInfo info(path);
    // exists() follows links, so a link with a missing target counts as absent; isSymLink()
    // catches it.
    return info.exists() || info.isSymLink();
}

} // namespace

ExportFile::ExportFile(const QString &path) : m_path(path)
{
    if (nameTaken(path))
        throw AppError(ExistsMessage);
    const QFileInfo target(path);
    for (int attempt = 0;; ++attempt) {
        const QString suffix =
            QString::number(QRandomGenerator::global()->generate() & 0xFFFFFF, 16);
        m_temporary.setFileName(target.dir().filePath(QLatin1Char('.') + target.fileName() +
                                                      QLatin1Char('.') + suffix +
                                                      QStringLiteral(".tmp")));
        // Exports hold customers, amounts and prices: created for the owner's eyes only.
        if (m_temporary.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                             QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return;
        // Only a clash of the random name is worth another try. Other failures, or the 21st clash,
        // end the loop.
        if (attempt >= 20 || m_temporary.error() != QFileDevice::OpenError ||
            !nameTaken(m_temporary.fileName()))
            throw AppError(QStringLiteral("无法创建文件%1：").arg(QDir::toNativeSeparators(path)),
                           m_temporary.errorString());
    }
}

ExportFile::~ExportFile()
{
    if (!m_committed) {
        m_temporary.close();
        QFile::remove(m_temporary.fileName());
    }
}

void ExportFile::failWrite(const QString &detail) const
{
    throw AppError(QStringLiteral("写入文件%1失败：").arg(QDir::toNativeSeparators(m_path)),
                   detail);
}

void ExportFile::commit()
{
    // A writer that used temporaryPath() has already closed the device.
    if (m_temporary.isOpen()) {
        if (!m_temporary.flush())
            failWrite(m_temporary.errorString());
        m_temporary.close();
        if (m_temporary.error() != QFileDevice::NoError)
            failWrite(m_temporary.errorString());
    }
    // QFile::rename never replaces an existing file.
    if (nameTaken(m_path))
        throw AppError(ExistsMessage);
    QFile written(m_temporary.fileName());
    if (!written.rename(m_path)) {
        // The name may have been taken since the check above.
        if (nameTaken(m_path))
            throw AppError(ExistsMessage);
        failWrite(written.errorString());
    }
    m_committed = true;
}
