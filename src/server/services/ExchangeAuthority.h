#pragma once

#include "ServerConfig.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// Who may ask the exchange for a backup or a download: a workstation that proves it holds the
// credentials of the server's configured Firebird user (the LAN mode's LoginName and PWD), or
// those of a hosted customer's own Firebird user (its key), whose secret the catalogue keeps in
// ZLCUSTOM.EXCHANGEKEY next to the user name in FBUSER. The configured user reaches every
// account set; a hosted customer only the sets registered under its IID. Safe from several
// threads: the configured secret is computed once, everything else is read per call.
class ExchangeAuthority
{
public:
    struct Identity
    {
        QString user;
        int customerId = 0; // 0: the configured user
        bool configured() const { return customerId == 0; }
    };

    // Derives the configured user's secret (Argon2id, a fraction of a second). Throws AppError.
    explicit ExchangeAuthority(const ServerConfig &config);

    // The identity whose secret gives `answer` for this challenge and request; nothing when the
    // user is unknown or the answer is wrong. Throws AppError when the catalogue cannot be read.
    std::optional<Identity> prove(const QString &user, const QByteArray &nonce, const QString &verb,
                                  const QString &accountSet, const QByteArray &answer) const;
    // Whether the identity may have this account set backed up or downloaded.
    bool mayReach(const Identity &identity, const QString &accountSet) const;
    // The account sets of the catalogue the identity may reach, by name.
    QStringList setsOf(const Identity &identity) const;
    // Whether the catalogue keeps hosted customers who can prove themselves. Throws AppError when
    // the catalogue cannot be read.
    bool knowsHostedCustomers() const;

private:
    struct Customer
    {
        int id = 0;
        QByteArray secret;
    };
    std::optional<Customer> customer(const QString &user) const;

    ServerConfig m_config;
    QByteArray m_configuredSecret;
};
