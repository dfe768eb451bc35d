#include "SessionValues.h"

#include "AccountSetConnection.h"
#include "Session.h"
#include "Settings.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {
QString fieldText(const QSqlRecord &record, const char *name)
{
    const int i = record.indexOf(QString::fromLatin1(name).toUpper());
    return i < 0 ? QString() : record.value(i).toString().trimmed();
}
} // namespace

void SessionValues::load(Session &s, Settings &f, AccountSetConnection &connection)
{
    if (!f.fileExists())
        f.writeFirstRunValues();

    using K = Settings::Key;
    s.PriceSet = f.readString(K::PriceSet);
    s.MoneySet = f.readString(K::MoneySet);
    s.CountSet = f.readString(K::CountSet);
    s.iPageSize = f.readInteger(K::iPageSize);
    s.SXPrice = f.readInteger(K::SXPrice);
    s.SameSpName = f.readInteger(K::SameSpName);
    s.SameSpKg = f.readInteger(K::SameSpKg);
    s.MultiDB = f.readInteger(K::MultiDB);
    s.iPage = f.readInteger(K::iPage);
    s.ManType = f.readInteger(K::ManType);
    s.IfLogin = f.readInteger(K::IfLogin);
    s.LastLoginUser = f.readString(K::LastLoginUser);
    s.HelpTip = f.readInteger(K::HelpTip);
    s.DBType = f.readInteger(K::DBType);
    s.SpState = f.readInteger(K::SpState);
    s.FontSize = f.readInteger(K::FontSize);
    s.DefaultEmp = f.readString(K::DefaultEmp);
    s.AutoSpCode = f.readInteger(K::AutoSpCode);
    s.AutoEmpCode = f.readInteger(K::AutoEmpCode);
    s.AutoCusCode = f.readInteger(K::AutoCusCode);
    s.AutoDir = f.readString(K::AutoDir);
    s.SavedPopPrint = f.readInteger(K::SavedPopPrint);
    s.SaveAndSh = f.readInteger(K::SaveAndSh);
    s.IME = f.readString(K::IME);
    s.ServerIP = f.readString(K::ServerIP);

    QSqlQuery company = connection.exec(QStringLiteral("SELECT FIRST 1 * FROM ZlCompany"));
    if (company.next()) {
        const QSqlRecord r = company.record();
        s.CompanyName = fieldText(r, "CompanyName");
        s.CompanyAddr = fieldText(r, "CompanyAddr");
        s.CompanyPhone = fieldText(r, "CompanyPhone");
        s.CompanyFax = fieldText(r, "CompanyFax");
        s.CompanyMan = fieldText(r, "CompanyMan");
        s.CompanyEmail = fieldText(r, "CompanyEMail");
        s.CompanyURL = fieldText(r, "CompanyURL");
        s.CompanyNote = fieldText(r, "CompanyNote");
        s.CompanyYB = fieldText(r, "CompanyYB");
    } else {
        s.CompanyName = s.CompanyAddr = s.CompanyPhone = s.CompanyFax = s.CompanyMan =
            s.CompanyEmail = s.CompanyURL = s.CompanyNote = s.CompanyYB = QString();
    }

    QSqlQuery emp =
        connection.exec(QStringLiteral("SELECT EmpName FROM ZlEmployee WHERE EmpName=? "),
                        {s.DefaultEmp.trimmed()});
    if (!emp.next())
        s.DefaultEmp.clear();

    QSqlQuery fields = connection.exec(QStringLiteral("SELECT * FROM SYSFIELDINFO"));
    s.fieldCaptions.clear();
    while (fields.next()) {
        const QSqlRecord r = fields.record();
        s.fieldCaptions.append(FieldCaption{fieldText(r, "FTABLENAME"), fieldText(r, "FFIELDNAME"),
                                            fieldText(r, "SHOWNAME")});
    }
}
