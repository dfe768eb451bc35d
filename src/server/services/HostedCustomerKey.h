#pragma once

#include <QString>

// What a hosted customer's workstations carry: Base64 of a UTF-8 text of blank-separated words,
// "QCYUN2 <customer number> <Firebird user> <host> <password>". The fourth word is the host and
// the fifth the password, as in every key issued so far; the first word tells the workstation that
// the third is the customer's own Firebird user (older keys meant SYSDBA). The key gives its
// holder exactly what that user may do: work in the customer's own account sets.
struct HostedCustomerKey
{
    static constexpr const char *Marker = "QCYUN2";

    // The Firebird user of a customer, from its number (unique on the server).
    static QString userName(int customerId);
    // A new random password for a customer's user: letters and digits only, so it survives the
    // key's word layout and any SQL text unchanged.
    static QString newPassword();
    static QString compose(int customerId, const QString &user, const QString &host,
                           const QString &password);
    // What the catalogue keeps in UKEY instead of the key itself (which holds the password): a
    // SHA-256 digest, so that an operator can still tell which customer a key belongs to.
    static QString digest(const QString &key);
};
