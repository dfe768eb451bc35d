#pragma once

#include "WorkbookReader.h"
#include "XlsFrameReader.h"

#include <memory>

class QProcess;

// An Excel 97-2003 workbook, read by qcsale-xlsread: libfreexl runs in that separate program,
// so that a damaged file that trips it up ends only that program; this reader then reports the
// file as unreadable. The program is looked for beside the running executable; the environment
// variable QCSALE_XLSREAD may name another one. A program silent for 60 seconds is given up
// (opening a full sheet of 65,536 rows keeps libfreexl silent for a few seconds);
// QCSALE_XLSREAD_TIMEOUT_MS sets another limit in milliseconds.
// Cells holding formulas read as empty: the library does not give their values.
class XlsWorkbookReader : public WorkbookReader
{
public:
    // Throws AppError when the program refuses the file or the file is password-protected.
    explicit XlsWorkbookReader(const QString &path);
    ~XlsWorkbookReader() override;
    XlsWorkbookReader(const XlsWorkbookReader &) = delete;
    XlsWorkbookReader &operator=(const XlsWorkbookReader &) = delete;

    QStringList sheetNames() const override { return m_sheets; }
    int declaredRowCount(int sheet) override;
    void readRows(int sheet, const std::function<bool(const SheetRow &)> &row) override;
    // The reading process is driven through a QProcess of the thread that opened the reader.
    bool readsOnAnyThread() const override { return false; }

    // The reading program that is started: QCSALE_XLSREAD, or the one belonging to the running
    // executable (readerProgramFor).
    static QString readerProgram();
    // The reading program of an executable in programFolder: beside it, or under
    // <prefix>/libexec/qcsale/ when it is the installed program (DataFolder::isInstalled).
    static QString readerProgramFor(const QString &programFolder);

private:
    void start();
    void stop();
    void send(int sheet, char command);
    void fill(QByteArray &buffer);
    [[noreturn]] void fail(const QString &why);

    QString m_path;
    QStringList m_sheets;
    std::unique_ptr<QProcess> m_process;
    XlsFrameReader m_frames;
    int m_timeout = 60000;
    // An answer is being read: its frames may still be in the pipe.
    bool m_streaming = false;
};
