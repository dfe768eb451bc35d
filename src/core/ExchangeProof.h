#pragma once

#include <QByteArray>
#include <QString>

// How a workstation proves to the server companion that it holds the server's credentials
// without sending them: the companion sends a random challenge, the workstation answers with an
// HMAC-SHA-256 keyed by a secret derived from the user name and password it already keeps. The
// answer covers the request's verb and account set, so it cannot be replayed for another request,
// and the challenge is new for every connection.
namespace ExchangeProof {
inline constexpr int NonceBytes = 32;
inline constexpr int SecretBytes = 32;

// The secret of one set of credentials (Argon2id over the password, salted by the user name as
// Firebird spells it, trimmed and in capitals):
// what the companion keeps for a hosted customer instead of the password. The same credentials
// always give the same secret. Throws AppError when the hashing fails (out of memory).
QByteArray secret(const QString &user, const QString &password);
// NonceBytes random bytes.
QByteArray nonce();
// The answer to a challenge for one request.
QByteArray answer(const QByteArray &secret, const QByteArray &nonce, const QString &verb,
                  const QString &accountSet);
// Whether an answer is the right one (compared in constant time).
bool verify(const QByteArray &secret, const QByteArray &nonce, const QString &verb,
            const QString &accountSet, const QByteArray &answer);
} // namespace ExchangeProof
