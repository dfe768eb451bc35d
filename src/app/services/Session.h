#pragma once

#include <QList>
#include <QString>

// A user's own caption for a grid column (a row of SYSFIELDINFO).
struct FieldCaption
{
    QString tableName;
    QString fieldName;
    QString showName;
};

// The session values: in-memory copies of the settings and of the company information, loaded
// once per run, and the values the start-up windows set. The names are the settings' key names.
struct Session
{
    // Set by the start-up sequence and the account-set window.
    QString AppPath;
    QString CurrentDBName;
    QString ServerDataDir;
    QString HostedKey; // the raw UKEY value read by the account-set window in hosted mode

    // Set by the login.
    QString CurrentUserName;
    QString CurrentUserCode;
    QString CurrentUserPassword;

    // FloatSet
    QString PriceSet = QStringLiteral("0.00");
    QString MoneySet = QStringLiteral("0.00");
    QString CountSet = QStringLiteral("0.00");

    // SysSet
    int iPageSize = 100;
    int SXPrice = 1;
    int SameSpName = 0;
    int SameSpKg = 0;
    int MultiDB = 326;
    int iPage = 0;
    int ManType = 0;
    int IfLogin = 0;
    QString LastLoginUser = QStringLiteral("admin");
    int HelpTip = 0;
    int DBType = 326;
    int SpState = 0;
    int FontSize = 8;
    QString DefaultEmp;
    int AutoSpCode = 1;
    int AutoEmpCode = 1;
    int AutoCusCode = 1;
    QString AutoDir;
    int SavedPopPrint = 0;
    int SaveAndSh = 0;
    QString IME;

    // Servercfg
    QString ServerIP;

    // The first row of ZlCompany.
    QString CompanyName;
    QString CompanyAddr;
    QString CompanyPhone;
    QString CompanyFax;
    QString CompanyMan;
    QString CompanyEmail;
    QString CompanyURL;
    QString CompanyNote;
    QString CompanyYB;

    // SYSFIELDINFO
    QList<FieldCaption> fieldCaptions;
};
