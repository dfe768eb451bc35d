#include "AppError.h"
#include "AppFixture.h"
#include "CustomerStatementService.h"
#include "DashboardService.h"
#include "DeliveryBillService.h"
#include "FirebirdConnection.h"
#include "ReceiptService.h"
#include "SchemaUpgrade.h"
#include "StatisticsService.h"
#include "Tdm.h"
#include "TestDataBuilder.h"
#include "TestDecimal.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <chrono>
#include <future>
#include <map>
#include <thread>

namespace {
const QDate Today(2026, 3, 15);
const QString Op = QStringLiteral("管理员");

QString describe(const DashboardFigures &f)
{
    QStringList parts;
    for (const DashboardFigures::Month &m : f.months)
        parts << QStringLiteral("%1:%2/%3")
                     .arg(m.first.toString(QStringLiteral("yyyy-MM")), m.delivered.toString(),
                          m.received.toString());
    for (const DashboardFigures::Debtor &d : f.debtors)
        parts << QStringLiteral("%1 %2 %3").arg(d.cusCode.trimmed(), d.cusName, d.owed.toString());
    return parts.join(QLatin1Char('|'));
}
} // namespace

// The dashboard reads totals that triggers keep on every change of a note or receipt. They must
// give exactly what reading the notes gives, and what the receivables statistics show.
class TestDashboard : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<AppFixture> fx;
    std::unique_ptr<Tdm> dm;

    void open()
    {
        dm = std::make_unique<Tdm>(fx->session, *fx->settings);
        QVERIFY2(dm->DataModuleCreate(), qPrintable(fx->prompter.lastText()));
        dm->setToday([] { return Today; });
    }

    DashboardFigures load() { return DashboardService(dm->database()).load(Today); }

    // The same figures read from the notes and receipts themselves.
    DashboardFigures loadTheLongWay()
    {
        const QVariantList step{SchemaUpgrade::DashboardTotalsStep};
        dm->exec(QStringLiteral("DELETE FROM SCHEMA_STEPS WHERE NAME = ?"), step);
        const DashboardFigures f = load();
        dm->exec(QStringLiteral("INSERT INTO SCHEMA_STEPS (NAME) VALUES (?)"), step);
        return f;
    }

    // Notes and receipts in every state the debts and the month totals must follow:
    //   K1 甲  100 audited; 200 audited with 50 received by an audited receipt and 30 by a draft
    //          receipt                                                             owes 250
    //   K2 乙  300 never audited; 80 paid at entry; 120 settled                   owes 0
    //   K3 丙  100 overpaid by 50; 30 audited                                      owes -20
    //   K4 丁  500 audited then unaudited; 70 whose receipt of 70 was audited and unaudited
    //          again; 60 deleted as a draft; 40 audited, unaudited and deleted    owes 70
    //   K5 戊  90 audited in 2025, before the twelve months                        owes 90
    void buildBooks()
    {
        TestDataBuilder data(*dm);
        const char *names[] = {"甲", "乙", "丙", "丁", "戊"};
        for (int i = 0; i < 5; ++i)
            data.customer(QStringLiteral("K%1").arg(i + 1)).name(QString::fromUtf8(names[i])).add();
        const auto note = [&](const char *customer, const QDate &date, const char *amount) {
            return std::move(
                data.note().customer(QString::fromLatin1(customer)).date(date).amount(amount));
        };
        DeliveryBillService bills(*dm);
        ReceiptService receipts(*dm);

        note("K1", QDate(2026, 3, 2), "100").audited().add();
        const QString k1 = note("K1", QDate(2026, 2, 10), "200").audited().add();
        data.receipt(k1).date(QDate(2026, 3, 1)).amount("50").audited().add();
        data.receipt(k1).amount("30").add();

        note("K2", QDate(2026, 3, 3), "300").add();
        note("K2", QDate(2026, 1, 5), "80").received("80").audited().add();
        note("K2", QDate(2025, 12, 5), "120").settled().add();

        note("K3", QDate(2026, 2, 1), "100").received("150").audited().add();
        note("K3", QDate(2026, 2, 2), "30").audited().add();

        const QString unaudited = note("K4", QDate(2026, 1, 20), "500").audited().add();
        bills.unaudit(unaudited, Op);
        const QString k4 = note("K4", QDate(2026, 1, 21), "70").audited().add();
        const QString receipt = data.receipt(k4).amount("70").audited().add();
        receipts.unaudit(receipt, Op);
        bills.remove(note("K4", QDate(2026, 3, 4), "60").add());
        const QString gone = note("K4", QDate(2026, 3, 5), "40").audited().add();
        bills.unaudit(gone, Op);
        bills.remove(gone);

        note("K5", QDate(2025, 1, 5), "90").audited().add();
    }

    // Every customer's outstanding money as the receivables statistics give it, over all dates.
    std::map<QString, Decimal> receivables()
    {
        StatisticsFilter all;
        all.begin = QDate(1900, 1, 1);
        all.end = QDate(2100, 12, 31);
        const RecordSet rows = StatisticsService(*dm).run(StatisticsKind::Receivables, all);
        std::map<QString, Decimal> owed;
        for (int r = 0; r < rows.rows.size(); ++r)
            owed[rows.value(r, QStringLiteral("CUSCODE")).toString().trimmed()] +=
                dec(rows.value(r, QStringLiteral("NOGETMONEY")));
        return owed;
    }

    // The dashboard agrees with the notes, and its debtors with the receivables statistics.
    void compareWithNotes(const DashboardFigures &f)
    {
        QCOMPARE(describe(f), describe(loadTheLongWay()));
        const std::map<QString, Decimal> owed = receivables();
        int debtors = 0;
        for (const auto &[code, money] : owed)
            debtors += money > Decimal() ? 1 : 0;
        QCOMPARE(f.debtors.size(), qMin(debtors, DashboardService::DebtorCount));
        for (const DashboardFigures::Debtor &d : f.debtors)
            QCOMPARE(d.owed, owed.at(d.cusCode.trimmed()));
    }

private Q_SLOTS:
    void init()
    {
        fx = std::make_unique<AppFixture>();
        open();
    }
    void cleanup()
    {
        dm.reset();
        fx.reset();
    }

    // Audits, unaudits, receipts, settling, over-payment and deletion all reach the totals.
    void totalsFollowEveryChange()
    {
        buildBooks();
        const DashboardFigures f = load();
        QCOMPARE(describe(f), describe(loadTheLongWay()));
        QCOMPARE(f.thisMonth().delivered, dec("100"));
        // 50 received and the 120 that settling K2's note wrote off today.
        QCOMPARE(f.thisMonth().received, dec("170"));
        // 200 + 100 + 30 delivered; 150 received at entry of the overpaid note.
        QCOMPARE(f.lastMonth().delivered, dec("330"));
        QCOMPARE(f.lastMonth().received, dec("150"));
        const QList<QPair<QString, const char *>> debtors = {
            {"K1", "250"}, {"K5", "90"}, {"K4", "70"}};
        QCOMPARE(f.debtors.size(), debtors.size());
        for (int i = 0; i < debtors.size(); ++i) {
            QCOMPARE(f.debtors[i].cusCode, debtors[i].first);
            QCOMPARE(f.debtors[i].owed, dec(debtors[i].second));
        }
        QCOMPARE(f.debtors[0].cusName, QStringLiteral("甲"));
        compareWithNotes(f);

        // The customer statement up to today closes on the same debts.
        CustomerStatementFilter filter;
        filter.begin = QDate(2000, 1, 1);
        filter.end = Today;
        const CustomerStatement statement = CustomerStatementService(*dm).run(filter);
        for (const DashboardFigures::Debtor &d : f.debtors) {
            const CustomerStatementAccount *account = statement.account(d.cusCode);
            QVERIFY(account);
            QCOMPARE(account->closing, d.owed);
        }

        // Changes made with plain statements (the SQL console, another program) count too: a
        // note moved to another customer and month, its code changed, a receipt's amount, a
        // null amount, a customer code with a trailing blank (the same customer) and a note
        // without a customer code (one customer of its own).
        dm->exec(QStringLiteral("UPDATE BUSBILL SET CUSCODE = 'K2', DDATE = '2026-01-31', "
                                "BILLCODE = 'MOVED' WHERE CUSCODE = 'K5'"));
        dm->exec(QStringLiteral("UPDATE SKFKBILL SET BILLMONEY = 45 WHERE BILLMONEY = 50"));
        dm->exec(QStringLiteral("UPDATE BUSBILL SET YSMONEY = NULL WHERE YSMONEY = 30"));
        dm->exec(QStringLiteral("UPDATE BUSBILL SET CUSCODE = 'K1 ' WHERE YSMONEY = 100 AND "
                                "CUSCODE = 'K1'"));
        dm->exec(QStringLiteral("UPDATE BUSBILL SET CUSCODE = NULL WHERE CUSCODE = 'K4'"));
        const DashboardFigures changed = load();
        compareWithNotes(changed);
        QCOMPARE(changed.debtors.size(), 3);
        QCOMPARE(changed.debtors.at(0).cusCode.trimmed(), QStringLiteral("K1"));
        QCOMPARE(changed.debtors.at(0).owed, dec("250"));
        QCOMPARE(changed.debtors.at(1).cusCode, QStringLiteral("K2"));
        QVERIFY(changed.debtors.at(2).cusCode.isEmpty());
    }

    // A settle writes off what the note still owed: the receivables statistics, the customer
    // statement (a write-off line of its own), the home page's debtors and the dashboard's months
    // all count it the same way, before and after.
    void settledNoteAgreesEverywhere()
    {
        TestDataBuilder data(*dm);
        data.customer(QStringLiteral("K1")).name(QStringLiteral("甲")).add();
        const QString first = data.note()
                                  .customer(QStringLiteral("K1"))
                                  .date(QDate(2026, 3, 2))
                                  .amount("192")
                                  .audited()
                                  .add();
        const QString second = data.note()
                                   .customer(QStringLiteral("K1"))
                                   .date(QDate(2026, 3, 3))
                                   .amount("17")
                                   .audited()
                                   .add();
        data.receipt(first).date(QDate(2026, 3, 4)).amount("50").audited().add();
        CustomerStatementFilter filter;
        filter.begin = QDate(2026, 3, 1);
        filter.end = Today;
        CustomerStatement statement;
        const auto check = [&](const char *owed) {
            const DashboardFigures f = load();
            compareWithNotes(f);
            QCOMPARE(receivables()[QStringLiteral("K1")], dec(owed));
            QCOMPARE(f.debtors.size(), 1);
            QCOMPARE(f.debtors.first().owed, dec(owed));
            statement = CustomerStatementService(*dm).run(filter);
            QCOMPARE(statement.account(QStringLiteral("K1"))->closing, dec(owed));
            // What the month's notes delivered less what its receipts and write-offs took.
            QCOMPARE(f.thisMonth().delivered - f.thisMonth().received, dec(owed));
        };
        check("159");

        DeliveryBillService(*dm).settle(first, Op, dec("142"));
        check("17");
        const RecordSet &rows = statement.rows;
        int writeOffs = 0;
        for (int r = 0; r < rows.rows.size(); ++r) {
            if (rows.value(r, QStringLiteral("BILLKIND")).toString() != QStringLiteral("结算核销"))
                continue;
            ++writeOffs;
            QCOMPARE(rows.value(r, QStringLiteral("BUSBILLCODE")).toString(), first);
            QCOMPARE(dec(rows.value(r, QStringLiteral("SKMONEY"))), dec("142"));
            QCOMPARE(rows.value(r, QStringLiteral("DDATE")).toDate(), Today);
        }
        QCOMPARE(writeOffs, 1);

        // Unauditing the write-off from the receipt list undoes the settle everywhere.
        QSqlQuery q = dm->exec(QStringLiteral("SELECT BILLCODE FROM SKFKBILL WHERE BILLTYPE=?"),
                               {DeliveryBillService::WriteOffType});
        QVERIFY(q.next());
        ReceiptService(*dm).unaudit(q.value(0).toString(), Op);
        check("159");
        Q_UNUSED(second);
    }

    // An account set made before the totals existed gets them, filled, when it is opened, and
    // then reads the same figures; an account set whose step did not run reads the long way.
    void accountSetGetsTotalsWhenOpened()
    {
        buildBooks();
        const DashboardFigures before = load();
        for (const char *sql : {"DROP TRIGGER BUSBILL_DASHBOARD", "DROP TRIGGER SKFKBILL_DASHBOARD",
                                "DROP TABLE MONTH_MONEY", "DROP TABLE BUSBILL_OWED",
                                "DROP INDEX IDX_BUSBILL_2_SPCODE"})
            dm->exec(QString::fromLatin1(sql));
        dm->exec(QStringLiteral("DELETE FROM SCHEMA_STEPS WHERE NAME IN (?, ?)"),
                 {SchemaUpgrade::DashboardTotalsStep, QStringLiteral("STATS_BUSBILL_2_SPCODE")});
        // Written while the account set had no triggers.
        TestDataBuilder data(*dm);
        data.note().customer(QStringLiteral("K3")).date(Today).amount("1000").audited().add();
        const DashboardFigures without = load();
        QCOMPARE(without.debtors.first().cusCode, QStringLiteral("K3"));

        dm.reset();
        open();
        QSqlQuery count = dm->exec(
            QStringLiteral("SELECT COUNT(*) FROM SCHEMA_STEPS WHERE NAME IN (?, ?)"),
            {SchemaUpgrade::DashboardTotalsStep, QStringLiteral("STATS_BUSBILL_2_SPCODE")});
        QVERIFY(count.next());
        QCOMPARE(count.value(0).toInt(), 2);
        QCOMPARE(describe(load()), describe(without));
        QVERIFY(describe(without) != describe(before));
        compareWithNotes(load());
    }

    // Two desks audit notes of one customer in the same month, and record receipts, at the same
    // time: neither waits for the other, both succeed and both count.
    void twoDesksChangeOneCustomerAtOnce()
    {
        TestDataBuilder data(*dm);
        data.customer(QStringLiteral("K1")).name(QStringLiteral("甲")).add();
        QStringList notes;
        for (int i = 0; i < 2; ++i)
            notes << data.note().customer(QStringLiteral("K1")).date(Today).amount("100").add();
        const FirebirdTarget target = dm->localParams().target();
        QSqlDatabase desks[2];
        for (int i = 0; i < 2; ++i) {
            const QString name = QStringLiteral("desk%1").arg(i);
            FirebirdConnection::open(name, target);
            desks[i] = QSqlDatabase::database(name);
            QVERIFY(desks[i].transaction());
        }
        const auto audit = [&](int desk) {
            QSqlQuery q(desks[desk]);
            q.prepare(QStringLiteral("UPDATE BUSBILL SET ISSH = TRUE WHERE BILLCODE = ?"));
            q.addBindValue(notes[desk]);
            if (!q.exec())
                return false;
            q.prepare(QStringLiteral("INSERT INTO SKFKBILL (BILLCODE, DDATE, UNITCODE, "
                                     "BUSBILLCODE, BILLMONEY, ISSH) VALUES (?, ?, 'K1', ?, 10, "
                                     "TRUE)"));
            q.addBindValue(QStringLiteral("SK.DESK%1").arg(desk));
            q.addBindValue(Today);
            q.addBindValue(notes[desk]);
            return q.exec();
        };
        QVERIFY(audit(0));
        // The second desk's statements would wait for the first desk's transaction if both
        // wrote one shared row; the first desk commits only after they have run.
        std::future<bool> second = std::async(std::launch::async, audit, 1);
        const bool waited = second.wait_for(std::chrono::seconds(20)) != std::future_status::ready;
        QVERIFY(desks[0].commit());
        QVERIFY2(!waited, "the second desk waited for the first one");
        QVERIFY(second.get());
        QVERIFY(desks[1].commit());
        for (int i = 0; i < 2; ++i) {
            desks[i] = QSqlDatabase();
            FirebirdConnection::close(QStringLiteral("desk%1").arg(i));
        }
        const DashboardFigures f = load();
        QCOMPARE(f.thisMonth().delivered, dec("200"));
        QCOMPARE(f.thisMonth().received, dec("20"));
        QCOMPARE(f.debtors.size(), 1);
        QCOMPARE(f.debtors.first().owed, dec("200"));
        compareWithNotes(f);
    }
};

QTEST_GUILESS_MAIN(TestDashboard)
#include "tst_dashboard.moc"
