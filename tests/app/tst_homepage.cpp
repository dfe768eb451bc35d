#include "AppFixture.h"
#include "DashboardService.h"
#include "FirstRunGuideService.h"
#include "HomeDashboardWidget.h"
#include "Tdm.h"
#include "TestDataBuilder.h"
#include "TestDecimal.h"
#include "TfrmMain.h"
#include "TfrmUI.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>

class TestHomePage : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<AppFixture> fx;
    std::unique_ptr<Tdm> dm;
    const QDate today{2026, 3, 15};

    void openDataModule()
    {
        dm = std::make_unique<Tdm>(fx->session, *fx->settings);
        QVERIFY(dm->DataModuleCreate());
        dm->setToday([this] { return today; });
    }

    // The main window with the statistics commands given a window (as the program does), and
    // the home page in its first tab.
    std::unique_ptr<TfrmMain> openMain(TfrmUI *&home)
    {
        auto main = std::make_unique<TfrmMain>(*dm, fx->prompter);
        for (const char *name : {"mmYs", "N6", "mmSpInfo"})
            main->setCommand(QString::fromLatin1(name), [] {});
        TfrmMain *m = main.get();
        TfrmUI *page = nullptr;
        main->ShowMPIForm("TfrmUI", [&] { return page = new TfrmUI(*m, *dm, fx->prompter); });
        home = page;
        return main;
    }

    // Today is 2026-03-15: the trend runs from 2025-04 to 2026-03.
    void buildBooks()
    {
        TestDataBuilder data(*dm);
        const QStringList names = {"甲商行", "乙超市", "丙酒店", "丁饭店", "戊小卖部", "己批发部"};
        for (int i = 0; i < names.size(); ++i)
            data.customer(QStringLiteral("K0000%1").arg(i + 1)).name(names[i]).add();
        // 甲: 1000 delivered in March, 200 taken with the note, 300 paid later, 70 still a draft.
        const QString a = data.note()
                              .customer("K00001")
                              .date({2026, 3, 3})
                              .amount("1000")
                              .received("200")
                              .audited()
                              .add();
        data.receipt(a).date({2026, 3, 10}).amount("300").audited().add();
        data.receipt(a).date({2026, 3, 11}).amount("70").add();
        // 乙: 400 in February paid 100 in March; 60 on the first day of the trend.
        const QString b =
            data.note().customer("K00002").date({2026, 2, 20}).amount("400").audited().add();
        data.receipt(b).date({2026, 3, 2}).amount("100").audited().add();
        data.note().customer("K00002").date({2025, 4, 1}).amount("60").audited().add();
        // 丙: paid in full in January.
        const QString c =
            data.note().customer("K00003").date({2026, 1, 8}).amount("250").audited().add();
        data.receipt(c).amount("250").audited().add();
        // 丁: an unaudited note is not in force, however large.
        data.note().customer("K00004").date({2026, 3, 5}).amount("5000").add();
        // 戊: overpaid; owes nothing.
        const QString e =
            data.note().customer("K00005").date({2026, 3, 5}).amount("100").audited().add();
        data.receipt(e).amount("150").audited().add();
        // 己: a note before the trend still owes.
        data.note().customer("K00006").date({2025, 3, 31}).amount("80").audited().add();
    }

private Q_SLOTS:
    void init()
    {
        fx = std::make_unique<AppFixture>();
        fx->session.CurrentUserCode = "admin";
        fx->session.CurrentUserName = "admin";
        openDataModule();
    }
    void cleanup()
    {
        dm.reset();
        fx.reset();
    }

    // Read on a connection of its own, as the home page's worker does.
    void dashboardFigures()
    {
        buildBooks();
        const DashboardFigures f =
            DashboardService::loadOnOwnConnection(Tdm::ConnectionName, today);
        QCOMPARE(f.months.size(), 12);
        QCOMPARE(f.months.first().first, QDate(2025, 4, 1));
        QCOMPARE(f.thisMonth().first, QDate(2026, 3, 1));
        const QList<QPair<int, QPair<const char *, const char *>>> expected = {
            {0, {"60", "0"}},      // 2025-04: the first month of the trend
            {1, {"0", "0"}},       // a month without notes
            {9, {"250", "250"}},   // 2026-01
            {10, {"400", "0"}},    // 2026-02
            {11, {"1100", "750"}}, // 200 + 300 + 100 + 150; the draft receipt and note left out
        };
        for (const auto &row : expected) {
            const DashboardFigures::Month &m = f.months.at(row.first);
            QCOMPARE(m.delivered, dec(row.second.first));
            QCOMPARE(m.received, dec(row.second.second));
        }
        QCOMPARE(f.lastMonth().delivered, dec("400"));

        // Fully paid, overpaid and unaudited customers owe nothing; the oldest debt counts.
        QCOMPARE(f.debtors.size(), 3);
        const QList<QPair<QString, const char *>> debtors = {
            {"K00001", "500"}, {"K00002", "360"}, {"K00006", "80"}};
        for (int i = 0; i < debtors.size(); ++i) {
            QCOMPARE(f.debtors[i].cusCode, debtors[i].first);
            QCOMPARE(f.debtors[i].owed, dec(debtors[i].second));
        }
        QCOMPARE(f.debtors[0].cusName, QStringLiteral("甲商行"));
    }

    void dashboardOnHomePage()
    {
        buildBooks();
        TfrmUI *home = nullptr;
        auto main = openMain(home);
        QVERIFY(home->dashboard());
        HomeDashboardWidget *board = home->dashboard();
        QSignalSpy loaded(board, &HomeDashboardWidget::loaded);
        main->resize(1280, 800);
        main->show();
        QVERIFY(loaded.wait(10000) || loaded.count() == 1);
        QCOMPARE(board->errorText(), QString());
        QCOMPARE(board->findChild<QLabel *>("lbDelivered")->text(), QStringLiteral("1100.00"));
        QCOMPARE(board->findChild<QLabel *>("lbReceived")->text(), QStringLiteral("750.00"));
        auto *debtors = board->findChild<QTableWidget *>("tvDebtors");
        QCOMPARE(debtors->rowCount(), 3);
        QCOMPARE(debtors->item(1, 1)->text(), QStringLiteral("360.00"));

        QStringList opened;
        home->setDebtorOpener(
            [&](const QString &code, const QString &name) { opened << code << name; });
        Q_EMIT debtors->cellClicked(1, 0);
        QCOMPARE(opened, QStringList({"K00002", "乙超市"}));
    }

    // Operators see the parts their statistics permissions allow, and nothing without them.
    void dashboardFollowsPermissions_data()
    {
        QTest::addColumn<QStringList>("allowed");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("months");
        QTest::addColumn<bool>("debtors");
        QTest::newRow("none") << QStringList{"mmSpInfo"} << false << false << false;
        QTest::newRow("receivables") << QStringList{"mmYs"} << true << false << true;
        QTest::newRow("monthly") << QStringList{"mmMonthSaleReport"} << true << true << false;
    }
    void dashboardFollowsPermissions()
    {
        QFETCH(QStringList, allowed);
        TestDataBuilder(*dm).user("E00001").name("店员").allowOnly(allowed).add();
        fx->session.CurrentUserCode = "E00001";
        dm->permissions().load(*dm, "E00001");
        TfrmUI *home = nullptr;
        auto main = openMain(home);
        QFETCH(bool, shown);
        QFETCH(bool, months);
        QFETCH(bool, debtors);
        QCOMPARE(home->dashboard() != nullptr, shown);
        if (shown) {
            QCOMPARE(home->dashboard()->findChild<QLabel *>("lbDelivered") != nullptr, months);
            QCOMPARE(home->dashboard()->findChild<QTableWidget *>("tvDebtors") != nullptr, debtors);
        }
    }

    void firstRunGuide()
    {
        TfrmUI *home = nullptr;
        {
            auto main = openMain(home);
            QVERIFY(home->guide());
            // Each step goes through the menu command and its permission check.
            home->guide()->findChild<QPushButton *>("btnGuide_mmSXCH")->click();
            QCOMPARE(fx->prompter.lastText(), TfrmUI::permissionMessage());
            home->guide()->findChild<QPushButton *>("btnGuideDismiss")->click();
            QVERIFY(!home->guide());
        }
        // Gone for good, also after the account set is opened again.
        dm.reset();
        openDataModule();
        auto main = openMain(home);
        QVERIFY(!home->guide());
        // Remembered under this account set's own key.
        QVERIFY(fx->settings->file()
                    .readSectionKeys(FirstRunGuideService::section())
                    .contains(FirstRunGuideService(*dm).accountSetKey(), Qt::CaseInsensitive));
    }

    // A shop that already writes notes is past the first steps.
    void noGuideWhenNotesExist()
    {
        TestDataBuilder data(*dm);
        data.customer("K00001").name("甲商行").add();
        data.note().customer("K00001").amount("10").add();
        TfrmUI *home = nullptr;
        auto main = openMain(home);
        QVERIFY(!home->guide());
    }
};

QTEST_MAIN(TestHomePage)
#include "tst_homepage.moc"
