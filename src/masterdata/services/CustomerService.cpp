/*
 * Maps one ZLCUSTOM row to a CustomerRecord and back. The entry path is load, then saveNew or
 * saveChange, which check the category and write inside one transaction. The version that load
 * puts in the record must come back unchanged to update, where it takes part in the WHERE clause.
 */
#include "CustomerService.h"

#include "DateFormats.h"
#include "Tdm.h"
#include "Transaction.h"

#include <QDateTime>

std::optional<CustomerRecord> CustomerService::load(const QString &code)
{
    const std::optional<QSqlQuery> found = selectByCode(code);
    if (!found)
        return std::nullopt;
    const QSqlQuery &q = *found;
    CustomerRecord r;
    r.code = trimmedText(q, "CUSCODE");
    r.name = trimmedText(q, "CUSNAME");
    r.man = trimmedText(q, "CUSMAN");
    r.phone = trimmedText(q, "CUSPHONE");
    r.addr = trimmedText(q, "CUSADDR");
    r.fax = trimmedText(q, "CUSFAX");
    r.priceSource = trimmedText(q, "CUSFIELD1");
    r.email = trimmedText(q, "CUSEMAIL");
    // A NULL category becomes 0, the same value a fresh record has.
    r.classId = q.value(QStringLiteral("CLASSID")).toInt();
    r.url = trimmedText(q, "CUSURL");
    r.bank = trimmedText(q, "CUSBANK");
    r.accNo = trimmedText(q, "CUSACCNO");
    r.taxNo = trimmedText(q, "CUSTAXNO");
    r.note = trimmedText(q, "CUSNOTE");
    r.state = q.value(QStringLiteral("CUSSTATE")).toBool();
    r.imCode = trimmedText(q, "IMCODE");
    r.version = q.value(QStringLiteral("RECVERSION")).toLongLong();
    return r;
}

void CustomerService::add(const CustomerRecord &r, const QString &operMan)
{
    // Taken once so that INPUTDATE and LASTDATE of a new row are identical.
    const QString now = DateTimeText(QDateTime::currentDateTime());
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
    // Bound by position: 17 SET values in column order, then the code for WHERE. A column added to
    // the SQL needs its value at the same place here.
    QVariantList values =
        stored({r.name, r.man, r.phone, r.addr, r.fax, r.priceSource, r.email, r.classId, r.url,
                r.bank, r.accNo, r.taxNo, r.note, r.state, r.imCode,
                DateTimeText(QDateTime::currentDateTime()), operMan.trimmed(), r.code});
    // Bound twice and last, for the placeholders of versionCondition(), which ends the statement.
    values << r.version << r.version;
    const QSqlQuery q = m_dm.exec(
        QStringLiteral("UPDATE ZLCUSTOM SET CUSNAME=?, CUSMAN=?, CUSPHONE=?, CUSADDR=?, "
                       "CUSFAX=?, CUSFIELD1=?, CUSEMAIL=?, CLASSID=?, CUSURL=?, CUSBANK=?, "
                       "CUSACCNO=?, CUSTAXNO=?, CUSNOTE=?, CUSSTATE=?, IMCODE=?, "
                       "LASTDATE=?, OPERMAN=? WHERE CUSCODE=?") +
            versionCondition(),
        values);
    // codeExists runs only when the update did not hit exactly one row. It tells a customer that
    // is gone from one still there under another version: read at version 5 and since changed, the
    // row gives 0 affected but true here.
    checkOneRow(q, q.numRowsAffected() == 1 || codeExists(r.code));
}

const QString CustomerService::NoCategory = QStringLiteral("所属分类不能为空。");

void CustomerService::saveNew(const CustomerRecord &record, const QString &operMan)
{
    // Opened before the category check so that check and insert belong to the same transaction; an
    // exception from either skips the commit.
    Transaction tr(m_dm.database());
    requireCategory(m_dm, QStringLiteral("ZLCUSTOMCLASS"), record.classId, NoCategory);
    add(record, operMan);
    tr.commit();
}

void CustomerService::saveChange(const CustomerRecord &record, const QString &operMan)
{
    Transaction tr(m_dm.database());
    requireCategory(m_dm, QStringLiteral("ZLCUSTOMCLASS"), record.classId, NoCategory);
    update(record, operMan);
    tr.commit();
}

void CustomerService::changeCode(const QString &oldCode, const QString &newCode)
{
    // Each pair is a table and its column holding the customer's code; receipts call it UNITCODE.
    // Another table that stores the code must be listed here.
    moveCode({{QStringLiteral("BUSBILL"), QStringLiteral("CUSCODE")},
              {QStringLiteral("SKFKBILL"), QStringLiteral("UNITCODE")}},
             oldCode, newCode);
}
