/*
 * Holds the list of shipped print templates and writes them into REPORTS. Both insert methods walk
 * entries, read the file through templateBytes and send the same INSERT through the local run,
 * which turns a DatabaseError into an AppError. Neither method starts or commits a transaction
 * itself.
 */
#include "DefaultReports.h"

#include "AppError.h"
#include "EngineError.h"
#include "SqlStatement.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

QVector<DefaultReports::Entry> DefaultReports::entries()
{
    const auto entry = [](int type, int orderNo, const char *name, const char *file) {
        return Entry{type, orderNo, QString::fromUtf8(name),
                     QStringLiteral(":/schema/reports/") + QString::fromLatin1(file)};
    };
    // Kinds 0 and 11 have two templates, ordered 1 and 2; the others have one. Names must differ
    // across kinds too, because insertMissingKind looks a name up without its type.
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
    // Resources in a static library are not registered by themselves, so this does it by hand;
    // repeating the call is harmless.
    Q_INIT_RESOURCE(schema);
    QFile file(entry.resource);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("读取默认报表格式失败。"), entry.resource);
    return file.readAll();
}

namespace {
// Runs one statement of the default templates; a failure is told as a failed write of them.
QSqlQuery run(QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    try {
        return SqlStatement::run(db, sql, values);
    } catch (const DatabaseError &e) {
        throw AppError(QStringLiteral("写入默认报表格式失败。"), e.detail());
    }
}

// The bound values must come as name, order number, type and bytes; visibility is a literal
// between them.
const QString InsertSql = QStringLiteral("INSERT INTO REPORTS (REPORTNAME, ISVISIBLE, ORDERNO, "
                                         "TYPE, REPORTOBJ) VALUES (?, TRUE, ?, ?, ?)");
} // namespace

void DefaultReports::insertInto(QSqlDatabase &db)
{
    for (const Entry &entry : entries())
        run(db, InsertSql, {entry.name, entry.orderNo, entry.type, templateBytes(entry)});
}

void DefaultReports::insertMissingKind(QSqlDatabase &db, int type)
{
    // One template of the kind is enough to stop: if type 11 has only its A4 form, the second form
    // is not added.
    QSqlQuery count = run(db, QStringLiteral("SELECT COUNT(*) FROM REPORTS WHERE TYPE=?"), {type});
    if (!count.next() || count.value(0).toInt() > 0)
        return;
    for (const Entry &entry : entries()) {
        if (entry.type != type)
            continue;
        // A user's template that happens to have the name wins.
        if (run(db, QStringLiteral("SELECT 1 FROM REPORTS WHERE REPORTNAME=?"), {entry.name})
                .next())
            continue;
        run(db, InsertSql, {entry.name, entry.orderNo, entry.type, templateBytes(entry)});
    }
}
