// The driver of the fault harness (faults.sh). One process works on a real account set in a
// loop until it is killed with SIGKILL at a random moment; a second process then checks that
// nothing was lost or half-written. Modes:
//   init <folder>             a fresh installation with an audited note to receive money on and a
//                             backup to restore from
//   save|audit|receipt|backup|restore <folder>   the work, endlessly
//   initold <folder>          an installation whose account set was written by the first release
//                             (its scripts, some thousand products, notes and receipts, operators),
//                             kept as "old.pristine" beside it for the next trial
//   upgrade <folder>          the first opening of that set by this release, then idle
//   checkupgrade <folder>     the set opens in a few seconds and is wholly up to date: every step
//                             recorded, no failure left, the whole catalogue once, a switch per
//                             operator and entry, the totals and search rows complete
//   check <folder>            first what the program does at start (removing what the killed run
//                             left behind), then: no temporary file is left in data/ or Backup/,
//                             the account set opens, every audited note's received money equals
//                             its audited receipts, every note has its lines and their total,
//                             every ".fbz" in the backup folder unpacks to a database that opens
//                             as an account set; prints the faults found
#include "AppError.h"
#include "BackupPacking.h"
#include "BackupService.h"
#include "ConnectionParams.h"
#include "DeliveryBillService.h"
#include "FirebirdConnection.h"
#include "InstallationFiles.h"
#include "LeftoverCleanupService.h"
#include "PermissionCatalogue.h"
#include "ReceiptService.h"
#include "SchemaBuilder.h"
#include "SchemaUpgrade.h"
#include "Session.h"
#include "Settings.h"
#include "Tdm.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {
// Recorded as the operator of the driver's notes and receipts, and passed to their audits.
const QString Op = QStringLiteral("faults");

struct Installation
{
    explicit Installation(const QString &appPath)
    {
        session.AppPath = appPath;
        session.CurrentDBName = InstallationFiles::DefaultAccountSetName;
        settings = std::make_unique<Settings>(appPath);
        dm = std::make_unique<Tdm>(session, *settings);
    }
    bool open() { return dm->DataModuleCreate(); }

    Session session;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<Tdm> dm;
};

// A line is one piece at 10, so the header total is 10 times the line count: 40 lines give 400.
// check() compares the stored total with the sum of the lines, so the two must change together.
DeliveryBill note(int lines, Decimal received)
{
    DeliveryBill b;
    b.dDate = QDate::currentDate();
    b.billMan = QStringLiteral("张三");
    b.cusCode = QStringLiteral("C1");
    b.cusName = QStringLiteral("甲公司");
    b.operMan = Op;
    for (int i = 1; i <= lines; ++i) {
        DeliveryBillLine l;
        l.sh = i;
        l.spCode = QStringLiteral("P%1").arg(i);
        l.spName = QStringLiteral("商品%1").arg(i);
        l.spPrice = l.jkPrice = l.spMoney = Decimal::fromInt(10);
        l.spQty = l.jk = Decimal::fromInt(1);
        b.lines << l;
    }
    b.billMoney = b.ysMoney = Decimal::fromInt(10 * lines);
    b.billQty = Decimal::fromInt(lines);
    // Once the note is audited, check() compares this amount with the note's audited receipts.
    b.getedMoney = received;
    return b;
}

// busBillCode ties the receipt to its note; check() sums the receipts by it.
Receipt receipt(const QString &noteCode, Decimal amount)
{
    Receipt r;
    r.dDate = QDate::currentDate();
    r.skMan = QStringLiteral("张三");
    r.unitCode = QStringLiteral("C1");
    r.unitName = QStringLiteral("甲公司");
    r.busBillCode = noteCode;
    r.billMoney = amount;
    r.operMan = Op;
    return r;
}

// Picks the lowest code among the audited notes marked '收款', the mark init() puts on its target.
// The result is empty when there is none.
QString firstAuditedNote(Tdm &dm)
{
    QSqlQuery q = dm.exec(QStringLiteral("SELECT FIRST 1 BILLCODE FROM BUSBILL WHERE ISSH=TRUE "
                                         "AND BILLNOTE='收款' ORDER BY BILLCODE"));
    return q.next() ? q.value(0).toString().trimmed() : QString();
}

int init(Installation &in)
{
    InstallationFiles::ensure(in.session.AppPath, QStringLiteral("masterkey"));
    if (!in.open())
        return 1;
    DeliveryBillService bills(*in.dm);
    DeliveryBill target = note(3, Decimal::fromInt(5));
    // The amount due is set far above what receipts of 1 to 7 add up to, so the same note can go
    // on taking them. billMoney stays at 30, the sum of its three lines, or check() would report
    // the note.
    target.ysMoney = Decimal::fromInt(1000000000);
    target.billNote = QStringLiteral("收款");
    bills.audit(bills.saveNew(target), Op);
    // The folder has to be there before the backup is written. Restore mode reads source.fbz again
    // in each pass.
    QDir().mkpath(in.session.AppPath + QStringLiteral("Backup"));
    BackupService backup(*in.dm);
    const BackupOutcome made =
        backup.backupTo(in.session.AppPath + QStringLiteral("Backup/source.fbz"));
    if (!made.succeeded) {
        std::fprintf(stderr, "%s\n", qPrintable(made.text));
        return 1;
    }
    return 0;
}

QString accountSetFile(const Installation &in)
{
    return in.session.AppPath + QStringLiteral("data/") + in.session.CurrentDBName +
           QStringLiteral(".FDB");
}

// The set as the first release left it: its own scripts, then data written the way that release
// wrote it, straight into the tables (this release's services would bring it up to date first).
int initOld(Installation &in)
{
    InstallationFiles::ensure(in.session.AppPath, QStringLiteral("masterkey"));
    const QString file = accountSetFile(in);
    QFile::remove(file);
    const FirebirdTarget target = ConnectionParams::local(file).target();
    SchemaBuilder::createFromScripts(target,
                                     {QStringLiteral(":/first-release/AccountSet.sql"),
                                      QStringLiteral(":/first-release/AccountSetSeed.sql")});
    const QString name = QStringLiteral("fault-driver-old");
    {
        QSqlDatabase db = FirebirdConnection::open(name, target);
        // Enough rows that the fills of the upgrade take a while, so kills land inside them.
        const auto fail = [](const QSqlQuery &failed) {
            std::fprintf(stderr, "%s\n",
                         qPrintable(FirebirdConnection::errorText(failed.lastError())));
            return 1;
        };
        db.transaction();
        QSqlQuery product(db);
        product.prepare(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPKG, SPSTATE, "
                                       "SPOUTPRICE) VALUES (?, ?, ?, TRUE, 10)"));
        for (int i = 0; i < 20000; ++i) {
            product.addBindValue(QStringLiteral("P%1").arg(i));
            product.addBindValue(QStringLiteral("商品%1").arg(i));
            product.addBindValue(QStringLiteral("规格%1").arg(i % 17));
            if (!product.exec())
                return fail(product);
        }
        QSqlQuery header(db);
        header.prepare(QStringLiteral("INSERT INTO BUSBILL (BILLCODE, DDATE, CUSCODE, CUSNAME, "
                                      "BILLMONEY, YSMONEY, GETEDMONEY, ISSH, ISOVER) VALUES (?, ?, "
                                      "?, '客户', 20, 20, 5, TRUE, FALSE)"));
        QSqlQuery line(db);
        line.prepare(
            QStringLiteral("INSERT INTO BUSBILL_2 (BILLCODE, SPCODE, SPMONEY) VALUES (?, ?, 20)"));
        QSqlQuery money(db);
        money.prepare(QStringLiteral("INSERT INTO SKFKBILL (BILLCODE, DDATE, BUSBILLCODE, "
                                     "BILLMONEY, ISSH) VALUES (?, ?, ?, 5, TRUE)"));
        const QDate today = QDate::currentDate();
        for (int i = 0; i < 5000; ++i) {
            const QString code = QStringLiteral("XS.%1").arg(i);
            const QDate day = today.addDays(-(i % 700));
            header.addBindValue(code);
            header.addBindValue(day);
            header.addBindValue(QStringLiteral("C%1").arg(i % 50));
            line.addBindValue(code);
            line.addBindValue(QStringLiteral("P%1").arg(i));
            money.addBindValue(QStringLiteral("SK.%1").arg(i));
            money.addBindValue(day);
            money.addBindValue(code);
            if (!header.exec())
                return fail(header);
            if (!line.exec())
                return fail(line);
            if (!money.exec())
                return fail(money);
        }
        QSqlQuery q(db);
        for (const char *sql :
             {"INSERT INTO ZLUSERINFO (USERNAME, USERCODE, USESTATE) VALUES ('店员', 'E1', 1)",
              "INSERT INTO ZLUSERMODULE (USERCODE, MAINKEY, UPKEY, MODULEENNAME, MODULECHNAME, "
              "IFFORM, CANPOP) SELECT 'E1', MAINKEY, UPKEY, MODULEENNAME, MODULECHNAME, IFFORM, "
              "IIF(MAINKEY IN (201, 2017), 1, 0) FROM ZLFUNMODULE"}) {
            if (!q.exec(QString::fromUtf8(sql)))
                return fail(q);
        }
        db.commit();
    }
    FirebirdConnection::close(name);
    const QString pristine = in.session.AppPath + QStringLiteral("data/old.pristine");
    QFile::remove(pristine);
    return QFile::copy(file, pristine) ? 0 : 1;
}

int checkUpgrade(Installation &in)
{
    QElapsedTimer opening;
    opening.start();
    if (!in.open()) {
        std::printf("FAULT the account set does not open: %s\n",
                    qPrintable(in.dm->lastError().fullText()));
        return 1;
    }
    const qint64 ms = opening.elapsed();
    Tdm &dm = *in.dm;
    QStringList faults;
    // A lock left by the killed process made every later opening wait about ten seconds.
    if (ms > 5000)
        faults << QStringLiteral("opening took %1 ms").arg(ms);
    const auto number = [&](const QString &sql) {
        QSqlQuery q = dm.exec(sql);
        return q.next() ? q.value(0).toLongLong() : -1;
    };
    const qsizetype entries = PermissionCatalogue::entries().size();
    if (number(QStringLiteral("SELECT COUNT(*) FROM SCHEMA_STEPS WHERE NAME <> "
                              "'PERMISSION_CATALOGUE'")) != SchemaUpgrade::steps().size())
        faults << QStringLiteral("steps not all recorded");
    QSqlDatabase db = dm.database();
    for (const SchemaUpgrade::Failure &f : SchemaUpgrade::unreportedFailures(db))
        faults << QStringLiteral("failure left: %1 %2").arg(f.step, f.detail);
    if (number(QStringLiteral("SELECT COUNT(DISTINCT MAINKEY) FROM ZLFUNMODULE")) != entries ||
        number(QStringLiteral("SELECT COUNT(*) FROM ZLFUNMODULE")) != entries)
        faults << QStringLiteral("the catalogue is not the whole catalogue once");
    if (number(QStringLiteral("SELECT COUNT(*) FROM ZLUSERMODULE WHERE USERCODE = 'E1'")) !=
        entries)
        faults << QStringLiteral("the operator lacks switches or has some twice");
    if (number(QStringLiteral("SELECT CANPOP FROM ZLUSERMODULE WHERE USERCODE = 'E1' AND "
                              "MODULEENNAME = 'mmAuditPage'")) != 1)
        faults << QStringLiteral("batch audit not granted with audit");
    if (number(QStringLiteral("SELECT COUNT(*) FROM ZLSPSEARCH")) !=
        number(QStringLiteral("SELECT COUNT(*) FROM ZLSPINFO")))
        faults << QStringLiteral("search rows incomplete");
    if (number(QStringLiteral("SELECT SUM(DELIVERED) FROM MONTH_MONEY")) !=
        number(QStringLiteral("SELECT SUM(YSMONEY) FROM BUSBILL WHERE ISSH")))
        faults << QStringLiteral("month totals differ from the notes");
    if (number(QStringLiteral("SELECT COUNT(*) FROM BUSBILL_OWED")) !=
        number(QStringLiteral("SELECT COUNT(*) FROM BUSBILL WHERE ISSH AND YSMONEY <> "
                              "GETEDMONEY")))
        faults << QStringLiteral("debts differ from the notes");
    for (const QString &fault : faults)
        std::printf("FAULT %s\n", qPrintable(fault));
    std::printf("opened in %lld ms\n", static_cast<long long>(ms));
    return faults.isEmpty() ? 0 : 1;
}

[[noreturn]] void work(Installation &in, const QString &mode)
{
    if (!in.open()) {
        std::fprintf(stderr, "%s\n", qPrintable(in.dm->lastError().fullText()));
        std::exit(1);
    }
    // The opening did the upgrade: wait to be killed.
    while (mode == QStringLiteral("upgrade"))
        ::pause();
    DeliveryBillService bills(*in.dm);
    ReceiptService receipts(*in.dm);
    BackupService backup(*in.dm);
    const QString backupDir = in.session.AppPath + QStringLiteral("Backup/");
    for (int i = 0;; ++i) {
        try {
            if (mode == QStringLiteral("save")) {
                const QString code = bills.saveNew(note(40, Decimal::fromInt(7)));
                DeliveryBill changed = *bills.load(code);
                changed.lines.removeLast();
                changed.billMoney = changed.ysMoney = Decimal::fromInt(10 * changed.lines.size());
                bills.saveChange(changed);
            } else if (mode == QStringLiteral("audit")) {
                const QString code = bills.saveNew(note(5, Decimal::fromInt(20)));
                bills.audit(code, Op);
                if (i % 3 == 0) {
                    bills.unaudit(code, Op);
                    bills.audit(code, Op, DeliveryBillService::AuditFrom::Entry);
                }
            } else if (mode == QStringLiteral("receipt")) {
                const QString code = receipts.saveNew(
                    receipt(firstAuditedNote(*in.dm), Decimal::fromInt(1 + i % 7)));
                receipts.audit(code, Op);
                if (i % 4 == 0)
                    receipts.unaudit(code, Op);
            } else if (mode == QStringLiteral("backup")) {
                backup.backupTo(backupDir + QStringLiteral("b%1-%2.fbz").arg(getpid()).arg(i));
                backup.reopenConnection();
            } else if (mode == QStringLiteral("restore")) {
                const BackupOutcome r =
                    backup.restoreFrom(backupDir + QStringLiteral("source.fbz"));
                if (!r.succeeded)
                    std::fprintf(stderr, "%s\n", qPrintable(r.text));
                backup.reopenConnection();
            }
        } catch (const AppError &e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.fullText()));
        }
    }
}

// Whether the packed data is a whole database that opens as an account set.
bool opensAsAccountSet(const QByteArray &database)
{
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/fault-check-XXXXXX.FDB"));
    if (!file.open() || file.write(database) != database.size() || !file.flush())
        return false;
    file.close();
    bool ok = false;
    const QString name = QStringLiteral("fault-check");
    try {
        FirebirdTarget t;
        t.database = file.fileName();
        t.user = QStringLiteral("SYSDBA");
        QSqlDatabase db = FirebirdConnection::open(name, t);
        {
            QSqlQuery q(db);
            ok = q.exec(QStringLiteral("SELECT COUNT(*) FROM BUSBILL")) && q.next();
        }
        db = QSqlDatabase();
    } catch (const AppError &) {
    }
    FirebirdConnection::close(name);
    return ok;
}

int check(Installation &in)
{
    QStringList faults;
    LeftoverCleanupService::run(in.session.AppPath,
                                in.settings->readString(Settings::Key::AutoDir));
    const QDir dataDir(in.session.AppPath + QStringLiteral("data"));
    const QDir backupDir(in.session.AppPath + QStringLiteral("Backup"));
    const QDir::Filters all = QDir::Files | QDir::Hidden | QDir::System;
    for (const QString &name :
         dataDir.entryList({QStringLiteral(".qcsale-*"), QStringLiteral("*.replaced.bak")}, all))
        faults << QStringLiteral("left in data/: %1").arg(name);
    for (const QString &name : backupDir.entryList(
             {QStringLiteral(".qcsale-*"), QStringLiteral("*.FDB"), QStringLiteral("*.fbz.*")},
             all))
        faults << QStringLiteral("left in Backup/: %1").arg(name);
    if (!in.open()) {
        std::printf("FAULT the account set does not open: %s\n",
                    qPrintable(in.dm->lastError().fullText()));
        return 1;
    }
    Tdm &dm = *in.dm;
    QSqlQuery q = dm.exec(QStringLiteral(
        "SELECT B.BILLCODE, B.GETEDMONEY, "
        "(SELECT COALESCE(SUM(S.BILLMONEY), 0) FROM SKFKBILL S WHERE S.BUSBILLCODE=B.BILLCODE "
        "AND S.ISSH=TRUE), (SELECT COUNT(*) FROM BUSBILL_2 L WHERE L.BILLCODE=B.BILLCODE) "
        "FROM BUSBILL B WHERE B.ISSH=TRUE"));
    while (q.next()) {
        const Decimal geted = Decimal::fromVariant(q.value(1)).value_or(Decimal());
        const Decimal receipts = Decimal::fromVariant(q.value(2)).value_or(Decimal());
        if (geted != receipts)
            faults << QStringLiteral("note %1 received %2, audited receipts %3")
                          .arg(q.value(0).toString().trimmed(), geted.toString(),
                               receipts.toString());
    }
    QSqlQuery empty =
        dm.exec(QStringLiteral("SELECT COUNT(*) FROM BUSBILL B WHERE NOT EXISTS "
                               "(SELECT 1 FROM BUSBILL_2 L WHERE L.BILLCODE=B.BILLCODE)"));
    if (empty.next() && empty.value(0).toInt() > 0)
        faults << QStringLiteral("%1 notes without lines").arg(empty.value(0).toInt());
    // A change stores header and lines together: the total always matches the lines.
    QSqlQuery totals = dm.exec(QStringLiteral(
        "SELECT B.BILLCODE FROM BUSBILL B WHERE B.BILLMONEY <> "
        "(SELECT COALESCE(SUM(L.SPMONEY), 0) FROM BUSBILL_2 L WHERE L.BILLCODE=B.BILLCODE)"));
    while (totals.next())
        faults << QStringLiteral("note %1: total and lines differ")
                      .arg(totals.value(0).toString().trimmed());
    QSqlQuery tables =
        dm.exec(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN "
                               "('BUSBILL', 'BUSBILL_2', 'SKFKBILL', 'ZLUSERINFO')"));
    if (!tables.next() || tables.value(0).toInt() != 4)
        faults << QStringLiteral("the account set lost its tables");
    const QDir backups(in.session.AppPath + QStringLiteral("Backup"));
    // A backup is complete or absent from the moment it appears: each is checked once, at the
    // first check after it appeared, so that the trials do not slow down as backups pile up.
    QFile checkedList(in.session.AppPath + QStringLiteral("checked-backups.txt"));
    QStringList checked;
    if (checkedList.open(QIODevice::ReadOnly))
        checked = QString::fromUtf8(checkedList.readAll()).split(QLatin1Char('\n'));
    checkedList.close();
    for (const QString &name : backups.entryList({QStringLiteral("*.fbz")}, QDir::Files)) {
        if (checked.contains(name))
            continue;
        QFile file(backups.filePath(name));
        QByteArray data;
        if (file.open(QIODevice::ReadOnly))
            data = file.readAll();
        // A whole backup unpacks to a database the engine opens.
        if (!UnpackStream(data) || data.size() < 16384)
            faults << QStringLiteral("half-written backup %1").arg(name);
        else if (!opensAsAccountSet(data))
            faults << QStringLiteral("backup %1 does not open as an account set").arg(name);
        else if (checkedList.open(QIODevice::Append))
            checkedList.write(name.toUtf8() + '\n');
        checkedList.close();
    }
    for (const QString &fault : faults)
        std::printf("FAULT %s\n", qPrintable(fault));
    return faults.isEmpty() ? 0 : 1;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: fault-driver init|save|audit|receipt|backup|restore|check|initold|"
                     "upgrade|checkupgrade "
                     "<folder>\n");
        return 2;
    }
    const QString mode = QString::fromLocal8Bit(argv[1]);
    Installation in(QString::fromLocal8Bit(argv[2]) + QLatin1Char('/'));
    try {
        if (mode == QStringLiteral("init"))
            return init(in);
        if (mode == QStringLiteral("check"))
            return check(in);
        if (mode == QStringLiteral("initold"))
            return initOld(in);
        if (mode == QStringLiteral("checkupgrade"))
            return checkUpgrade(in);
        work(in, mode);
    } catch (const AppError &e) {
        std::printf("FAULT %s\n", qPrintable(e.fullText()));
        return 1;
    }
}
