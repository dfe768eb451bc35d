#include "XlsWorkbookReader.h"

#include "AppError.h"
#include "DataFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

XlsWorkbookReader::XlsWorkbookReader(const QString &path)
    : m_path(path), m_frames([this](QByteArray &buffer) { fill(buffer); })
{
    bool ok = false;
    const int timeout = qEnvironmentVariableIntValue("QCSALE_XLSREAD_TIMEOUT_MS", &ok);
    if (ok && timeout > 0)
        m_timeout = timeout;
    start();
}

XlsWorkbookReader::~XlsWorkbookReader()
{
    stop();
}

QString XlsWorkbookReader::readerProgram()
{
    const QString chosen = qEnvironmentVariable("QCSALE_XLSREAD");
    if (!chosen.isEmpty())
        return chosen;
    // Without an application object (tools, fuzz targets) the folder of the executable itself.
    const QString folder =
        QCoreApplication::instance()
            ? QCoreApplication::applicationDirPath()
            : QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).path();
    return readerProgramFor(folder);
}

QString XlsWorkbookReader::readerProgramFor(const QString &programFolder)
{
    // An installed program keeps its private helper in <prefix>/libexec/qcsale; a build and a
    // copy of the program in a folder of its own keep it beside the executable.
    if (DataFolder::isInstalled(programFolder))
        return QDir::cleanPath(programFolder + QStringLiteral("/../libexec/qcsale/qcsale-xlsread"));
    return QDir(programFolder).filePath(QStringLiteral("qcsale-xlsread"));
}

void XlsWorkbookReader::start()
{
    m_frames.reset();
    m_process = std::make_unique<QProcess>();
    // The program's own complaints (a sanitizer report while testing) stay visible.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString program = readerProgram();
    // The path is one argument of its own; no shell ever sees it.
    m_process->start(program, {m_path});
    if (!m_process->waitForStarted(m_timeout)) {
        const QString error = m_process->errorString();
        m_process.reset();
        throw AppError(QStringLiteral("无法启动读取Excel文件的程序（%1）。").arg(program), error);
    }
    QStringList sheets;
    try {
        sheets = m_frames.readSheets();
    } catch (const AppError &) {
        stop();
        throw;
    }
    // A restart after an interrupted read must find the workbook it opened first.
    if (!m_sheets.isEmpty() && sheets != m_sheets)
        fail(QStringLiteral("（文件在读取期间被改变）"));
    m_sheets = sheets;
}

void XlsWorkbookReader::stop()
{
    if (!m_process)
        return;
    // The program keeps nothing worth a goodbye; one busy writing rows nobody wants would not
    // read a request to end anyway.
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
    m_process.reset();
    m_streaming = false;
}

void XlsWorkbookReader::fail(const QString &why)
{
    stop();
    throw AppError(XlsFrameReader::unreadableMessage(), why);
}

void XlsWorkbookReader::fill(QByteArray &buffer)
{
    if (!m_process)
        fail(QStringLiteral("（读取程序未运行）"));
    if (m_process->bytesAvailable() == 0 && !m_process->waitForReadyRead(m_timeout)) {
        if (m_process->state() != QProcess::NotRunning)
            fail(QStringLiteral("（读取程序超过 %1 秒没有回应）").arg(m_timeout / 1000.0));
        if (m_process->exitStatus() == QProcess::CrashExit)
            fail(QStringLiteral("（读取程序异常结束）"));
        if (m_process->exitCode() != 0)
            fail(QStringLiteral("（读取程序退出码 %1）").arg(m_process->exitCode()));
        fail(QStringLiteral("（读取程序的输出不完整）"));
    }
    buffer += m_process->readAll();
}

void XlsWorkbookReader::send(int sheet, char command)
{
    if (sheet < 0 || sheet >= m_sheets.size())
        throw AppError(QStringLiteral("工作表不存在。"));
    // A read that was broken off (its caller threw) left rows in the pipe: start afresh.
    if (m_streaming)
        stop();
    if (!m_process || m_process->state() != QProcess::Running)
        start();
    const QByteArray line = QByteArray(1, command) + ' ' + QByteArray::number(sheet) + '\n';
    if (m_process->write(line) != line.size())
        fail(QStringLiteral("（无法向读取程序发送命令）"));
}

int XlsWorkbookReader::declaredRowCount(int sheet)
{
    send(sheet, 'D');
    quint32 rows = 0;
    quint16 columns = 0;
    m_streaming = true;
    m_frames.readDimensions(&rows, &columns);
    m_streaming = false;
    return int(qMin(rows, 0x7FFFFFFFu));
}

void XlsWorkbookReader::readRows(int sheet, const std::function<bool(const SheetRow &)> &row)
{
    send(sheet, 'R');
    quint32 rows = 0;
    quint16 columns = 0;
    m_streaming = true;
    m_frames.readDimensions(&rows, &columns);
    SheetRow current;
    bool any = false;
    const auto isBlank = [](const QVariant &value) {
        return value.isNull() ||
               (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty());
    };
    while (m_frames.readRow(&current)) {
        any = false;
        for (const QVariant &cell : std::as_const(current.cells))
            any = any || !isBlank(cell);
        if (any && !row(current)) {
            // The rest of the sheet is not wanted: the program is ended rather than heard out,
            // and started again for the next request.
            stop();
            return;
        }
    }
    m_streaming = false;
}
