/*
 * Reads and writes the program's settings in SysSet.ini through one table that gives each key its
 * section, its name, the default used when reading and, for some, a value for the first run. The
 * typed read and write methods look up the key's row with info() and pass section and name on to
 * m_file. The server password has its own pair of methods, which encode and decode it as Base64.
 * Writes that touch a secret are followed by restrictToOwner().
 */
#include "Settings.h"

#include <QByteArray>
#include <QFile>

namespace {
const QString kSysSet = QStringLiteral("SysSet");
const QString kFloatSet = QStringLiteral("FloatSet");
const QString kServercfg = QStringLiteral("Servercfg");
const QString kDefaultPassword = QStringLiteral("masterkey");
const QString kHelp = QStringLiteral("Help");
} // namespace

// The file name is appended directly, so appPath must end with a separator.
Settings::Settings(const QString &appPath)
    : m_appPath(appPath), m_file(appPath + QStringLiteral("SysSet.ini"))
{
    using K = Key;
    // The literals are decoded as UTF-8, which the Chinese default text in the table needs.
    auto s = [](const char *text) { return QVariant(QString::fromUtf8(text)); };
    auto i = [](int value) { return QVariant(value); };
    const QString backup = appPath + QStringLiteral("Backup");
    // The last two values of a row serve different moments and may differ: CountSet reads as
    // "0.00" when the file lacks it, but the first run writes "0.". A row ending in std::nullopt
    // is left out of the first run and lives on its read default until something writes it.
    m_keys = {
        {K::PriceSet, kFloatSet, QStringLiteral("PriceSet"), s("0.00"), s("0.00")},
        {K::CountSet, kFloatSet, QStringLiteral("CountSet"), s("0.00"), s("0.")},
        {K::MoneySet, kFloatSet, QStringLiteral("MoneySet"), s("0.00"), s("0.00")},
        {K::SavedPopPrint, kSysSet, QStringLiteral("SavedPopPrint"), i(0), i(0)},
        {K::SaveAndSh, kSysSet, QStringLiteral("SaveAndSh"), i(0), i(0)},
        {K::DefaultEmp, kSysSet, QStringLiteral("DefaultEmp"), s(""), s("")},
        {K::FontSize, kSysSet, QStringLiteral("FontSize"), i(8), i(8)},
        {K::iPage, kSysSet, QStringLiteral("iPage"), i(0), i(0)},
        {K::SXPrice, kSysSet, QStringLiteral("SXPrice"), i(1), i(1)},
        {K::MultiDB, kSysSet, QStringLiteral("MultiDB"), i(326), i(326)},
        {K::IfLogin, kSysSet, QStringLiteral("IfLogin"), i(0), i(0)},
        {K::ManType, kSysSet, QStringLiteral("ManType"), i(0), i(0)},
        {K::AutoDir, kSysSet, QStringLiteral("AutoDir"), QVariant(backup), QVariant(backup)},
        {K::HelpTip, kSysSet, QStringLiteral("HelpTip"), i(0), i(0)},
        {K::iPageSize, kSysSet, QStringLiteral("iPageSize"), i(100), i(100)},
        {K::DBType, kSysSet, QStringLiteral("DBType"), i(326), i(326)},
        {K::AutoSpCode, kSysSet, QStringLiteral("AutoSpCode"), i(1), i(1)},
        {K::AutoEmpCode, kSysSet, QStringLiteral("AutoEmpCode"), i(1), i(1)},
        {K::AutoCusCode, kSysSet, QStringLiteral("AutoCusCode"), i(1), i(1)},
        {K::LastLoginUser, kSysSet, QStringLiteral("LastLoginUser"), s("admin"), s("admin")},
        {K::SpState, kSysSet, QStringLiteral("SpState"), i(0), i(0)},
        {K::SameSpName, kSysSet, QStringLiteral("SameSpName"), i(0), std::nullopt},
        {K::SameSpKg, kSysSet, QStringLiteral("SameSpKg"), i(0), std::nullopt},
        {K::IME, kSysSet, QStringLiteral("IME"), s(""), std::nullopt},
        {K::Printer, kSysSet, QStringLiteral("Printer"), s("请选择打印机"), std::nullopt},
        {K::printfClosefrm, kSysSet, QStringLiteral("printfClosefrm"), i(0), std::nullopt},
        {K::reportsstate, kSysSet, QStringLiteral("reportsstate"), i(0), std::nullopt},
        {K::iPageSize_Select, kSysSet, QStringLiteral("iPageSize_Select"), i(100), std::nullopt},
        {K::ServerIP, kServercfg, QStringLiteral("ServerIP"), QVariant(loopbackAddress()),
         QVariant(loopbackAddress())},
        {K::ServerPort, kServercfg, QStringLiteral("ServerPort"), s("9291"), std::nullopt},
        {K::LoginName, kServercfg, QStringLiteral("LoginName"), s("SYSDBA"), std::nullopt},
        {K::LoginNetName, kServercfg, QStringLiteral("LoginNetName"), s("sa"), s("SYSDBA")},
        // Stored Base64-encoded; the first run stores the encoded default password so that every
        // reader can decode what it finds.
        {K::PWD, kServercfg, QStringLiteral("PWD"), s(""),
         QVariant(QString::fromLatin1(kDefaultPassword.toUtf8().toBase64()))},
        {K::UKEY, kServercfg, QStringLiteral("UKEY"), s(""), std::nullopt},
        {K::DefaultPassword, kServercfg, QStringLiteral("DefaultPassword"),
         QVariant(kDefaultPassword), std::nullopt},
        {K::HomeURL, kHelp, QStringLiteral("HomeURL"), s("https://www.qcsoft.cn/"), std::nullopt},
        {K::ManualURL, kHelp, QStringLiteral("ManualURL"), s("https://www.qcsoft.cn/help/qcsale/"),
         std::nullopt},
        {K::SupportQQ1, kHelp, QStringLiteral("SupportQQ1"), s("800018291"), std::nullopt},
        {K::SupportQQ2, kHelp, QStringLiteral("SupportQQ2"), s("800018292"), std::nullopt},
    };
}

// Each Key that callers pass must have a row in m_keys. Adding an enumerator without a row leads
// to Q_UNREACHABLE(), which is undefined behaviour in a release build.
const Settings::KeyInfo &Settings::info(Key key) const
{
    for (const KeyInfo &k : m_keys) {
        if (k.key == key)
            return k;
    }
    Q_UNREACHABLE();
}

int Settings::readInteger(Key key) const
{
    const KeyInfo &k = info(key);
    return m_file.readInteger(k.section, k.name, k.readDefault.toInt());
}

QString Settings::readString(Key key) const
{
    const KeyInfo &k = info(key);
    return m_file.readString(k.section, k.name, k.readDefault.toString());
}

void Settings::writeInteger(Key key, int value)
{
    const KeyInfo &k = info(key);
    m_file.writeInteger(k.section, k.name, value);
}

void Settings::writeString(Key key, const QString &value)
{
    const KeyInfo &k = info(key);
    m_file.writeString(k.section, k.name, value);
    // The permissions are set after the write, since the write may be what creates the file.
    if (key == Key::PWD || key == Key::UKEY)
        restrictToOwner();
}

void Settings::restrictToOwner()
{
    // The server password and the hosted key are only Base64-encoded: the file itself must not
    // be readable by other users. Later writes replace the file with the same permissions.
    QFile::setPermissions(m_file.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Writes its values without looking at what the file holds, so calling it later would reset those
// settings, the server password among them.
void Settings::writeFirstRunValues()
{
    for (const KeyInfo &k : m_keys) {
        if (!k.firstRun)
            continue;
        // The type of the table value picks the writer: rows built with i() are written as
        // integers, the others as text.
        if (k.firstRun->typeId() == QMetaType::Int)
            m_file.writeInteger(k.section, k.name, k.firstRun->toInt());
        else
            m_file.writeString(k.section, k.name, k.firstRun->toString());
    }
    restrictToOwner();
}

QString Settings::serverPassword() const
{
    const KeyInfo &k = info(Key::PWD);
    // Read with an empty default instead of the table's, so that the test below can tell a missing
    // key from an empty one.
    const QString stored = m_file.readString(k.section, k.name, QString());
    // Only a missing key means the default password. A key that is present but empty is a
    // deliberately empty password and decodes to an empty string.
    if (stored.isEmpty() &&
        !m_file.readSectionKeys(k.section).contains(k.name, Qt::CaseInsensitive))
        return defaultPassword();
    return QString::fromUtf8(QByteArray::fromBase64(stored.trimmed().toLatin1()));
}

void Settings::writeServerPassword(const QString &password)
{
    // Encoding goes through UTF-8 so that any character survives: "abc" is stored as "YWJj", and
    // serverPassword() reverses the two steps. Going through writeString() also restricts the file
    // to its owner.
    writeString(Key::PWD, QString::fromLatin1(password.toUtf8().toBase64()));
}
