/*
 * Maps one ZLEMPLOYEE row to an EmployeeRecord and back. saveNew and saveChange wrap add and
 * update in a transaction together with the department check. Because the code itself can be
 * edited, a change carries the old code separately to find its row.
 */
#include "EmployeeService.h"

#include "DateFormats.h"
#include "Tdm.h"
#include "Transaction.h"

#include <QDateTime>

std::optional<EmployeeRecord> EmployeeService::load(const QString &code)
{
    const std::optional<QSqlQuery> found = selectByCode(code);
    if (!found)
        return std::nullopt;
    const QSqlQuery &q = *found;
    EmployeeRecord r;
    r.code = trimmedText(q, "EMPCODE");
    r.name = trimmedText(q, "EMPNAME");
    r.sex = trimmedText(q, "EMPSEX");
    r.phone = trimmedText(q, "EMPPHONE");
    r.addr = trimmedText(q, "EMPADDR");
    // A NULL date gives an invalid QDate, not today's date.
    r.inDate = q.value(QStringLiteral("EMPINDATE")).toDate();
    r.state = q.value(QStringLiteral("EMPSTATE")).toBool();
    r.note = trimmedText(q, "EMPNOTE");
    r.classId = q.value(QStringLiteral("CLASSID")).toInt();
    r.imCode = trimmedText(q, "IMCODE");
    // NULL would read as 0, which turns the version check off for the next save.
    r.version = q.value(QStringLiteral("RECVERSION")).toLongLong();
    return r;
}

void EmployeeService::add(const EmployeeRecord &r, const QString &operMan)
{
    const QString now = DateTimeText(QDateTime::currentDateTime());
    m_dm.exec(QStringLiteral("INSERT INTO ZLEMPLOYEE (EMPCODE, EMPNAME, EMPSEX, EMPPHONE, "
                             "EMPADDR, EMPINDATE, EMPSTATE, EMPNOTE, CLASSID, IMCODE, OPERMAN, "
                             "INPUTDATE, LASTDATE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              stored({r.code, r.name, r.sex, r.phone, r.addr, r.inDate, r.state, r.note, r.classId,
                      r.imCode, operMan.trimmed(), now, now}));
}

void EmployeeService::update(const QString &oldCode, const EmployeeRecord &r,
                             const QString &operMan)
{
    // The new code comes first, for SET, and oldCode thirteenth, for WHERE. Changing E01 to E02
    // binds E02 first and E01 after the time stamp.
    QVariantList values =
        stored({r.code, r.name, r.sex, r.phone, r.addr, r.inDate, r.state, r.note, r.classId,
                r.imCode, operMan.trimmed(), DateTimeText(QDateTime::currentDateTime()), oldCode});
    // Follows oldCode because versionCondition() is appended after the EMPCODE test; the order of
    // values must match.
    values << r.version << r.version;
    const QSqlQuery q = m_dm.exec(
        QStringLiteral("UPDATE ZLEMPLOYEE SET EMPCODE=?, EMPNAME=?, EMPSEX=?, EMPPHONE=?, "
                       "EMPADDR=?, EMPINDATE=?, EMPSTATE=?, EMPNOTE=?, CLASSID=?, IMCODE=?, "
                       "OPERMAN=?, LASTDATE=? WHERE EMPCODE=?") +
            versionCondition(),
        values);
    // Looks for oldCode, not r.code: an update that matched nothing has left the row under its old
    // code.
    checkOneRow(q, q.numRowsAffected() == 1 || codeExists(oldCode));
}

const QString EmployeeService::NoDepartment = QStringLiteral("请选择所属分类。");

void EmployeeService::saveNew(const EmployeeRecord &record, const QString &operMan)
{
    // The department check and the insert share this transaction, and commit is reached only when
    // neither throws.
    Transaction tr(m_dm.database());
    requireCategory(m_dm, QStringLiteral("ZLEMPLOYEECLASS"), record.classId, NoDepartment);
    add(record, operMan);
    tr.commit();
}

void EmployeeService::saveChange(const QString &oldCode, const EmployeeRecord &record,
                                 const QString &operMan)
{
    // Covers check and update together, so a refused department or a failed update leaves before
    // the commit.
    Transaction tr(m_dm.database());
    requireCategory(m_dm, QStringLiteral("ZLEMPLOYEECLASS"), record.classId, NoDepartment);
    update(oldCode, record, operMan);
    tr.commit();
}
