/*
 * Deletes all rows from one table at a time, accepting only names from a fixed list. The caller is
 * expected to call backup() first and to stop if it throws, since clear() does not check that a
 * backup exists.
 */
#include "DataInitService.h"

#include "AppError.h"
#include "BackupService.h"
#include "Tdm.h"
#include "Transaction.h"

const QList<DataInitService::Table> &DataInitService::tables()
{
    static const QList<Table> list{
        {QStringLiteral("ZLTYPE"), QStringLiteral("清空基础类型表")},
        {QStringLiteral("ZlEmployeeClass"), QStringLiteral("清空职员类别表")},
        {QStringLiteral("ZlEmployee"), QStringLiteral("清空职员信息表")},
        {QStringLiteral("ZlCustomClass"), QStringLiteral("清空客户类别表")},
        {QStringLiteral("ZlCustom"), QStringLiteral("清空往来单位表")},
        {QStringLiteral("ZlSpClass"), QStringLiteral("清空商品类别表")},
        {QStringLiteral("ZlSpInfo"), QStringLiteral("清空商品资料表")},
        {QStringLiteral("BUSBILL"), QStringLiteral("清空销售送货单")},
        {QStringLiteral("BUSBILL_2"), QStringLiteral("清销售送货单明细")},
        {QStringLiteral("SKFKBILL"), QStringLiteral("清空收款单")},
    };
    return list;
}

QStringList DataInitService::businessTables()
{
    return {QStringLiteral("BUSBILL"), QStringLiteral("BUSBILL_2"), QStringLiteral("SKFKBILL")};
}

QString DataInitService::backup(const QDateTime &now)
{
    BackupService service(m_dm);
    return service.backupBeforeChange(now);
}

// A table name cannot be bound as a parameter and is joined into the SQL text, so the name must
// first match an entry of tables(). The comparison is case-sensitive: ZLCUSTOM is refused although
// ZlCustom is listed.
void DataInitService::clear(const QString &table)
{
    bool known = false;
    for (const Table &t : tables())
        known = known || t.name == table;
    if (!known)
        throw AppError(QStringLiteral("不能清除这个表：") + table);
    Transaction transaction(m_dm.database());
    m_dm.exec(QStringLiteral("DELETE FROM ") + table);
    transaction.commit();
}
