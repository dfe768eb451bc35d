#pragma once

#include "IniFile.h"

#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

// The settings file SysSet.ini beside the executable. Every key is declared once here with its
// section, its name, the value readers fall back to and the value written at the first run.
class Settings
{
public:
    enum class Key
    {
        // FloatSet
        PriceSet,
        CountSet,
        MoneySet,
        // SysSet
        SavedPopPrint,
        SaveAndSh,
        DefaultEmp,
        FontSize,
        iPage,
        SXPrice,
        MultiDB,
        IfLogin,
        ManType,
        AutoDir,
        HelpTip,
        iPageSize,
        DBType,
        AutoSpCode,
        AutoEmpCode,
        AutoCusCode,
        LastLoginUser,
        SpState,
        SameSpName,
        SameSpKg,
        IME,
        Printer,
        printfClosefrm,
        reportsstate,
        iPageSize_Select,
        // Servercfg
        ServerIP,
        ServerPort,
        LoginName,
        LoginNetName,
        PWD,
        UKEY,
        DefaultPassword,
        // Help: the maker's addresses
        HomeURL,
        ManualURL,
        SupportQQ1,
        SupportQQ2,
    };

    struct KeyInfo
    {
        Key key;
        QString section;
        QString name;
        QVariant readDefault;             // QVariant of int or QString
        std::optional<QVariant> firstRun; // written when the file is created
    };

    explicit Settings(const QString &appPath);

    QString appPath() const { return m_appPath; }
    QString filePath() const { return m_file.path(); }
    bool fileExists() const { return m_file.exists(); }
    bool sectionExists(const QString &section) const { return m_file.sectionExists(section); }
    const IniFile &file() const { return m_file; }

    // All declared keys, in the order the first run writes them.
    const std::vector<KeyInfo> &keys() const { return m_keys; }
    const KeyInfo &info(Key key) const;

    int readInteger(Key key) const;
    QString readString(Key key) const;
    void writeInteger(Key key, int value);
    void writeString(Key key, const QString &value);

    // Writes the first-run value of every key that has one, in declaration order.
    void writeFirstRunValues();

    // The password of the database user in the server mode, stored Base64-encoded; a value that is
    // missing falls back to the built-in default password.
    QString serverPassword() const;
    void writeServerPassword(const QString &password);

    // The built-in default password: proposed for new account sets and the server connection.
    QString defaultPassword() const { return readString(Key::DefaultPassword); }

    static QString loopbackAddress() { return QStringLiteral("127.0.0.1"); }

private:
    void restrictToOwner();

    QString m_appPath;
    IniFile m_file;
    std::vector<KeyInfo> m_keys;
};
