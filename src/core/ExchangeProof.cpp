/*
 * Turns credentials into a fixed-size key and uses it to compute and check HMACs over a nonce, a
 * verb and an account set. Both sides derive the key with secret(); answer() authenticates the
 * bytes laid out by message(), and verify() computes the same answer again and compares. No state
 * is kept here, so the caller must hold on to the nonce it issued and pass that same one to
 * verify().
 */
#include "ExchangeProof.h"

#include "AppError.h"

#include <sodium.h>

namespace {
void ensureSodium()
{
    // sodium_init() returns 1 when the library is already set up, so only a negative result is a
    // failure and repeated calls do no harm.
    if (sodium_init() < 0)
        throw AppError(QStringLiteral("加密库初始化失败。"));
}

QByteArray message(const QByteArray &nonce, const QString &verb, const QString &accountSet)
{
    // Lengths first, so that no two (verb, set) pairs give the same bytes.
    const QByteArray v = verb.toUtf8();
    const QByteArray s = accountSet.toUtf8();
    QByteArray m = nonce;
    // The sizes count UTF-8 bytes, not characters: verb "GET" with set "ab" appends "3:GET2:ab".
    m += QByteArray::number(v.size()) + ':' + v + QByteArray::number(s.size()) + ':' + s;
    return m;
}
} // namespace

QByteArray ExchangeProof::secret(const QString &user, const QString &password)
{
    ensureSodium();
    static_assert(crypto_pwhash_SALTBYTES == 16, "the salt is a 16-byte hash of the user name");
    // Firebird spells an unquoted user name in capitals and matches it whatever the case typed,
    // so "sysdba" in a workstation's settings proves the server's "SYSDBA".
    const QByteArray u =
        QByteArrayLiteral("qcsale-exchange-v1\n") + user.trimmed().toUpper().toUtf8();
    // The salt must come out the same on both sides, so it is an unkeyed hash of the name, not
    // random bytes.
    unsigned char salt[crypto_pwhash_SALTBYTES];
    crypto_generichash(salt, sizeof salt, reinterpret_cast<const unsigned char *>(u.constData()),
                       static_cast<unsigned long long>(u.size()), nullptr, 0);
    const QByteArray p = password.toUtf8();
    QByteArray out(SecretBytes, '\0');
    // The limits and the algorithm shape the result: after a change to any of them, a secret kept
    // earlier no longer matches.
    if (crypto_pwhash(reinterpret_cast<unsigned char *>(out.data()),
                      static_cast<unsigned long long>(out.size()), p.constData(),
                      static_cast<unsigned long long>(p.size()), salt,
                      crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                      crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw AppError(QStringLiteral("计算连接凭据失败（内存不足）。"));
    return out;
}

QByteArray ExchangeProof::nonce()
{
    ensureSodium();
    QByteArray n(NonceBytes, '\0');
    randombytes_buf(n.data(), static_cast<size_t>(n.size()));
    return n;
}

QByteArray ExchangeProof::answer(const QByteArray &secret, const QByteArray &nonce,
                                 const QString &verb, const QString &accountSet)
{
    ensureSodium();
    const QByteArray m = message(nonce, verb, accountSet);
    QByteArray mac(crypto_auth_hmacsha256_BYTES, '\0');
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char *>(secret.constData()),
                                static_cast<size_t>(secret.size()));
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char *>(m.constData()),
                                  static_cast<unsigned long long>(m.size()));
    crypto_auth_hmacsha256_final(&state, reinterpret_cast<unsigned char *>(mac.data()));
    return mac;
}

bool ExchangeProof::verify(const QByteArray &secret, const QByteArray &nonce, const QString &verb,
                           const QString &accountSet, const QByteArray &answer)
{
    const QByteArray expected = ExchangeProof::answer(secret, nonce, verb, accountSet);
    // The sizes are compared first because sodium_memcmp reads expected.size() bytes from both
    // buffers and would run past a shorter answer.
    return answer.size() == expected.size() &&
           sodium_memcmp(answer.constData(), expected.constData(),
                         static_cast<size_t>(expected.size())) == 0;
}
