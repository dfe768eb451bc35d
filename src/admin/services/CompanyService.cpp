/*
 * Reads the company's details from the first row of ZlCompany and writes them back. Saving tries
 * an update first and inserts a row when the update hit none, both inside one transaction. After
 * the commit the same trimmed values are copied into the session, so the running program and the
 * table agree without a reload.
 */
#include "CompanyService.h"

#include "AppError.h"
#include "Session.h"
#include "Tdm.h"
#include "Transaction.h"

#include <QSqlQuery>

namespace {
// A NULL column comes out as an empty string, so callers need not tell the two apart.
QString text(const QSqlQuery &q, const char *field)
{
    return q.value(QString::fromLatin1(field)).toString().trimmed();
}
} // namespace

CompanyInfo CompanyService::load()
{
    CompanyInfo info;
    QSqlQuery q = m_dm.exec(QStringLiteral("SELECT FIRST 1 * FROM ZlCompany"));
    if (q.next()) {
        info.name = text(q, "COMPANYNAME");
        info.addr = text(q, "COMPANYADDR");
        info.man = text(q, "COMPANYMAN");
        info.phone = text(q, "COMPANYPHONE");
        info.fax = text(q, "COMPANYFAX");
        info.email = text(q, "COMPANYEMAIL");
        info.yb = text(q, "COMPANYYB");
        info.url = text(q, "COMPANYURL");
        info.note = text(q, "COMPANYNOTE");
    }
    return info;
}

void CompanyService::save(const CompanyInfo &in)
{
    // One order serves three places: the placeholders of the UPDATE, those of the INSERT and the
    // values.at() indexes below. A new column has to be added to all of them at the same position.
    const QVariantList values{in.name.trimmed(),  in.addr.trimmed(), in.man.trimmed(),
                              in.phone.trimmed(), in.fax.trimmed(),  in.email.trimmed(),
                              in.yb.trimmed(),    in.url.trimmed(),  in.note.trimmed()};
    {
        Transaction transaction(m_dm.database());
        // Only the first row is the company; a table that has none gets it now.
        QSqlQuery q = m_dm.exec(
            QStringLiteral("UPDATE ZlCompany SET COMPANYNAME=?, COMPANYADDR=?, COMPANYMAN=?, "
                           "COMPANYPHONE=?, COMPANYFAX=?, COMPANYEMAIL=?, COMPANYYB=?, "
                           "COMPANYURL=?, COMPANYNOTE=? ROWS 1"),
            values);
        if (q.numRowsAffected() == 0) {
            QSqlQuery insert = m_dm.exec(
                QStringLiteral("INSERT INTO ZlCompany (COMPANYNAME, COMPANYADDR, COMPANYMAN, "
                               "COMPANYPHONE, COMPANYFAX, COMPANYEMAIL, COMPANYYB, COMPANYURL, "
                               "COMPANYNOTE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                values);
            if (insert.numRowsAffected() != 1)
                throw AppError(QStringLiteral("公司信息没有写入。"));
        }
        transaction.commit();
    }
    // Reached only after the commit: an exception above leaves the session with its old values.
    Session &s = m_dm.session();
    s.CompanyName = values.at(0).toString();
    s.CompanyAddr = values.at(1).toString();
    s.CompanyMan = values.at(2).toString();
    s.CompanyPhone = values.at(3).toString();
    s.CompanyFax = values.at(4).toString();
    s.CompanyEmail = values.at(5).toString();
    s.CompanyYB = values.at(6).toString();
    s.CompanyURL = values.at(7).toString();
    s.CompanyNote = values.at(8).toString();
}
