#include "Tdm.h"

#include "AppError.h"
#include "Decimal.h"
#include "FirebirdConnection.h"
#include "RecordSetModel.h"
#include "Session.h"
#include "SessionValues.h"
#include "Settings.h"

#include <QFileInfo>

const QString Tdm::ConnectionName = QStringLiteral("fdCon");
const QString Tdm::ManagementConnectionName = QStringLiteral("MUTILDB");

Tdm::Tdm(Session &session, Settings &settings, QObject *parent)
    : QObject(parent), m_session(session), m_settings(settings), m_connection(ConnectionName)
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
    m_connection.close();
    FirebirdConnection::close(ManagementConnectionName);
}

ConnectionParams Tdm::localParams() const
{
    // The parts are joined without a separator, so AppPath must end with one: "/opt/app/" and
    // "main" give "/opt/app/data/main.FDB". The server modes join ServerDataDir and the name in
    // the same way.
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
    return ConnectionParams::hosted(key, m_session.ServerDataDir + m_session.CurrentDBName +
                                             QStringLiteral(".FDB"));
}

void Tdm::ConnToLocalFireBird()
{
    const ConnectionParams params = localParams();
    if (!QFileInfo::exists(params.target().database))
        throw AppError(QStringLiteral("账套文件不存在，不能启动应用程序！"));
    m_connection.open(params.target(), QStringLiteral("连接到账套文件失败。"));
}

void Tdm::ConnToNetFireBird()
{
    m_connection.open(netParams().target(), QStringLiteral("连接到远程服务器失败。"));
}

void Tdm::ConnToYunFireBird()
{
    m_connection.open(yunParams().target(), QStringLiteral("连接到远程服务器失败。"),
                      AccountSetConnection::Credentials::HostedKey);
}

void Tdm::InitVar()
{
    SessionValues::load(m_session, m_settings, m_connection);
    // The catalogue of account sets is no longer needed once an account set is open.
    FirebirdConnection::close(ManagementConnectionName);
}

int Tdm::PageQuery(RecordSetModel &model, const QString &sql, int PageIndex)
{
    m_connection.page(model, sql, PageIndex, m_session.iPageSize);
    return PageIndex;
}

bool Tdm::HaveValue(const QString &ATableName, const QString &AFieldName,
                    const QString &AFieldValue)
{
    // Names cannot be bound as parameters and are put into the text; only the value is bound.
    // FIRST 1 suffices because just the existence of a row matters.
    QSqlQuery q = exec(QStringLiteral("SELECT FIRST 1 %1 FROM %2 WHERE %3=?")
                           .arg(AFieldName, ATableName.trimmed(), AFieldName.trimmed()),
                       {AFieldValue.trimmed()});
    return q.next();
}

QString Tdm::GetZlClassCodeAndName(const QString &strTableName, int iID)
{
    QSqlQuery q =
        exec(QStringLiteral("SELECT ClassName FROM %1 WHERE ID=%2").arg(strTableName).arg(iID));
    // An unknown ID gives an empty text; ID 7 with the class name "Tools" gives "7)Tools".
    if (!q.next())
        return QString();
    return QString::number(iID) + QLatin1Char(')') + q.value(0).toString().trimmed();
}

QString Tdm::maxCode(const QString &sql, const QString &stem)
{
    QSqlQuery q = exec(sql, {stem});
    return q.next() ? q.value(0).toString().trimmed() : QString();
}

QString Tdm::GetBillCode(const QString &ATableName, const QString &AFieldName,
                         const QString &ABillCodeHeader)
{
    return GetBillCode(
        ATableName, AFieldName, ABillCodeHeader,
        [this](const QString &sql, const QString &stem) { return maxCode(sql, stem); });
}

QString Tdm::GetBillCode(const QString &ATableName, const QString &AFieldName,
                         const QString &ABillCodeHeader, const MaxCodeReader &readMax)
{
    return m_numbering.billCode(ATableName, AFieldName, ABillCodeHeader, readMax);
}

QString Tdm::GetAutoCode(const QString &ATableName, const QString &AFieldName,
                         const QString &ABillCodeHeader)
{
    return DocumentNumbering::autoCode(
        ATableName, AFieldName, ABillCodeHeader,
        [this](const QString &sql, const QString &stem) { return maxCode(sql, stem); });
}

std::optional<Decimal> Tdm::CalcNoGet(const std::optional<Decimal> &ysMoney,
                                      const std::optional<Decimal> &getedMoney)
{
    if (!ysMoney)
        return std::nullopt;
    // A missing received amount is replaced by a default Decimal, so only a missing receivable
    // leaves the result empty: 100 with 30 received gives 70.
    return *ysMoney - getedMoney.value_or(Decimal());
}
