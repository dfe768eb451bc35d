#include "PasswordHash.h"

#include "AppError.h"

#include <QByteArray>
#include <sodium.h>

namespace {

bool sodiumReady()
{
    // A function-local static is initialised once, also when threads race for it.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Wipes a copy of the password when it goes out of scope.
class SecretBytes
{
public:
    explicit SecretBytes(const QString &text) : m_bytes(text.toUtf8()) {}
    ~SecretBytes() { sodium_memzero(m_bytes.data(), static_cast<size_t>(m_bytes.size())); }
    SecretBytes(const SecretBytes &) = delete;
    SecretBytes &operator=(const SecretBytes &) = delete;

    const char *data() const { return m_bytes.constData(); }
    unsigned long long size() const { return static_cast<unsigned long long>(m_bytes.size()); }

private:
    QByteArray m_bytes;
};

} // namespace

QString PasswordHash::hash(const QString &password)
{
    const QString failure = QStringLiteral("密码加密失败。");
    if (!sodiumReady())
        throw AppError(failure);
    const SecretBytes secret(password);
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, secret.data(), secret.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw AppError(failure);
    return QString::fromLatin1(out);
}

bool PasswordHash::verify(const QString &stored, const QString &password)
{
    if (isHash(stored)) {
        const QByteArray hashText = stored.toLatin1();
        // libsodium reads the hash string up to its terminating zero within this size.
        if (hashText.size() >= static_cast<qsizetype>(crypto_pwhash_STRBYTES) || !sodiumReady())
            return false;
        const SecretBytes secret(password);
        return crypto_pwhash_str_verify(hashText.constData(), secret.data(), secret.size()) == 0;
    }
    if (stored.isEmpty())
        return password.isEmpty();
    return stored == password;
}

bool PasswordHash::isHash(const QString &stored)
{
    return stored.startsWith(QLatin1String("$argon2"));
}
