/*
 * Builds the key text, user name and password of a hosted customer, and the digest by which a key
 * is recognised later.
 */
#include "HostedCustomerKey.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QStringList>

QString HostedCustomerKey::userName(int customerId)
{
    return QStringLiteral("QCSALE_C%1").arg(customerId);
}

QString HostedCustomerKey::newPassword()
{
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    // sizeof counts the terminating zero, so one is taken off; bounded() then yields 0 to 56.
    const int size = int(sizeof alphabet) - 1;
    // 28 characters of 57: about 163 bits from the system's cryptographic source.
    QString password;
    for (int i = 0; i < 28; ++i)
        password += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(size)]);
    return password;
}

QString HostedCustomerKey::compose(int customerId, const QString &user, const QString &host,
                                   const QString &password)
{
    // No word may be empty or contain a blank, or the positions after it would shift.
    const QString text =
        QStringList{QLatin1String(Marker), QString::number(customerId), user, host, password}.join(
            QLatin1Char(' '));
    return QString::fromLatin1(text.toUtf8().toBase64());
}

QString HostedCustomerKey::digest(const QString &key)
{
    // Trimmed first, so a key pasted with a line end gives the same digest.
    return QStringLiteral("sha256:") +
           QString::fromLatin1(
               QCryptographicHash::hash(key.trimmed().toLatin1(), QCryptographicHash::Sha256)
                   .toHex());
}
