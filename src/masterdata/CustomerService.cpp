/*
 * Turns rows of ZLCUSTOM into CustomerRecord values and back, with the values bound as statement
 * parameters through Tdm. Text read from a row goes through trimmedText, and the values of an
 * insert or update go through stored. The checks stand apart from the writes: add does not ask
 * codeExists and remove does not ask isUsed, so the caller has to. Database errors are not caught
 * here and pass to the caller.
 */
#include "CustomerService.h"

#include "DateFormats.h"
#include "PinyinInitials.h"
#include "Tdm.h"
#include "Transaction.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// A blank field is stored as an empty text, not as NULL.
QVariantList stored(QVariantList values)
{
    for (QVariant &v : values) {
        // A null QString would be bound as SQL NULL. A field left as QString() becomes "" here,
        // while numbers, flags and texts with content pass unchanged.
        if (v.typeId() == QMetaType::QString && v.toString().isNull())
            v = QStringLiteral("");
    }
    return values;
}

QString trimmedText(const QSqlQuery &q, const char *field)
{
    // A NULL column comes out as an empty string, so the records need no separate null state.
    return q.value(QString::fromLatin1(field)).toString().trimmed();
}
} // namespace

std::optional<CustomerRecord> CustomerService::load(const QString &code)
{
    QSqlQuery q = m_dm.exec(QStringLiteral("SELECT * FROM ZLCUSTOM WHERE CUSCODE=?"), {code});
    // The query stands before its first row until next() succeeds, so values can be read only
    // after this.
    if (!q.next())
        return std::nullopt;
    CustomerRecord r;
    r.code = trimmedText(q, "CUSCODE");
    r.name = trimmedText(q, "CUSNAME");
    r.man = trimmedText(q, "CUSMAN");
    r.phone = trimmedText(q, "CUSPHONE");
    r.addr = trimmedText(q, "CUSADDR");
    r.fax = trimmedText(q, "CUSFAX");
    r.priceSource = trimmedText(q, "CUSFIELD1");
    r.email = trimmedText(q, "CUSEMAIL");
    r.classId = q.value(QStringLiteral("CLASSID")).toInt();
    r.url = trimmedText(q, "CUSURL");
    r.bank = trimmedText(q, "CUSBANK");
    r.accNo = trimmedText(q, "CUSACCNO");
    r.taxNo = trimmedText(q, "CUSTAXNO");
    r.note = trimmedText(q, "CUSNOTE");
    // A NULL state reads as false, the opposite of the record's default.
    r.state = q.value(QStringLiteral("CUSSTATE")).toBool();
    r.imCode = trimmedText(q, "IMCODE");
    return r;
}

bool CustomerService::codeExists(const QString &code)
{
    // One row is enough to answer, and next() is true exactly when there is one.
    return m_dm
        .exec(QStringLiteral("SELECT FIRST 1 CUSCODE FROM ZLCUSTOM WHERE CUSCODE=?"),
              {code.trimmed()})
        .next();
}

bool CustomerService::isUsed(const QString &code)
{
    return m_dm
        .exec(QStringLiteral("SELECT FIRST 1 CUSCODE FROM BUSBILL WHERE CUSCODE=?"),
              {code.trimmed()})
        .next();
}

void CustomerService::add(const CustomerRecord &r, const QString &operMan)
{
    // Taken once, so INPUTDATE and LASTDATE of a new row are identical.
    const QString now = DateTimeText(QDateTime::currentDateTime());
    // Values are matched by position: 19 placeholders for 21 columns, the last two being literal
    // zeros. A new column needs its place in all three lists.
    m_dm.exec(QStringLiteral(
                  "INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME, CUSMAN, CUSPHONE, CUSADDR, CUSFAX, "
                  "CUSFIELD1, CUSEMAIL, CLASSID, CUSURL, CUSBANK, CUSACCNO, CUSTAXNO, CUSNOTE, "
                  "CUSSTATE, IMCODE, INPUTDATE, LASTDATE, OPERMAN, YSMONEY, YFMONEY) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0)"),
              stored({r.code, r.name, r.man, r.phone, r.addr, r.fax, r.priceSource, r.email,
                      r.classId, r.url, r.bank, r.accNo, r.taxNo, r.note, r.state, r.imCode, now,
                      now, operMan.trimmed()}));
}

void CustomerService::update(const CustomerRecord &r, const QString &operMan)
{
    // INPUTDATE is left out on purpose of the column list, so it keeps the time of the insert. The
    // code comes last because it fills the WHERE.
    m_dm.exec(QStringLiteral("UPDATE ZLCUSTOM SET CUSNAME=?, CUSMAN=?, CUSPHONE=?, CUSADDR=?, "
                             "CUSFAX=?, CUSFIELD1=?, CUSEMAIL=?, CLASSID=?, CUSURL=?, CUSBANK=?, "
                             "CUSACCNO=?, CUSTAXNO=?, CUSNOTE=?, CUSSTATE=?, IMCODE=?, "
                             "LASTDATE=?, OPERMAN=? WHERE CUSCODE=?"),
              stored({r.name, r.man, r.phone, r.addr, r.fax, r.priceSource, r.email, r.classId,
                      r.url, r.bank, r.accNo, r.taxNo, r.note, r.state, r.imCode,
                      DateTimeText(QDateTime::currentDateTime()), operMan.trimmed(), r.code}));
}

void CustomerService::remove(const QString &code)
{
    m_dm.exec(QStringLiteral("DELETE FROM ZLCUSTOM WHERE CUSCODE=?"), {code});
}

void CustomerService::changeCode(const QString &oldCode, const QString &newCode)
{
    // A statement that throws leaves the function before commit() is reached.
    Transaction tr(m_dm.database());
    m_dm.exec(QStringLiteral("UPDATE BUSBILL SET CUSCODE=? WHERE CUSCODE=?"), {newCode, oldCode});
    // SKFKBILL keeps the customer's code in UNITCODE, not in CUSCODE.
    m_dm.exec(QStringLiteral("UPDATE SKFKBILL SET UNITCODE=? WHERE UNITCODE=?"),
              {newCode, oldCode});
    m_dm.exec(QStringLiteral("UPDATE ZLCUSTOM SET CUSCODE=? WHERE CUSCODE=?"), {newCode, oldCode});
    tr.commit();
}

void CustomerService::writeInitials(const QList<QPair<QString, QString>> &codesAndNames)
{
    Transaction tr(m_dm.database());
    // Only IMCODE is written, so LASTDATE and OPERMAN still tell of the last real edit.
    for (const auto &row : codesAndNames)
        m_dm.exec(QStringLiteral("UPDATE ZLCUSTOM SET IMCODE=? WHERE CUSCODE=?"),
                  {PinyinInitials(row.second, PinyinUnknownAsQuestionMark, 255).trimmed(),
                   row.first.trimmed()});
    tr.commit();
}
