#include "BackupCommands.h"

#include "AppError.h"
#include "ConnectionParams.h"
#include "Prompter.h"
#include "Session.h"
#include "Tdm.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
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
    case BackupOutcome::Kind::Error:
        prompter.ShowError(outcome.text);
        break;
    case BackupOutcome::Kind::Warning:
        prompter.ShowWarning(outcome.text);
        break;
    case BackupOutcome::Kind::Info:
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
    return BackupClient(host, credentials(), m_port, m_connectTimeoutMs, m_readTimeoutMs);
}

ExchangeCredentials BackupCommands::credentials() const
{
    return ExchangeCredentials::of(m_tdm.session(), m_tdm.settings());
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
    result.kind = BackupOutcome::Kind::Error;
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
    bool cancelled = false;
    QString error;
    try {
        const BackupClient server = client(session.ServerIP);
        const QString name = session.CurrentDBName;
        error = withServerProgress(
            QStringLiteral("正在请求服务器备份账套 [%1]……").arg(name),
            [&](const BackupClient::ServerProgress &progress, const BackupClient::Progress &) {
                report = server.requestServerBackup(name, progress);
            },
            &cancelled);
    } catch (const AppError &e) {
        error = e.fullText();
    }
    if (cancelled) {
        // The server goes on with a job it has started: the backup is not lost, only not awaited.
        m_prompter.ShowInfo(QStringLiteral("已停止等待服务器。服务器上已经开始的备份会继续完成，"
                                           "并保存在服务器的备份文件夹中。"));
    } else if (!error.isEmpty()) {
        m_prompter.ShowError(error);
    } else {
        m_prompter.ShowInfo(report);
    }
}

void BackupCommands::hostedDownload(const BackupClient::Progress &progress)
{
    const Session &session = m_tdm.session();
    if (!isAdmin(session)) {
        m_prompter.ShowInfo(adminOnlyText());
        return;
    }
    const QString autoDir = session.AutoDir.trimmed();
    if (autoDir.isEmpty() || !QFileInfo(autoDir).isDir()) {
        m_prompter.ShowInfo(
            QStringLiteral("备份目录不存在，请在系统管理-系统设置窗口重新设置备份目录。"));
        return;
    }
    const QString target =
        QDir(autoDir).absoluteFilePath(BackupService::downloadName(session.CurrentDBName, now()));
    bool cancelled = false;
    QString error;
    QByteArray packed;
    try {
        const HostedKey key = HostedKey::parse(session.HostedKey);
        const BackupClient server = client(key.host);
        const QString name = session.CurrentDBName;
        error = withServerProgress(
            QStringLiteral("正在从云端服务器下载账套 [%1] 的备份……").arg(name),
            [&](const BackupClient::ServerProgress &serverProgress,
                const BackupClient::Progress &bytes) {
                packed = server.downloadPackedBackup(name, bytes, serverProgress);
            },
            &cancelled, progress);
        if (error.isEmpty() && !cancelled)
            BackupService::saveDownload(packed, target);
    } catch (const AppError &e) {
        error = e.fullText();
    }
    if (cancelled)
        m_prompter.ShowInfo(QStringLiteral("已取消下载，没有保存备份文件。"));
    else if (!error.isEmpty())
        m_prompter.ShowError(error);
    else
        m_prompter.ShowInfo(QStringLiteral("数据已成功下载至：") +
                            QDir::toNativeSeparators(target));
}

QString BackupCommands::withServerProgress(const QString &label, const ServerWork &work,
                                           bool *cancelled, const BackupClient::Progress &observer)
{
    QProgressDialog dialog(label, QStringLiteral("取消"), 0, 0);
    dialog.setWindowTitle(QStringLiteral("请稍候"));
    dialog.setObjectName(QStringLiteral("ServerProgress"));
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumDuration(0);
    dialog.setMinimumWidth(420);

    QMutex mutex;
    QString serverText;
    std::atomic<qint64> received{0};
    std::atomic<qint64> total{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> stopped{false};
    QString error;
    const BackupClient::ServerProgress serverProgress = [&](const QString &text) {
        if (!text.isEmpty()) {
            QMutexLocker lock(&mutex);
            serverText = text;
        }
        return !stop.load();
    };
    const BackupClient::Progress bytes = [&](qint64 got, qint64 all) {
        received = got;
        total = all;
    };
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            work(serverProgress, bytes);
        } catch (const BackupClient::Cancelled &) {
            stopped = true;
        } catch (const AppError &e) {
            error = e.fullText();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
    }));
    QObject::connect(&dialog, &QProgressDialog::canceled, [&] { stop = true; });
    QObject::connect(&dialog, &QDialog::rejected, [&] { stop = true; });
    QObject::connect(worker.get(), &QThread::finished, &dialog, &QDialog::accept);
    QString shown;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &dialog, [&] {
        QString text;
        {
            QMutexLocker lock(&mutex);
            text = serverText;
        }
        const qint64 all = total.load();
        if (all > 0) {
            text = QStringLiteral("已接收 %1 / %2 KB").arg(received.load() >> 10).arg(all >> 10);
            if (dialog.maximum() != 1000)
                dialog.setRange(0, 1000);
            dialog.setValue(int(received.load() * 1000 / all));
            if (observer)
                observer(received.load(), all);
        }
        const QString wanted = text.isEmpty() ? label : label + QLatin1Char('\n') + text;
        if (wanted != shown) {
            shown = wanted;
            dialog.setLabelText(wanted);
        }
    });
    timer.start(100);
    worker->start();
    m_prompter.runDialog(dialog);
    // The window closes when the work ends; a window closed before waits for the client to stop,
    // which it does at the server's next progress line or block.
    worker->wait();
    timer.stop();
    if (observer && total.load() > 0)
        observer(received.load(), total.load());
    *cancelled = stopped.load();
    return error;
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
            result = BackupOutcome{BackupOutcome::Kind::Error, QStringLiteral("备份失败。")};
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
