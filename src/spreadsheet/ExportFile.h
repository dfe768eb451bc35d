#pragma once

#include <QFile>
#include <QString>

// The file an export writes. The data goes to a new file with a hidden temporary name in the
// chosen folder and takes the chosen name only when it is complete, so a failure never leaves a
// half-written file under that name; an existing file is never replaced. The file is readable
// and writable by its owner only from its creation. A temporary file that was not committed is
// removed by the destructor.
class ExportFile
{
public:
    // Throws AppError when a file (or a folder) of that name exists or the folder cannot take a
    // new file.
    explicit ExportFile(const QString &path);
    ~ExportFile();
    ExportFile(const ExportFile &) = delete;
    ExportFile &operator=(const ExportFile &) = delete;

    // Open for writing until commit().
    QFile &device() { return m_temporary; }
    // For writers that open the file by name themselves: close the device first.
    QString temporaryPath() const { return m_temporary.fileName(); }

    // Closes the temporary file and gives it the chosen name. Throws AppError on a write error
    // or when a file of that name appeared in the meantime.
    void commit();

    // Throws the error of a failed write with the system's detail.
    [[noreturn]] void failWrite(const QString &detail) const;

private:
    QString m_path;
    QFile m_temporary;
    bool m_committed = false;
};
