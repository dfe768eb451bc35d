/*
 * Seeds the REPORTS table from a fixed list that pairs each kind and position with a name and a
 * resource path. Both insert methods walk entries() and load each file through templateBytes()
 * only when its row is about to be written. Neither starts or commits a transaction, so when one
 * throws midway, undoing the rows already inserted is up to the caller.
 */
#include "DefaultReports.h"

#include "AppError.h"
#include "FirebirdConnection.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

QVector<DefaultReports::Entry> DefaultReports::entries()
{
    // Builds the full resource path from the bare file name, so "Receipt.xml" becomes
    // ":/schema/reports/Receipt.xml". Names are decoded as UTF-8 because they hold Chinese text
    // and the × sign.
    const auto entry = [](int type, int orderNo, const char *name, const char *file) {
        return Entry{type, orderNo, QString::fromUtf8(name),
                     QStringLiteral(":/schema/reports/") + QString::fromLatin1(file)};
    };
    return {entry(0, 1, "销售送货单(241×140连续纸)", "DeliveryNote241x140.xml"),
            entry(0, 2, "销售送货单(A4)", "DeliveryNoteA4.xml"),
            entry(1, 1, "销售收款单", "Receipt.xml"),
            entry(2, 1, "应收款统计", "Receivables.xml"),
            entry(3, 1, "每日商品送货统计", "DaySale.xml"),
            entry(4, 1, "每月商品送货统计", "MonthSale.xml"),
            entry(5, 1, "年终商品送货统计", "YearSale.xml"),
            entry(6, 1, "按经手人统计", "HandlerTotals.xml"),
            entry(7, 1, "按客户统计送货", "CustomerTotals.xml"),
            entry(8, 1, "送货单利润统计", "BillProfit.xml"),
            entry(9, 1, "商品利润明细", "LineProfit.xml"),
            entry(10, 1, "商品条码标签(40×30)", "BarcodeLabel40x30.xml"),
            entry(11, 1, "客户对账单(A4)", "CustomerStatementA4.xml"),
            entry(11, 2, "客户对账单(241×140连续纸)", "CustomerStatement241x140.xml")};
}

QByteArray DefaultReports::templateBytes(const Entry &entry)
{
    // Resources linked in from a static library are not registered by themselves; without this
    // call the open below could fail. Repeating it on each call does no harm.
    Q_INIT_RESOURCE(schema);
    QFile file(entry.resource);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("读取默认报表格式失败。"), entry.resource);
    return file.readAll();
}

void DefaultReports::insertInto(QSqlDatabase &db)
{
    // Prepared once and executed for each entry; binding the same placeholders again replaces the
    // values of the previous round.
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("INSERT INTO REPORTS (REPORTNAME, ISVISIBLE, ORDERNO, TYPE, "
                                      "REPORTOBJ) VALUES (:name, TRUE, :orderno, :type, :obj)")))
        throw AppError(QStringLiteral("写入默认报表格式失败。"),
                       FirebirdConnection::errorText(query.lastError()));
    for (const Entry &entry : entries()) {
        query.bindValue(QStringLiteral(":name"), entry.name);
        query.bindValue(QStringLiteral(":orderno"), entry.orderNo);
        query.bindValue(QStringLiteral(":type"), entry.type);
        query.bindValue(QStringLiteral(":obj"), templateBytes(entry));
        if (!query.exec())
            throw AppError(QStringLiteral("写入默认报表格式失败。"),
                           FirebirdConnection::errorText(query.lastError()));
    }
}

void DefaultReports::insertMissingKind(QSqlDatabase &db, int type)
{
    // Throws whatever the query, so the code after each fail() call runs only when the step before
    // it succeeded.
    const auto fail = [](const QSqlQuery &q) {
        throw AppError(QStringLiteral("写入默认报表格式失败。"),
                       FirebirdConnection::errorText(q.lastError()));
    };
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("SELECT COUNT(*) FROM REPORTS WHERE TYPE=?")))
        fail(query);
    query.addBindValue(type);
    if (!query.exec() || !query.next())
        fail(query);
    // One row of the kind is enough to stop, even a hidden one or one the user made: a kind with
    // two templates, such as 11, is not topped up when only one is left.
    if (query.value(0).toInt() > 0)
        return;
    for (const Entry &entry : entries()) {
        if (entry.type != type)
            continue;
        // REPORTNAME is unique across kinds, so the check looks at the name alone and not at the
        // type.
        QSqlQuery taken(db);
        if (!taken.prepare(QStringLiteral("SELECT 1 FROM REPORTS WHERE REPORTNAME=?")))
            fail(taken);
        taken.addBindValue(entry.name);
        if (!taken.exec())
            fail(taken);
        // A user's template that happens to have the name wins.
        if (taken.next())
            continue;
        QSqlQuery insert(db);
        if (!insert.prepare(QStringLiteral("INSERT INTO REPORTS (REPORTNAME, ISVISIBLE, ORDERNO, "
                                           "TYPE, REPORTOBJ) VALUES (?, TRUE, ?, ?, ?)")))
            fail(insert);
        insert.addBindValue(entry.name);
        insert.addBindValue(entry.orderNo);
        insert.addBindValue(entry.type);
        insert.addBindValue(templateBytes(entry));
        if (!insert.exec())
            fail(insert);
    }
}
