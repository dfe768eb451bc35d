/*
 * Maps EmployeeRecord to rows of ZLEMPLOYEE and back through Tdm. Rows are found by code, but use
 * in delivery notes is looked up by name, so a caller needs both to judge a removal. Neither add
 * nor remove makes such a check itself. Every method lets a database error through to its caller,
 * and writeInitials groups its updates in one Transaction.
 */
#include "EmployeeService.h"

#include "DateFormats.h"
#include "PinyinInitials.h"
#include "Tdm.h"
#include "Transaction.h"

#include <QDateTime>
#include <QSqlQuery>

namespace {
// A blank field is stored as an empty text, not as NULL.
QVariantList stored(QVariantList values)
{
    // The list was taken by value, so the caller's values stay untouched.
    for (QVariant &v : values) {
        // Only null strings are replaced. An invalid QDate has another type and passes through as
        // it is.
        if (v.typeId() == QMetaType::QString && v.toString().isNull())
            v = QStringLiteral("");
    }
    return values;
}

QString trimmedText(const QSqlQuery &q, const char *field)
{
    // Strips blanks at both ends, so texts compare equal to what the entry window trims before
    // saving.
    return q.value(QString::fromLatin1(field)).toString().trimmed();
}
} // namespace

std::optional<EmployeeRecord> EmployeeService::load(const QString &code)
{
    QSqlQuery q = m_dm.exec(QStringLiteral("SELECT * FROM ZLEMPLOYEE WHERE EMPCODE=?"), {code});
    // No row means no such employee, which is told apart from an error: that arrives as an
    // exception.
    if (!q.next())
        return std::nullopt;
    EmployeeRecord r;
    r.code = trimmedText(q, "EMPCODE");
    r.name = trimmedText(q, "EMPNAME");
    r.sex = trimmedText(q, "EMPSEX");
    r.phone = trimmedText(q, "EMPPHONE");
    r.addr = trimmedText(q, "EMPADDR");
    // A NULL date gives an invalid QDate, which the reader of the record has to test for.
    r.inDate = q.value(QStringLiteral("EMPINDATE")).toDate();
    r.state = q.value(QStringLiteral("EMPSTATE")).toBool();
    r.note = trimmedText(q, "EMPNOTE");
    r.classId = q.value(QStringLiteral("CLASSID")).toInt();
    r.imCode = trimmedText(q, "IMCODE");
    return r;
}

bool EmployeeService::codeExists(const QString &code)
{
    return m_dm
        .exec(QStringLiteral("SELECT FIRST 1 EMPCODE FROM ZLEMPLOYEE WHERE EMPCODE=?"),
              {code.trimmed()})
        .next();
}

bool EmployeeService::isUsed(const QString &name)
{
    // BILLMAN holds the handler's name, so passing a code here would look for the wrong thing.
    return m_dm
        .exec(QStringLiteral("SELECT FIRST 1 BILLMAN FROM BUSBILL WHERE BILLMAN=?"),
              {name.trimmed()})
        .next();
}

void EmployeeService::add(const EmployeeRecord &r, const QString &operMan)
{
    // Both time columns get this one value, so they agree on a new row.
    const QString now = DateTimeText(QDateTime::currentDateTime());
    // The order of the 13 columns and of the 13 values must stay the same, since binding goes by
    // position.
    m_dm.exec(QStringLiteral("INSERT INTO ZLEMPLOYEE (EMPCODE, EMPNAME, EMPSEX, EMPPHONE, "
                             "EMPADDR, EMPINDATE, EMPSTATE, EMPNOTE, CLASSID, IMCODE, OPERMAN, "
                             "INPUTDATE, LASTDATE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              stored({r.code, r.name, r.sex, r.phone, r.addr, r.inDate, r.state, r.note, r.classId,
                      r.imCode, operMan.trimmed(), now, now}));
}

void EmployeeService::update(const QString &oldCode, const EmployeeRecord &r,
                             const QString &operMan)
{
    // Two codes are bound: r.code first as the new value, oldCode last to find the row. Changing A
    // to B binds B at the start and A at the end; if the code is kept, both are equal.
    m_dm.exec(
        QStringLiteral("UPDATE ZLEMPLOYEE SET EMPCODE=?, EMPNAME=?, EMPSEX=?, EMPPHONE=?, "
                       "EMPADDR=?, EMPINDATE=?, EMPSTATE=?, EMPNOTE=?, CLASSID=?, IMCODE=?, "
                       "OPERMAN=?, LASTDATE=? WHERE EMPCODE=?"),
        stored({r.code, r.name, r.sex, r.phone, r.addr, r.inDate, r.state, r.note, r.classId,
                r.imCode, operMan.trimmed(), DateTimeText(QDateTime::currentDateTime()), oldCode}));
}

void EmployeeService::remove(const QString &code)
{
    m_dm.exec(QStringLiteral("DELETE FROM ZLEMPLOYEE WHERE EMPCODE=?"), {code});
}

void EmployeeService::writeInitials(const QList<QPair<QString, QString>> &codesAndNames)
{
    // Nothing is committed until the loop has finished, so an exception on one row skips the
    // commit for the whole list.
    Transaction tr(m_dm.database());
    for (const auto &row : codesAndNames)
        m_dm.exec(QStringLiteral("UPDATE ZLEMPLOYEE SET IMCODE=? WHERE EMPCODE=?"),
                  {PinyinInitials(row.second, PinyinUnknownAsQuestionMark, 255).trimmed(),
                   row.first.trimmed()});
    tr.commit();
}
