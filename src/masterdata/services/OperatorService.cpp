/*
 * Keeps operators in ZlUserInfo and their permission rows in ZlUserModule, both keyed by UserCode.
 * addOperator copies each row of the catalogue ZlFunModule into a permission row of the new
 * operator; savePermissions later changes nothing but CANPOP in those rows, after checking the
 * logged-in operator's own rights. Adding, deleting and saving permissions write several rows, so
 * each runs in a Transaction that ends with commit(). load and updateOperator fit together: what
 * load leaves empty, updateOperator leaves as stored.
 */
#include "OperatorService.h"

#include "AppError.h"
#include "OperatorCredentialService.h"
#include "PasswordHash.h"
#include "PermissionCatalogue.h"
#include "Session.h"
#include "Tdm.h"
#include "Transaction.h"
#include "UserPermissions.h"

#include <QHash>
#include <QSqlQuery>

OperatorService::OperatorService(Tdm &dm) : m_dm(dm) {}

// CANPOP counts as switched on only when it is exactly 1; a NULL reads as 0 and so as off.
QList<OperatorService::Permission> OperatorService::permissions(const QString &userCode)
{
    // Every MainKey is greater than its UpKey, so this order puts parents first.
    QSqlQuery q = m_dm.exec(QStringLiteral("SELECT MAINKEY, UPKEY, MODULECHNAME, CANPOP FROM "
                                           "ZlUserModule WHERE UserCode=? ORDER BY UpKey, MainKey"),
                            {userCode.trimmed()});
    QList<Permission> rows;
    while (q.next()) {
        Permission p;
        p.mainKey = q.value(0).toInt();
        p.upKey = q.value(1).toInt();
        p.chName = q.value(2).toString().trimmed();
        p.canPop = q.value(3).toInt() == 1;
        rows << p;
    }
    return rows;
}

void OperatorService::savePermissions(const QString &userCode, const QList<Permission> &switches)
{
    // Both codes are trimmed before they are compared, so padding around a stored or passed code
    // cannot make one operator look like two.
    const QString grantor = m_dm.session().CurrentUserCode.trimmed();
    const QString target = userCode.trimmed();
    // This test looks at the target alone and comes before the grantor is considered, so the
    // administrator's switches are refused to everyone, the administrator included.
    if (UserPermissions::isAdministrator(target))
        throw AppError(QStringLiteral("当前选中的为系统管理员，不能更改权限。"));
    // The transaction starts before the rights are read, so the check and the updates that depend
    // on it belong to the same unit of work.
    Transaction transaction(m_dm.database());
    // Rights come from the administrator. Anyone else may only switch off what he holds or keep
    // it: a switch he turns on must already be his, and the commands that hand out or destroy
    // everything else are never his to give. (Before login there is no operator: set-up only.)
    if (!grantor.isEmpty() && !UserPermissions::isAdministrator(grantor)) {
        // Codes differing only in letter case count as the same operator here.
        if (grantor.toLower() != target.toLower())
            throw AppError(
                QStringLiteral("您不是系统管理员，不能修改其它操作员信息，请联系管理员来操作。"));
        // Both maps are filled from the grantor's own rows in the database, not from the passed
        // switches, so the caller's list cannot claim a right that is not stored.
        QHash<int, QPair<QString, QString>> names; // key -> (ModuleEnName, ModuleChName)
        QHash<int, int> held;
        QSqlQuery q = m_dm.exec(QStringLiteral("SELECT MAINKEY, MODULEENNAME, MODULECHNAME, "
                                               "CANPOP FROM ZlUserModule WHERE UserCode=?"),
                                {grantor});
        while (q.next()) {
            const int key = q.value(0).toInt();
            names.insert(key, {q.value(1).toString().trimmed(), q.value(2).toString().trimmed()});
            held.insert(key, q.value(3).toInt());
        }
        QStringList notHeld;
        QStringList administrative;
        for (const Permission &p : switches) {
            // Switching off passes without a check, and so does a switch already held. A key
            // without a row in the grantor's copy counts as 0, not held.
            if (!p.canPop || held.value(p.mainKey, 0) == 1)
                continue;
            const QPair<QString, QString> name = names.value(p.mainKey);
            // The command is recognised by its ModuleEnName, while the message shows ModuleChName.
            // For a key missing from the grantor's rows both names are empty, so the key's number
            // is listed instead.
            if (PermissionCatalogue::administratorOnly().contains(name.first, Qt::CaseInsensitive))
                administrative << name.second;
            else
                notHeld << (name.second.isEmpty() ? QString::number(p.mainKey) : name.second);
        }
        // Refusals are thrown after the whole list has been gone through, so one message names all
        // the administrative switches. They are reported first; the ones merely not held appear
        // when there are none of these. Both throws come before the first UPDATE.
        if (!administrative.isEmpty())
            throw AppError(QStringLiteral("“操作员管理”、“SQL脚本维护工具”和“系统初始化”的权限只能"
                                          "由系统管理员分配：") +
                           administrative.join(QStringLiteral("、")));
        if (!notHeld.isEmpty()) {
            // "全选" can tick a hundred entries: the first few name the problem.
            QString listed = notHeld.mid(0, 8).join(QStringLiteral("、"));
            // The number added is the total, not the remainder: with 11 refused switches the text
            // lists 8 names and then says 11.
            if (notHeld.size() > 8)
                listed += QStringLiteral(" 等%1项").arg(notHeld.size());
            throw AppError(QStringLiteral("您不是系统管理员，只能分配您自己拥有的权限，本次没有保存"
                                          "任何更改。以下权限您没有：") +
                           listed);
        }
    }
    // Existing rows are updated and none are inserted: a key for which the target has no
    // permission row changes nothing and raises no error.
    for (const Permission &p : switches) {
        m_dm.exec(QStringLiteral("UPDATE ZLUserModule SET CANPOP=? WHERE MAINKEY=? AND USERCODE=?"),
                  {p.canPop ? 1 : 0, p.mainKey, target});
    }
    transaction.commit();
}

void OperatorService::deleteOperator(const QString &userCode)
{
    Transaction transaction(m_dm.database());
    // The permission rows go first and the operator's own row last, so no step leaves permission
    // rows without their operator.
    m_dm.exec(QStringLiteral("DELETE FROM ZlUserModule WHERE UserCode=?"), {userCode.trimmed()});
    m_dm.exec(QStringLiteral("DELETE FROM ZlUserInfo WHERE UserCode=?"), {userCode.trimmed()});
    transaction.commit();
}

bool OperatorService::exists(const QString &userCode)
{
    return m_dm.HaveValue(QStringLiteral("ZLUserInfo"), QStringLiteral("USERCODE"), userCode);
}

// Password, question and answer are not selected and stay empty in the result. Passing the loaded
// record on to updateOperator therefore keeps the stored ones.
std::optional<OperatorService::Operator> OperatorService::load(const QString &userCode)
{
    QSqlQuery q = m_dm.exec(QStringLiteral("SELECT USERCODE, USERNAME, USESTATE, USERNOTE FROM "
                                           "ZlUserInfo WHERE UserCode=?"),
                            {userCode.trimmed()});
    if (!q.next())
        return std::nullopt;
    Operator op;
    op.code = q.value(0).toString().trimmed();
    op.name = q.value(1).toString().trimmed();
    op.useState = q.value(2).toInt();
    op.note = q.value(3).toString().trimmed();
    return op;
}

void OperatorService::addOperator(const Operator &op)
{
    // Hashing first: a failure there leaves nothing half written.
    const QString password = PasswordHash::hash(op.password.trimmed());
    const QString answer = OperatorCredentialService::answerValue(op.answer.trimmed());
    Transaction transaction(m_dm.database());
    m_dm.exec(QStringLiteral("INSERT INTO ZlUserInfo (UserCode, UserName, UserPassWord, UseState, "
                             "UserWenTi, UserDaan, UserNote) VALUES (?, ?, ?, ?, ?, ?, ?)"),
              {op.code.trimmed(), op.name.trimmed(), password, op.useState, op.question.trimmed(),
               answer, op.note.trimmed()});
    // The catalogue is copied into memory first, and the inner block ends the query before the
    // first INSERT runs on the same connection.
    QList<QVariantList> catalogue;
    {
        QSqlQuery q = m_dm.exec(QStringLiteral(
            "SELECT MainKey, UpKey, ModuleEnName, ModuleChName, IfForm FROM ZlFunModule"));
        while (q.next())
            catalogue << QVariantList{q.value(0), q.value(1), q.value(2), q.value(3), q.value(4)};
    }
    // A new operator starts with the commands for himself only.
    for (const QVariantList &row : std::as_const(catalogue)) {
        // Both conditions are needed: a catalogue row whose IfForm is not 1 starts switched off
        // even if its name is in the list.
        const bool self =
            row.at(4).toInt() == 1 &&
            selfServiceCommands().contains(row.at(2).toString().trimmed(), Qt::CaseInsensitive);
        // The five catalogue values are bound in the order they were selected, between the code
        // and the switch: 1 + 5 + 1 values for seven placeholders. A change to the catalogue's
        // SELECT must be matched in this column list.
        m_dm.exec(QStringLiteral("INSERT INTO ZlUserModule(UserCode, MainKey, UpKey, ModuleEnName, "
                                 "ModuleChName, IfForm, CanPop)VALUES(?, ?, ?, ?, ?, ?, ?)"),
                  QVariantList{op.code.trimmed()} + row + QVariantList{self ? 1 : 0});
    }
    transaction.commit();
}

const QStringList &OperatorService::selfServiceCommands()
{
    // Built once on the first call and kept until the program ends, so the returned reference
    // stays valid.
    static const QStringList commands = {QStringLiteral("mmModPas"), QStringLiteral("mmModWenTi"),
                                         QStringLiteral("mmLock"),   QStringLiteral("mmOut"),
                                         QStringLiteral("mmAbout"),  QStringLiteral("mmHelp")};
    return commands;
}

void OperatorService::updateOperator(const Operator &op)
{
    // The text and the bound values grow in step because the placeholders are matched by position.
    // With only a new password the values are name, state, note, hash and, last, the code for
    // WHERE.
    QString sql = QStringLiteral("UPDATE ZlUserInfo SET UserName=?, UseState=?, UserNote=?");
    QVariantList values{op.name.trimmed(), op.useState, op.note.trimmed()};
    // Input of spaces only counts as empty, so a password can be replaced here but not cleared;
    // the same holds for the question and the answer below.
    if (!op.password.trimmed().isEmpty()) {
        sql += QStringLiteral(", UserPassWord=?");
        values << PasswordHash::hash(op.password.trimmed());
    }
    if (!op.question.trimmed().isEmpty()) {
        sql += QStringLiteral(", UserWenTi=?");
        values << op.question.trimmed();
    }
    if (!op.answer.trimmed().isEmpty()) {
        sql += QStringLiteral(", UserDaan=?");
        values << OperatorCredentialService::answerValue(op.answer.trimmed());
    }
    sql += QStringLiteral(" WHERE UserCode=?");
    values << op.code.trimmed();
    // No row is touched when the code is no longer in the table, which is how a deletion made
    // since the record was loaded is noticed.
    if (m_dm.exec(sql, values).numRowsAffected() != 1)
        throw AppError(QStringLiteral("该操作员已被其他操作员删除，本次修改没有保存。"));
}
