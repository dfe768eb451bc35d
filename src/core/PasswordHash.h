#pragma once

#include <QString>

// Passwords are stored as salted Argon2 hash strings rather than as the password itself. Values
// written as plain text (older rows, hand-made data) are still accepted by verify().
class PasswordHash
{
public:
    // A new hash string (different for every call, as the salt is random) of the UTF-8 text.
    // Throws AppError when the hashing fails (for example for lack of memory).
    static QString hash(const QString &password);
    // Whether password matches what is stored: a hash string, an empty value (only the empty
    // password matches) or a plain-text value of an older row (compared exactly).
    static bool verify(const QString &stored, const QString &password);
    // Whether a stored value is a hash string rather than a plain-text password.
    static bool isHash(const QString &stored);
};
