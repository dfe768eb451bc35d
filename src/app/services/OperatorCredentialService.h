#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class Tdm;

// An operator's own credentials in table ZlUserInfo: login, the hint question and its answer, the
// password. Passwords and hint answers are stored as salted hashes (PasswordHash) and never read
// back as text; a stored hint question is not a secret and stays readable.
//
// The values are taken exactly as given: the windows trim what the user typed where the login
// rules want it, and the lock screen does not.
class OperatorCredentialService
{
public:
    // Operators type at most this many characters of a password at login.
    static constexpr int PasswordMaxLength = 20;

    // What a successful login puts into the session.
    struct LoginResult
    {
        QString userCode;     // trimmed USERCODE of the row
        QString passwordHash; // the stored password value, for the lock screen and its change
    };

    explicit OperatorCredentialService(Tdm &dm);

    // The refusal of a change to an operator renamed or deleted meanwhile.
    static inline const QString OperatorGone =
        QStringLiteral("该操作员已被改名或删除，本次修改没有保存，请重新登录后再试。");

    // The hint questions offered by the entry lists; any other text may be typed.
    static const QStringList &hintQuestions();

    // Names of the operators that may log in, in the order the database returns them.
    QStringList loginNames();

    // The operator of that name when it is in use and the password matches. A password still
    // stored as plain text is replaced by its hash on the way. Throws AppError.
    std::optional<LoginResult> login(const QString &name, const QString &password);

    // The stored hint question of the operator (whatever its state); nothing when there is no
    // such operator. Throws AppError.
    std::optional<QString> hintQuestion(const QString &name);

    // Whether the operator of that name has this hint question and answer (whatever its state).
    bool hintMatches(const QString &name, const QString &question, const QString &answer);

    // Stores the hash of the new password and returns it. Throws AppError.
    QString setPassword(const QString &name, const QString &newPassword);

    // Replaces the hint question and answer when the password, the old question and the old
    // answer match the stored ones; false (nothing changed) otherwise. Throws AppError.
    bool changeHint(const QString &name, const QString &password, const QString &oldQuestion,
                    const QString &oldAnswer, const QString &newQuestion, const QString &newAnswer);

    // The value stored for a new hint answer: its hash, or empty for an empty answer (which the
    // recovery never accepts anyway).
    static QString answerValue(const QString &answer);

private:
    Tdm &m_dm;
};
