#include "PermissionCatalogue.h"

#include "AppError.h"
#include "FirebirdConnection.h"
#include "SchemaBuilder.h"
#include "Transaction.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

const QString PermissionCatalogue::Script = QStringLiteral(":/schema/PermissionCatalogue.sql");

namespace {

// What a switch added by an upgrade copies. Keys came after the first release; an operator who
// held the older command keeps what he could do, everyone else starts without the new command.
const QHash<int, int> &grantedWith()
{
    static const QHash<int, int> table{
        {2019, 2017},   // 录入窗口审核 (notes) follows 审核
        {20110, 2021},  // 为当前送货单收款 follows 新建 in the receipt list
        {20111, 2024},  // 查看收款明细 follows 查看 in the receipt list
        {20112, 20110}, // 结算当前选中的单据 follows 为当前送货单收款
        {20113, 20110}, // 批量结算 too
        {20114, 2017},  // 批量审核 follows 审核
        {20115, 2018},  // 批量去审 follows 去审
        {2029, 2027},   // 录入窗口审核 (receipts) follows 审核
        // The master-data lists' category editing, initials, labels and batch changes follow
        // 修改 of the same list (labels follow 查看: they print what may be read).
        {2037, 2032},
        {2038, 2032},
        {2039, 2034},
        {20310, 2032},
        {20311, 2032},
        {20312, 2032},
        {2047, 2042},
        {2048, 2042},
        {2057, 2052},
        {2058, 2052},
        {3013, 301}, // 查看 of the delivery detail statement follows the statement itself
        {3033, 303}, // 查看 of the product profit follows the report itself
        {310, 302},  // 客户对账单 shows what 客户应收款统计 shows, customer by customer
        {3101, 3021},
        {3102, 3022},
    };
    return table;
}

QList<PermissionCatalogue::Entry> parse()
{
    static const QRegularExpression row(QStringLiteral(
        R"(^INSERT INTO ZLFUNMODULE \(MAINKEY, UPKEY, MODULEENNAME, MODULECHNAME, IFFORM\) )"
        R"(VALUES \((\d+), (\d+), '([^']+)', '([^']+)', ([01])\)$)"));
    QList<PermissionCatalogue::Entry> list;
    for (const QString &statement : SchemaBuilder::statements(PermissionCatalogue::Script)) {
        const QRegularExpressionMatch m = row.match(statement);
        if (!m.hasMatch())
            throw AppError(QStringLiteral("权限目录脚本有误。"), statement);
        PermissionCatalogue::Entry e;
        e.mainKey = m.captured(1).toInt();
        e.upKey = m.captured(2).toInt();
        e.enName = m.captured(3);
        e.chName = m.captured(4);
        e.ifForm = m.captured(5).toInt();
        e.grantedWith = grantedWith().value(e.mainKey);
        list << e;
    }
    return list;
}

} // namespace

const QList<PermissionCatalogue::Entry> &PermissionCatalogue::entries()
{
    static const QList<Entry> list = parse();
    return list;
}

const QStringList &PermissionCatalogue::administratorOnly()
{
    static const QStringList names{QStringLiteral("mmOperMan"), QStringLiteral("mmSQL"),
                                   QStringLiteral("mmClean")};
    return names;
}

namespace {

struct Holding
{
    QSet<int> catalogue;
    // Each operator's switches by key; the administrator has none.
    QHash<QString, QHash<int, int>> switches;

    bool complete() const
    {
        for (const PermissionCatalogue::Entry &e : PermissionCatalogue::entries()) {
            if (!catalogue.contains(e.mainKey))
                return false;
            for (const QHash<int, int> &own : switches) {
                if (!own.contains(e.mainKey))
                    return false;
            }
        }
        return true;
    }
};

bool readHolding(QSqlDatabase &db, Holding *h, QSqlError *error)
{
    *h = Holding();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT MAINKEY FROM ZLFUNMODULE"))) {
        *error = q.lastError();
        return false;
    }
    while (q.next())
        h->catalogue.insert(q.value(0).toInt());
    if (!q.exec(QStringLiteral("SELECT TRIM(USERCODE) FROM ZLUSERINFO"))) {
        *error = q.lastError();
        return false;
    }
    while (q.next()) {
        const QString code = q.value(0).toString();
        if (code.toLower() != QStringLiteral("admin"))
            h->switches.insert(code, {});
    }
    if (!q.exec(QStringLiteral("SELECT TRIM(USERCODE), MAINKEY, CANPOP FROM ZLUSERMODULE"))) {
        *error = q.lastError();
        return false;
    }
    while (q.next()) {
        const auto it = h->switches.find(q.value(0).toString());
        if (it != h->switches.end())
            it->insert(q.value(1).toInt(), q.value(2).toInt());
    }
    return true;
}

bool exec(QSqlQuery &q, const QVariantList &values)
{
    for (const QVariant &v : values)
        q.addBindValue(v);
    return q.exec();
}

} // namespace

QString PermissionCatalogue::bringUpToDate(QSqlDatabase &db)
{
    try {
        return addMissing(db);
    } catch (const AppError &e) {
        return e.detail().isEmpty() ? e.message() : e.detail();
    }
}

QString PermissionCatalogue::addMissing(QSqlDatabase &db)
{
    QSqlError error;
    Holding h;
    // Most openings find everything in place and write nothing.
    {
        Transaction reading(db);
        if (!readHolding(db, &h, &error))
            return FirebirdConnection::errorText(error);
    }
    if (h.complete())
        return QString();

    // Two workstations opening the same old set at once: the second waits here for the first
    // and then finds its rows, so no row is added twice.
    Transaction transaction(db);
    QSqlQuery lock(db);
    if (!lock.exec(QStringLiteral("UPDATE OR INSERT INTO SCHEMA_STEPS (NAME, DONE_AT) VALUES "
                                  "('PERMISSION_CATALOGUE', CURRENT_TIMESTAMP) MATCHING (NAME)")))
        return FirebirdConnection::errorText(lock.lastError());
    lock.finish();
    if (!readHolding(db, &h, &error))
        return FirebirdConnection::errorText(error);

    QSqlQuery insertEntry(db);
    QSqlQuery insertSwitch(db);
    if (!insertEntry.prepare(QStringLiteral(
            "INSERT INTO ZLFUNMODULE (MAINKEY, UPKEY, MODULEENNAME, MODULECHNAME, IFFORM) "
            "VALUES (?, ?, ?, ?, ?)")))
        return FirebirdConnection::errorText(insertEntry.lastError());
    if (!insertSwitch.prepare(QStringLiteral(
            "INSERT INTO ZLUSERMODULE (USERCODE, MAINKEY, UPKEY, MODULEENNAME, MODULECHNAME, "
            "IFFORM, CANPOP) VALUES (?, ?, ?, ?, ?, ?, ?)")))
        return FirebirdConnection::errorText(insertSwitch.lastError());
    for (const Entry &e : entries()) {
        if (!h.catalogue.contains(e.mainKey) &&
            !exec(insertEntry, {e.mainKey, e.upKey, e.enName, e.chName, e.ifForm}))
            return FirebirdConnection::errorText(insertEntry.lastError());
        for (auto op = h.switches.begin(); op != h.switches.end(); ++op) {
            if (op->contains(e.mainKey))
                continue;
            // Entries come in file order, so a switch copied from another new switch finds it.
            const int canPop = e.grantedWith && op->value(e.grantedWith, 0) == 1 ? 1 : 0;
            if (!exec(insertSwitch,
                      {op.key(), e.mainKey, e.upKey, e.enName, e.chName, e.ifForm, canPop}))
                return FirebirdConnection::errorText(insertSwitch.lastError());
            op->insert(e.mainKey, canPop);
        }
    }
    insertEntry.finish();
    insertSwitch.finish();
    transaction.commit();
    return QString();
}
