/*
 * Decides who a caller of the exchange is and which account sets that caller may reach. A proof is
 * checked first against the secret computed at construction, then against a customer's key read
 * from the catalogue; the resulting Identity is what the access checks take. Each catalogue lookup
 * opens its own short-lived connection, so the const methods share no connection between threads.
 */
#include "ExchangeAuthority.h"

#include "AppError.h"
#include "ExchangeProof.h"
#include "FirebirdConnection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {
// One connection to the catalogue for one call, named uniquely for the calling thread.
class CatalogueQuery
{
public:
    explicit CatalogueQuery(const ServerConfig &config)
        : m_name(QStringLiteral("qcsale-exchange-") +
                 QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        try {
            m_db = FirebirdConnection::open(m_name, config.target(QStringLiteral("Mutildb.FDB")));
        } catch (const AppError &e) {
            throw AppError(QStringLiteral("连接到账套管理文件失败。"), e.detail());
        }
    }
    ~CatalogueQuery()
    {
        // Qt warns when a connection is removed while a handle to it remains, so the member lets
        // go before close().
        m_db = QSqlDatabase();
        FirebirdConnection::close(m_name);
    }
    CatalogueQuery(const CatalogueQuery &) = delete;
    CatalogueQuery &operator=(const CatalogueQuery &) = delete;

    QSqlQuery exec(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q(m_db);
        bool ok = q.prepare(sql);
        if (ok) {
            for (const QVariant &v : values)
                q.addBindValue(v);
            ok = q.exec();
        }
        if (!ok)
            throw AppError(QStringLiteral("读取账套管理文件失败："),
                           FirebirdConnection::errorText(q.lastError()));
        return q;
    }
    bool hasColumn(const QString &table, const QString &column)
    {
        // The match is exact: pass the names in upper case, as Firebird stores unquoted
        // identifiers.
        QSqlQuery q = exec(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE "
                                          "RDB$RELATION_NAME=? AND RDB$FIELD_NAME=?"),
                           {table, column});
        return q.next() && q.value(0).toInt() > 0;
    }

private:
    QString m_name;
    QSqlDatabase m_db;
};
} // namespace

ExchangeAuthority::ExchangeAuthority(const ServerConfig &config)
    : m_config(config),
      m_configuredSecret(ExchangeProof::secret(config.firebirdUser, config.firebirdPassword))
{}

std::optional<ExchangeAuthority::Customer> ExchangeAuthority::customer(const QString &user) const
{
    CatalogueQuery catalogue(m_config);
    // A catalogue of the LAN mode, or one from before hosted customers had users of their own:
    // only the configured user can prove itself.
    if (!catalogue.hasColumn(QStringLiteral("ZLCUSTOM"), QStringLiteral("FBUSER")) ||
        !catalogue.hasColumn(QStringLiteral("ZLCUSTOM"), QStringLiteral("EXCHANGEKEY")))
        return std::nullopt;
    // Both sides are upper-cased, so the user name matches whatever its case, as it does for the
    // configured user in prove().
    QSqlQuery q = catalogue.exec(
        QStringLiteral("SELECT IID, EXCHANGEKEY FROM ZLCUSTOM WHERE UPPER(FBUSER)=?"),
        {user.trimmed().toUpper()});
    if (!q.next())
        return std::nullopt;
    Customer c;
    // A NULL or non-numeric IID reads as 0. That must not get through, because an Identity with
    // customerId 0 is the configured user, who reaches every account set; the test below therefore
    // refuses ids of 0 and less.
    c.id = q.value(0).toInt();
    // fromBase64 skips characters it does not know instead of failing, so a damaged or shortened
    // key shows up only through the length test below.
    c.secret = QByteArray::fromBase64(q.value(1).toString().trimmed().toLatin1());
    // Two customers under one user name would make the answer ambiguous: neither is trusted.
    if (q.next() || c.id <= 0 || c.secret.size() != ExchangeProof::SecretBytes)
        return std::nullopt;
    return c;
}

std::optional<ExchangeAuthority::Identity>
ExchangeAuthority::prove(const QString &user, const QByteArray &nonce, const QString &verb,
                         const QString &accountSet, const QByteArray &answer) const
{
    const QString name = user.trimmed();
    // An empty name or a challenge of the wrong length is refused before any secret or the
    // catalogue is touched.
    if (name.isEmpty() || nonce.size() != ExchangeProof::NonceBytes)
        return std::nullopt;
    // The configured name is tried first and settles the matter: a wrong answer does not fall
    // through to ZLCUSTOM, and a customer row with the same name is not looked at. This path needs
    // no catalogue, so it works while the file cannot be opened.
    if (name.compare(m_config.firebirdUser.trimmed(), Qt::CaseInsensitive) == 0) {
        if (!ExchangeProof::verify(m_configuredSecret, nonce, verb, accountSet, answer))
            return std::nullopt;
        return Identity{name, 0};
    }
    const std::optional<Customer> c = customer(name);
    if (!c || !ExchangeProof::verify(c->secret, nonce, verb, accountSet, answer))
        return std::nullopt;
    return Identity{name, c->id};
}

bool ExchangeAuthority::mayReach(const Identity &identity, const QString &accountSet) const
{
    if (identity.configured())
        return true;
    CatalogueQuery catalogue(m_config);
    // Without a UID column no set can be assigned to a customer, so a hosted identity reaches
    // none.
    if (!catalogue.hasColumn(QStringLiteral("MUTILDBTABLE"), QStringLiteral("UID")))
        return false;
    // One row must carry both the set's name and the customer's id; a set that exists under
    // another customer gives 0, the same as a set that does not exist.
    QSqlQuery q =
        catalogue.exec(QStringLiteral("SELECT COUNT(*) FROM MUTILDBTABLE WHERE DBNAME=? AND UID=?"),
                       {accountSet, identity.customerId});
    return q.next() && q.value(0).toInt() > 0;
}

QStringList ExchangeAuthority::setsOf(const Identity &identity) const
{
    CatalogueQuery catalogue(m_config);
    QSqlQuery q = identity.configured()
                      ? catalogue.exec(QStringLiteral("SELECT DBNAME FROM MUTILDBTABLE"))
                      : catalogue.exec(QStringLiteral("SELECT DBNAME FROM MUTILDBTABLE WHERE "
                                                      "UID=?"),
                                       {identity.customerId});
    QStringList names;
    // Firebird pads CHAR columns with blanks, so the names are trimmed before they are sorted and
    // returned.
    while (q.next())
        names << q.value(0).toString().trimmed();
    names.sort();
    return names;
}

bool ExchangeAuthority::knowsHostedCustomers() const
{
    CatalogueQuery catalogue(m_config);
    // The same two columns customer() requires, so true here means its lookup can run, not that a
    // customer is registered.
    return catalogue.hasColumn(QStringLiteral("ZLCUSTOM"), QStringLiteral("FBUSER")) &&
           catalogue.hasColumn(QStringLiteral("ZLCUSTOM"), QStringLiteral("EXCHANGEKEY"));
}
