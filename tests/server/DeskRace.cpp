// One desk of the race on one customer's notes, as its own process: connects in the LAN mode
// through the settings file of its folder and, for a fixed time, collects money on the shared
// notes (a receipt stored and audited), unaudits them and audits them again, the way six clerks
// working on one customer's account do at the end of the month. Every operation is timed.
//
// Prints one line: ops, elapsed_ms, longest_ms (the longest single operation, waits for other
// desks included), over_1s (operations that took longer than a second), collected (receipts
// audited, 1.00 each), refused (operations the business rules turned down because another desk got
// there first: those are answers, not faults) and errors (anything else). The texts of the errors
// go to stderr.
#include "AppError.h"
#include "DeliveryBillService.h"
#include "ReceiptService.h"
#include "Session.h"
#include "Settings.h"
#include "Tdm.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList a = QCoreApplication::arguments();
    if (a.size() != 7) {
        QTextStream(stderr) << "usage: qcsale-deskrace appDir serverDataDir dbName desk seconds "
                               "notesFile\n";
        return 2;
    }
    const int desk = a[4].toInt();
    const qint64 runMs = a[5].toLongLong() * 1000;
    QStringList notes;
    {
        QFile f(a[6]);
        if (f.open(QIODevice::ReadOnly))
            notes = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    if (notes.isEmpty())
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
    DeliveryBillService bills(dm);
    ReceiptService receipts(dm);
    const QString op = QStringLiteral("工作站%1").arg(desk);

    // What the business rules answer when another desk was first; the clerk reads it and moves
    // on. Anything else (an engine's raw text, a conflict given up on) is a fault.
    static const QSet<QString> answers = {
        QStringLiteral("单据已经处于审核状态，不需执行此操作。"),
        QStringLiteral("单据已经处于未审核状态，不需执行此操作。"),
        QStringLiteral("关联的送货单未审核，不能审核本收款单。"),
        QStringLiteral("单据不存在，原因：没保存或已被删除。"),
    };

    qint64 ops = 0, longest = 0, overOneSecond = 0;
    int collected = 0, refused = 0, errors = 0;
    QTextStream err(stderr);
    QStringList slow;
    const auto timed = [&](const char *what, const std::function<void()> &work) {
        QElapsedTimer clock;
        clock.start();
        bool ok = false;
        try {
            work();
            ok = true;
        } catch (const AppError &e) {
            if (answers.contains(e.message())) {
                ++refused;
            } else {
                ++errors;
                err << "desk " << desk << ": " << e.fullText() << '\n';
            }
        }
        longest = qMax(longest, clock.elapsed());
        if (clock.elapsed() > 1000) {
            ++overOneSecond;
            slow << QStringLiteral("%1:%2").arg(QLatin1String(what)).arg(clock.elapsed());
        }
        ++ops;
        return ok;
    };

    QElapsedTimer run;
    run.start();
    for (int round = 0; run.elapsed() < runMs; ++round) {
        // Mostly collecting; now and then a note goes back to pending and into force again.
        const QString &note = notes.at((round * 7 + desk) % notes.size());
        switch ((round + desk) % 6) {
        case 4:
            timed("unaudit", [&] { bills.unaudit(note, op); });
            break;
        case 5:
            timed("audit", [&] { bills.audit(note, op); });
            break;
        default: {
            Receipt r;
            r.dDate = QDate::currentDate();
            r.skMan = QStringLiteral("李四");
            r.unitCode = QStringLiteral("C0001");
            r.unitName = QStringLiteral("客户1");
            r.busBillCode = note;
            r.billMoney = Decimal::fromInt(1);
            r.operMan = op;
            QString code;
            if (timed("save", [&] { code = receipts.saveNew(r); }) &&
                timed("collect", [&] { receipts.audit(code, op); }))
                ++collected;
            break;
        }
        }
    }
    QTextStream(stdout) << "ops=" << ops << " elapsed_ms=" << run.elapsed()
                        << " longest_ms=" << longest << " over_1s=" << overOneSecond
                        << " collected=" << collected << " refused=" << refused
                        << " errors=" << errors
                        << " retried_conflicts=" << BillConnection::retriedConflicts()
                        << " slow=" << slow.join(QLatin1Char(',')) << '\n';
    return 0;
}
