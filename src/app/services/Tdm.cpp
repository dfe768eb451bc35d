#include "Tdm.h"

#include "AppError.h"
#include "DateFormats.h"
#include "Decimal.h"
#include "EngineError.h"
#include "FirebirdConnection.h"
#include "OpenTransactions.h"
#include "PageRows.h"
#include "RecordSetModel.h"
#include "SchemaUpgrade.h"
#include "Session.h"
#include "Settings.h"
#include "SqlStatement.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlRecord>

const QString Tdm::ConnectionName = QStringLiteral("fdCon");
const QString Tdm::ManagementConnectionName = QStringLiteral("MUTILDB");

namespace {
bool anyBlank(std::initializer_list<QString> texts)
{
    for (const QString &t : texts) {
        if (t.trimmed().isEmpty())
            return true;
    }
    return false;
}

// The running number after the largest stored code: the five characters at `position` of it
// plus one, at least five digits wide ("00001" when nothing is stored). Nothing when those
// characters are not a number.
std::optional<QString> nextSerial(const QString &maxNo, int position)
{
    qint64 serial = 0;
    if (!maxNo.isEmpty()) {
        bool ok = false;
        serial = maxNo.mid(position, 5).toLongLong(&ok);
        if (!ok)
            return std::nullopt;
    }
    return QString::number(serial + 1).rightJustified(5, QLatin1Char('0'));
}

QString fieldText(const QSqlRecord &record, const char *name)
{
    const int i = record.indexOf(QString::fromLatin1(name).toUpper());
    return i < 0 ? QString() : record.value(i).toString().trimmed();
}
} // namespace

Tdm::Tdm(Session &session, Settings &settings, QObject *parent)
    : QObject(parent), m_session(session), m_settings(settings),
      m_today([] { return QDate::currentDate(); })
{}

Tdm::~Tdm()
{
    DataModuleDestroy();
}

bool Tdm::DataModuleCreate()
{
    try {
        connectAccountSet();
        InitVar();
    } catch (const AppError &e) {
        m_lastError = e;
        return false;
    }
    m_lastError = AppError(QString());
    return true;
}

void Tdm::connectAccountSet()
{
    switch (m_session.DBType) {
    case 929:
        ConnToNetFireBird();
        break;
    case 912:
        ConnToYunFireBird();
        break;
    default:
        ConnToLocalFireBird();
        break;
    }
}

void Tdm::DataModuleDestroy()
{
    FirebirdConnection::close(ConnectionName);
    FirebirdConnection::close(ManagementConnectionName);
}

ConnectionParams Tdm::localParams() const
{
    return ConnectionParams::local(m_session.AppPath + QStringLiteral("data/") +
                                   m_session.CurrentDBName + QStringLiteral(".FDB"));
}

ConnectionParams Tdm::netParams() const
{
    const LanServerConfig c = LanServerConfig::read(m_settings);
    return ConnectionParams::lan(c.password, c.loginName, c.serverIp, c.serverPort,
                                 m_session.ServerDataDir + m_session.CurrentDBName +
                                     QStringLiteral(".FDB"));
}

ConnectionParams Tdm::yunParams() const
{
    const HostedKey key = HostedKey::parse(m_session.HostedKey);
    return ConnectionParams::hosted(key.password, key.host,
                                    m_session.ServerDataDir + m_session.CurrentDBName +
                                        QStringLiteral(".FDB"));
}

void Tdm::ConnToLocalFireBird()
{
    const ConnectionParams params = localParams();
    if (!QFileInfo::exists(params.target().database))
        throw AppError(QStringLiteral("账套文件不存在，不能启动应用程序！"));
    openWith(params, QStringLiteral("连接到账套文件失败。"));
}

void Tdm::ConnToNetFireBird()
{
    openWith(netParams(), QStringLiteral("连接到远程服务器失败。"));
}

void Tdm::ConnToYunFireBird()
{
    openWith(yunParams(), QStringLiteral("连接到远程服务器失败。"));
}

void Tdm::openWith(const ConnectionParams &params, const QString &failurePrefix)
{
    FirebirdConnection::close(ConnectionName);
    try {
        QSqlDatabase db = FirebirdConnection::open(ConnectionName, params.target());
        db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    } catch (const AppError &e) {
        throw AppError(failurePrefix, e.detail().isEmpty() ? e.message() : e.detail());
    }
    // Objects a later version added (indexes, search tables) are made on the first opening; a
    // step that cannot be done now is logged and tried again next time.
    QSqlDatabase db = QSqlDatabase::database(ConnectionName, false);
    SchemaUpgrade::bringUpToDate(db);
    m_failurePrefix = failurePrefix;
    m_offline = false;
    // Another account set may have other columns under the same query text.
    m_pageColumns.clear();
}

void Tdm::InitVar()
{
    if (!m_settings.fileExists())
        m_settings.writeFirstRunValues();

    using K = Settings::Key;
    Session &s = m_session;
    const Settings &f = m_settings;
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

    QSqlQuery company = exec(QStringLiteral("SELECT FIRST 1 * FROM ZlCompany"));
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

    QSqlQuery emp = exec(QStringLiteral("SELECT EmpName FROM ZlEmployee WHERE EmpName=? "),
                         {s.DefaultEmp.trimmed()});
    if (!emp.next())
        s.DefaultEmp.clear();

    QSqlQuery fields = exec(QStringLiteral("SELECT * FROM SYSFIELDINFO"));
    s.fieldCaptions.clear();
    while (fields.next()) {
        const QSqlRecord r = fields.record();
        s.fieldCaptions.append(FieldCaption{fieldText(r, "FTABLENAME"), fieldText(r, "FFIELDNAME"),
                                            fieldText(r, "SHOWNAME")});
    }

    // The catalogue of account sets is no longer needed once an account set is open.
    FirebirdConnection::close(ManagementConnectionName);
}

QSqlDatabase Tdm::database()
{
    QSqlDatabase db = QSqlDatabase::database(ConnectionName, false);
    if (m_offline || !db.isOpen()) {
        if (!db.isValid())
            throw AppError(QStringLiteral("没有连接到账套。"));
        db.close();
        if (!db.open())
            throw AppError(m_failurePrefix, EngineError::text(db.lastError()));
        m_offline = false;
    }
    return db;
}

QSqlQuery Tdm::query()
{
    QSqlQuery q(database());
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    return q;
}

QSqlQuery Tdm::exec(const QString &sql, const QVariantList &values)
{
    // A connection lost in between is reopened and the statement run once more (not inside a
    // transaction, whose owner decides).
    return SqlStatement::runReconnecting([this] { return database(); }, sql, values);
}

int Tdm::PageQuery(RecordSetModel &model, const QString &sql, int PageIndex)
{
    try {
        QSqlQuery q = exec(PageRows(sql, PageIndex, m_session.iPageSize));
        // The driver reads the columns' descriptions from the catalogue, several queries each
        // time: every page of a query has the same columns, so they are read once per text.
        const QString key = sql.trimmed();
        auto known = m_pageColumns.constFind(key);
        if (known == m_pageColumns.constEnd()) {
            if (m_pageColumns.size() >= 200)
                m_pageColumns.clear();
            known = m_pageColumns.insert(key, RecordSetModel::Columns::of(q));
        }
        model.load(q, *known);
    } catch (const AppError &) {
        model.clear();
        throw;
    }
    return PageIndex;
}

bool Tdm::HaveValue(const QString &ATableName, const QString &AFieldName,
                    const QString &AFieldValue)
{
    QSqlQuery q = exec(QStringLiteral("SELECT FIRST 1 %1 FROM %2 WHERE %3=?")
                           .arg(AFieldName, ATableName.trimmed(), AFieldName.trimmed()),
                       {AFieldValue.trimmed()});
    return q.next();
}

QString Tdm::GetZlClassCodeAndName(const QString &strTableName, int iID)
{
    QSqlQuery q =
        exec(QStringLiteral("SELECT ClassName FROM %1 WHERE ID=%2").arg(strTableName).arg(iID));
    if (!q.next())
        return QString();
    return QString::number(iID) + QLatin1Char(')') + q.value(0).toString().trimmed();
}

QString Tdm::maxCodeSql(const QString &table, const QString &field)
{
    // STARTING WITH keeps the index walk to the codes of the stem even with the stem bound as a
    // parameter; LIKE with a bound pattern walks the whole index, which made the first code of
    // each day read every note ever stored.
    return QStringLiteral("SELECT MAX(%1) AS MAXNO FROM %2 WHERE %1 STARTING WITH ?")
        .arg(field.trimmed(), table.trimmed());
}

QString Tdm::maxCode(const QString &table, const QString &field, const QString &stem)
{
    QSqlQuery q = exec(maxCodeSql(table, field), {stem});
    return q.next() ? q.value(0).toString().trimmed() : QString();
}

QString Tdm::GetBillCode(const QString &ATableName, const QString &AFieldName,
                         const QString &ABillCodeHeader)
{
    return GetBillCode(ATableName, AFieldName, ABillCodeHeader,
                       [&](const QString &, const QString &stem) {
                           return maxCode(ATableName, AFieldName, stem);
                       });
}

QString Tdm::GetBillCode(const QString &ATableName, const QString &AFieldName,
                         const QString &ABillCodeHeader, const MaxCodeReader &readMax)
{
    if (anyBlank({ATableName, AFieldName, ABillCodeHeader}))
        return QString();
    const QString stem = ABillCodeHeader.trimmed() + CompactDateText(m_today());
    const QString maxNo = readMax(maxCodeSql(ATableName, AFieldName), stem).trimmed();
    const std::optional<QString> serial = nextSerial(maxNo, 12);
    if (!serial)
        throw AppError(QStringLiteral("单据编号“%1”的流水号不是数字。").arg(maxNo));
    return stem + QLatin1Char('-') + *serial;
}

QString Tdm::GetAutoCode(const QString &ATableName, const QString &AFieldName,
                         const QString &ABillCodeHeader)
{
    if (anyBlank({ATableName, AFieldName, ABillCodeHeader}))
        return QString();
    const QString prefix = ABillCodeHeader.trimmed();
    QString maxNo;
    try {
        maxNo = maxCode(ATableName, AFieldName, prefix);
    } catch (const AppError &e) {
        // A failing database is told like a code that is not numeric: the user types the code.
        throw AppError(AutoCodeFailed(), e.detail());
    }
    if (const std::optional<QString> serial = nextSerial(maxNo, 1))
        return prefix + *serial;
    throw AppError(AutoCodeFailed(), maxNo);
}

QString Tdm::AutoCodeFailed()
{
    return QStringLiteral("获取自动编码规则失效，请去掉自动编码选项并手工输入编码即可。");
}

std::optional<Decimal> Tdm::CalcNoGet(const std::optional<Decimal> &ysMoney,
                                      const std::optional<Decimal> &getedMoney)
{
    if (!ysMoney)
        return std::nullopt;
    return *ysMoney - getedMoney.value_or(Decimal());
}

void Tdm::conOfflineTimerTimer()
{
    ++m_appNoOps;
    if (m_appNoOps < IdleTicks || m_offline)
        return;
    QSqlDatabase db = QSqlDatabase::database(ConnectionName, false);
    if (!db.isValid() || !db.isOpen())
        return;
    // A transaction of any kind open on the connection keeps it: closing would roll the work
    // back, and its commit would then fail. The next tick tries again.
    if (OpenTransactions::on(ConnectionName) > 0)
        return;
    db.close();
    m_offline = true;
}
