#include "DataInitService.h"

#include "AppError.h"
#include "BackupClient.h"
#include "BackupService.h"
#include "ConnectionParams.h"
#include "Session.h"
#include "Tdm.h"
#include "Transaction.h"

#include <QDir>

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
    const int dbType = m_dm.session().DBType;
    // In the server modes the books live on the server: a file of the same name on this
    // workstation is not them.
    if (dbType == 929 || dbType == 912)
        return serverBackup();
    BackupService service(m_dm);
    return QStringLiteral("清除前已备份当前账套到：") +
           QDir::toNativeSeparators(service.backupBeforeChange(now));
}

QString DataInitService::serverBackup()
{
    const Session &session = m_dm.session();
    if (session.CurrentUserCode != QStringLiteral("admin"))
        throw AppError(QStringLiteral("网络版清除数据前须由服务器备份账套，\n请使用admin管理员帐号"
                                      "执行此操作。"));
    const QString host =
        session.DBType == 912 ? HostedKey::parse(session.HostedKey).host : session.ServerIP;
    // The server answers when its backup is complete, which for a large set takes minutes.
    const BackupClient client(host.trimmed(), ExchangeCredentials::of(session, m_dm.settings()),
                              m_servicePort, 5000, 30 * 60 * 1000);
    const QString report = client.requestServerBackup(session.CurrentDBName).trimmed();
    // The server reports a finished backup as "账套 [name] 已在服务器上备份至：path"; any other
    // answer is its reason for not making one.
    if (!report.contains(QStringLiteral("已在服务器上备份至")))
        throw AppError(report.isEmpty() ? QStringLiteral("服务器没有回答备份请求。") : report);
    return report;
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
