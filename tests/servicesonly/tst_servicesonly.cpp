// Links every services library without Qt Widgets: a widget header reachable from here means a
// services library pulled Widgets in, and the build stops.
#if __has_include(<QWidget>)
#error "Qt Widgets is reachable from the services libraries"
#endif

#include "AppFixture.h"
#include "BillPriceService.h"
#include "DeliveryBillService.h"
#include "ProductService.h"
#include "RecordSetModel.h"
#include "ReportEngine.h"
#include "ReportStoreService.h"
#include "StatisticsService.h"
#include "Tdm.h"

#include <QCoreApplication>
#include <QtTest>

class TestServicesOnly : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A server or benchmark opens an account set and reads through the services with no
    // window system at all.
    void servicesWorkWithoutWidgets()
    {
        QVERIFY(!QCoreApplication::instance()->inherits("QApplication"));
        AppFixture fx;
        Tdm dm(fx.session, *fx.settings);
        QVERIFY(dm.DataModuleCreate());

        RecordSetModel templates;
        ReportStoreService(dm).loadList(templates, true, TBillType::btSXCH);
        QVERIFY2(templates.rowCount() >= 2, "the shipped delivery-note templates");

        QVERIFY(!ProductService(dm).codeExists(QStringLiteral("NO-SUCH-CODE")));
        QVERIFY(!DeliveryBillService(dm).load(QStringLiteral("XS.19990101-00001")).has_value());
        StatisticsFilter year;
        year.begin = QDate(1999, 1, 1);
        year.end = QDate(1999, 12, 31);
        QVERIFY(StatisticsService(dm).run(StatisticsKind::CustomerTotals, year).rows.isEmpty());
        QVERIFY(ReportEngine::checkText(QStringLiteral("[1+]")).size() > 0);
    }
};

QTEST_GUILESS_MAIN(TestServicesOnly)
#include "tst_servicesonly.moc"
