#pragma once

#include "AppFixture.h"
#include "DeliveryBillService.h"
#include "Tdm.h"
#include "TestDataBuilder.h"

#include <QSqlQuery>
#include <memory>

// A small account set with known totals for November 2026 (today is 2026-12-15), written through
// the delivery-note service:
//
//   note  date        customer          handler  audited  lines (code name qty x price, cost)
//   N1    2026-11-01  C1 东方           张三     yes      P1 螺丝 10x5 (30), P2 螺母 4x25 (80)
//   N2    2026-11-30  C1 东方           张三     yes      P1 螺丝 10x5 (30), P1 螺丝钉 2x5 (6)
//   N3    2026-11-15  C2 西方           李四     no       P2 螺母 1x25 (20)
//   N4    2026-12-01  C1 东方           张三     yes      P1 螺丝 1x5 (3)
//   N5    2026-11-20  C2 西方'贸易      李四     yes      P3 垫片 3x2 (3), P1 螺丝 2x5 (6)
//   N6    2026-11-10  C1 东方公司       (none)   yes      P2 螺母 2x25 (no cost)
//
// Discounts: N5 1. Received: N2 60 (paid), N5 20 (overpaid by 5), N6 10. Product P3 is deleted
// after its sale; "螺丝钉" is an old name of P1 still on N2.
struct StatisticsFixture
{
    std::unique_ptr<AppFixture> app;
    std::unique_ptr<Tdm> dm;
    QStringList codes; // N1..N6

    static QDate today() { return QDate(2026, 12, 15); }
    static QDate begin() { return QDate(2026, 11, 1); }
    static QDate end() { return QDate(2026, 11, 30); }

    struct Line
    {
        const char *code;
        const char *name;
        int qty;
        int price;
        int inPrice;
    };

    bool open()
    {
        app = std::make_unique<AppFixture>();
        dm = std::make_unique<Tdm>(app->session, *app->settings);
        if (!dm->DataModuleCreate())
            return false;
        dm->setToday([] { return today(); });
        return true;
    }

    void exec(const QString &sql, const QVariantList &values = {}) { dm->exec(sql, values); }

    void addProduct(const char *code, const char *name, int classId)
    {
        TestDataBuilder(*dm)
            .product(QString::fromUtf8(code))
            .name(QString::fromUtf8(name))
            .unit(QStringLiteral("个"))
            .category(classId)
            .add();
    }

    QString note(const QDate &date, const char *cusCode, const char *cusName, const char *man,
                 bool audited, const QList<Line> &lines, int yh = 0, int geted = 0)
    {
        DeliveryBill b;
        b.dDate = date;
        b.billMan = QString::fromUtf8(man);
        b.cusCode = QString::fromUtf8(cusCode);
        b.cusName = QString::fromUtf8(cusName);
        b.operMan = QStringLiteral("管理员");
        int sh = 0;
        for (const Line &l : lines) {
            DeliveryBillLine line;
            line.sh = ++sh;
            line.spCode = QString::fromUtf8(l.code);
            line.spName = QString::fromUtf8(l.name);
            line.spDw = QStringLiteral("个");
            line.spQty = Decimal::fromInt(l.qty);
            line.spPrice = line.jkPrice = Decimal::fromInt(l.price);
            line.jk = Decimal::fromInt(1);
            line.spMoney = Decimal::fromInt(l.qty * l.price);
            line.spInPrice = Decimal::fromInt(l.inPrice);
            line.spInMoney = Decimal::fromInt(l.qty * l.inPrice);
            b.lines << line;
            b.billMoney += line.spMoney;
            b.billQty += line.spQty;
        }
        b.yhMoney = Decimal::fromInt(yh);
        b.ysMoney = b.billMoney - b.yhMoney;
        b.getedMoney = Decimal::fromInt(geted);
        DeliveryBillService bills(*dm);
        const QString code = bills.saveNew(b);
        if (audited)
            bills.audit(code, QStringLiteral("管理员"));
        return code;
    }

    bool build()
    {
        if (!open())
            return false;
        addProduct("P1", "螺丝", 1);
        addProduct("P2", "螺母", 2);
        addProduct("P3", "垫片", 2);
        codes << note({2026, 11, 1}, "C1", "东方", "张三", true,
                      {{"P1", "螺丝", 10, 5, 3}, {"P2", "螺母", 4, 25, 20}});
        codes << note({2026, 11, 30}, "C1", "东方", "张三", true,
                      {{"P1", "螺丝", 10, 5, 3}, {"P1", "螺丝钉", 2, 5, 3}}, 0, 60);
        codes << note({2026, 11, 15}, "C2", "西方", "李四", false, {{"P2", "螺母", 1, 25, 20}});
        codes << note({2026, 12, 1}, "C1", "东方", "张三", true, {{"P1", "螺丝", 1, 5, 3}});
        codes << note({2026, 11, 20}, "C2", "西方'贸易", "李四", true,
                      {{"P3", "垫片", 3, 2, 1}, {"P1", "螺丝", 2, 5, 3}}, 1, 20);
        codes << note({2026, 11, 10}, "C1", "东方公司", "", true, {{"P2", "螺母", 2, 25, 20}}, 0,
                      10);
        // A line stored without a cost, and a product deleted after it was sold.
        exec(QStringLiteral("UPDATE BUSBILL_2 SET SPINMONEY=NULL WHERE BILLCODE=?"), {codes[5]});
        exec(QStringLiteral("DELETE FROM ZLSPINFO WHERE SPCODE='P3'"));
        return true;
    }
};
