// One workstation of the load tests, as its own process: connects in the LAN mode through the
// settings file of its folder, then writes delivery notes and receipts, the receipts against the
// notes shared by every workstation of the run. A step that fails (the server went away) is
// tried again until it succeeds or a time limit passes; every code it stored is written to the
// output file, one per line, so that the test can check that nothing was lost.
#include "AppError.h"
#include "DeliveryBillService.h"
#include "ReceiptService.h"
#include "Session.h"
#include "Settings.h"
#include "Tdm.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <QThread>

#include <stdexcept>

namespace {
Decimal D(const char *text)
{
    return Decimal::fromText(QString::fromLatin1(text));
}

DeliveryBill makeNote(int client, int i)
{
    DeliveryBill b;
    b.dDate = QDate::currentDate();
    b.billMan = QStringLiteral("张三");
    b.cusCode = QStringLiteral("C000%1").arg(i % 3 + 1);
    b.cusName = QStringLiteral("客户%1").arg(i % 3 + 1);
    b.operMan = QStringLiteral("工作站%1").arg(client);
    DeliveryBillLine l;
    l.sh = 1;
    l.spCode = QStringLiteral("P0001");
    l.spName = QStringLiteral("螺丝");
    l.spPrice = l.jkPrice = l.spMoney = D("50");
    l.spQty = l.jk = Decimal::fromInt(1);
    b.lines = {l};
    b.billMoney = b.ysMoney = D("50");
    b.billQty = Decimal::fromInt(1);
    return b;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList a = QCoreApplication::arguments();
    if (a.size() != 8) {
        QTextStream(stderr) << "usage: LoadClient appDir serverDataDir dbName client count "
                               "sharedCodesFile outFile\n";
        return 2;
    }
    const int client = a[4].toInt();
    const int count = a[5].toInt();
    QStringList shared;
    {
        QFile f(a[6]);
        f.open(QIODevice::ReadOnly);
        shared = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QFile out(a[7]);
    if (shared.isEmpty() || !out.open(QIODevice::WriteOnly))
        return 2;

    Session session;
    session.AppPath = a[1];
    session.DBType = 929;
    session.ServerDataDir = a[2];
    session.CurrentDBName = a[3];
    Settings settings(session.AppPath);
    Tdm dm(session, settings);
    if (!dm.DataModuleCreate())
        return 3;
    DeliveryBillService notes(dm);
    ReceiptService receipts(dm);

    int failures = 0;
    // Runs one step until it succeeds; gives up after a minute of failures.
    auto step = [&](const std::function<void()> &work) {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            try {
                work();
                return;
            } catch (const AppError &e) {
                ++failures;
                if (clock.elapsed() > 60000)
                    throw std::runtime_error(("gave up: " + e.fullText()).toStdString());
                QThread::msleep(200);
            }
        }
    };
    // An audit whose commit may have reached the server before the connection went is not
    // repeated blindly: the stored state says whether it is done.
    auto auditNote = [&](const QString &code) {
        step([&] {
            const std::optional<DeliveryBill> b = notes.load(code);
            if (b && b->isSh)
                return;
            notes.audit(code, QStringLiteral("管理员"));
        });
    };
    auto auditReceipt = [&](const QString &code) {
        step([&] {
            const std::optional<Receipt> r = receipts.load(code);
            if (r && r->isSh)
                return;
            receipts.audit(code, QStringLiteral("管理员"));
        });
    };

    QElapsedTimer clock;
    clock.start();
    try {
        for (int i = 0; i < count; ++i) {
            QString noteCode;
            step([&] { noteCode = notes.saveNew(makeNote(client, i)); });
            out.write("N " + noteCode.toUtf8() + '\n');
            auditNote(noteCode);

            Receipt r;
            r.dDate = QDate::currentDate();
            r.skMan = QStringLiteral("李四");
            r.busBillCode = shared.at((i + client) % shared.size());
            r.unitCode = QStringLiteral("C0001");
            r.unitName = QStringLiteral("客户1");
            r.billMoney = D("20");
            r.operMan = QStringLiteral("工作站%1").arg(client);
            QString receiptCode;
            step([&] { receiptCode = receipts.saveNew(r); });
            out.write("R " + receiptCode.toUtf8() + '\n');
            auditReceipt(receiptCode);
            out.flush();
        }
    } catch (const std::runtime_error &e) {
        QTextStream(stderr) << e.what() << '\n';
        return 4;
    }
    QTextStream(stdout) << "elapsed_ms=" << clock.elapsed() << " notes=" << count
                        << " receipts=" << count
                        << " retried_conflicts=" << BillConnection::retriedConflicts()
                        << " failed_steps=" << failures << '\n';
    return 0;
}
