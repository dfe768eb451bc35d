#include "BackupCommands.h"

#include "AppError.h"
#include "Prompter.h"
#include "Session.h"
#include "Tdm.h"

#include <QDir>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

namespace {
bool isAdmin(const Session &session)
{
    return session.CurrentUserCode == QStringLiteral("admin");
}
} // namespace

void BackupCommands::show(Prompter &prompter, const BackupOutcome &outcome)
{
    switch (outcome.kind) {
    case Prompter::MessageKind::Error:
        prompter.ShowError(outcome.text);
        break;
    case Prompter::MessageKind::Warning:
        prompter.ShowWarning(outcome.text);
        break;
    default:
        prompter.ShowInfo(outcome.text);
        break;
    }
}

BackupCommands::BackupCommands(Tdm &tdm, Prompter &prompter)
    : m_tdm(tdm), m_prompter(prompter), m_service(tdm),
      m_clock([] { return QDateTime::currentDateTime(); })
{}

BackupClient BackupCommands::client(const QString &host) const
{
    return BackupClient(host, m_port, m_connectTimeoutMs, m_readTimeoutMs);
}

void BackupCommands::setTimeouts(int connectMs, int readMs)
{
    m_connectTimeoutMs = connectMs;
    m_readTimeoutMs = readMs;
}

namespace {
BackupOutcome failure(const QString &prefix, const std::exception &e)
{
    const auto *appError = dynamic_cast<const AppError *>(&e);
    BackupOutcome result;
    result.kind = Prompter::MessageKind::Error;
    result.text = prefix + (appError ? appError->fullText() : QString::fromUtf8(e.what()));
    return result;
}
} // namespace

void BackupCommands::mmBackup()
{
    const int dbType = m_tdm.session().DBType;
    if (dbType == 929) {
        serverBackup();
        return;
    }
    if (dbType == 912)
        return;

    const QString dir = m_service.defaultBackupDir();
    QDir().mkpath(dir);
    if (!m_service.accountSetExists()) {
        m_prompter.ShowError(QStringLiteral("源数据文件已经不存在，备份数据失败"));
        return;
    }
    const QString name =
        m_prompter.saveFileName(QStringLiteral("备份当前帐套"),
                                QStringLiteral("栖川软件账套文件 (*.fbz)"), dir + QLatin1Char('/'));
    if (!name.isEmpty()) {
        const BackupOutcome result =
            withProgress(QStringLiteral("正在备份当前账套……"), [&](const PackProgress &progress) {
                try {
                    return m_service.backupTo(name, progress);
                } catch (const std::exception &e) {
                    return failure(QStringLiteral("备份数据失败："), e);
                }
            });
        show(result);
    }
    reconnect();
}

void BackupCommands::mmRest()
{
    if (m_tdm.session().DBType == 929 || m_tdm.session().DBType == 912) {
        m_prompter.ShowWarning(
            QStringLiteral("提示：网络版请在服务器端的帐套管理程序中恢复帐套信息。"));
        return;
    }
    QDir().mkpath(m_service.defaultBackupDir());
    const QString name = m_prompter.openFileName(QStringLiteral("恢复当前帐套文件"),
                                                 QStringLiteral("栖川软件账套文件 (*.fdb *.fbz)"));
    if (!name.isEmpty()) {
        const BackupOutcome result =
            withProgress(QStringLiteral("正在恢复账套……"), [&](const PackProgress &progress) {
                try {
                    return m_service.restoreFrom(name, progress);
                } catch (const std::exception &e) {
                    return failure(QStringLiteral("恢复失败。"), e);
                }
            });
        show(result);
    }
    reconnect();
}

void BackupCommands::serverBackup()
{
    const Session &session = m_tdm.session();
    if (!isAdmin(session)) {
        m_prompter.ShowInfo(adminOnlyText());
        return;
    }
    QString report;
    try {
        WaitScope wait(m_prompter);
        report = client(session.ServerIP).requestServerBackup(session.CurrentDBName);
    } catch (const AppError &e) {
        m_prompter.ShowError(e.fullText());
        return;
    }
    m_prompter.ShowInfo(report);
}

void BackupCommands::reconnect()
{
    try {
        m_service.reopenConnection();
    } catch (const AppError &e) {
        m_prompter.ShowError(e.fullText());
    }
}

BackupOutcome
BackupCommands::withProgress(const QString &label,
                             const std::function<BackupOutcome(const PackProgress &)> &work)
{
    // The connection belongs to this thread: it is closed here, and the worker leaves it alone.
    m_service.closeConnection();
    QProgressDialog dialog(label, QStringLiteral("取消"), 0, 1000);
    dialog.setWindowTitle(QStringLiteral("请稍候"));
    dialog.setObjectName(QStringLiteral("BackupProgress"));
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumDuration(0);
    dialog.setMinimumWidth(360);
    dialog.setValue(0);

    std::atomic<qint64> done{0};
    std::atomic<qint64> total{0};
    std::atomic<bool> cancelled{false};
    BackupOutcome result;
    const PackProgress progress = [&](qint64 d, qint64 t) {
        done = d;
        total = t;
        return !cancelled.load();
    };
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            result = work(progress);
        } catch (const std::exception &) {
            result = BackupOutcome{Prompter::MessageKind::Error, QStringLiteral("备份失败。")};
        }
    }));
    QObject::connect(&dialog, &QProgressDialog::canceled, [&] { cancelled = true; });
    QObject::connect(&dialog, &QDialog::rejected, [&] { cancelled = true; });
    QObject::connect(worker.get(), &QThread::finished, &dialog, &QDialog::accept);
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &dialog, [&] {
        const qint64 t = total.load();
        if (t > 0)
            dialog.setValue(int(done.load() * 1000 / t));
    });
    timer.start(100);
    worker->start();
    m_prompter.runDialog(dialog);
    // The window closes when the work ends; a window closed before waits for the work to stop.
    worker->wait();
    return result;
}
