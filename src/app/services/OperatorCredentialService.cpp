#include "OperatorCredentialService.h"

#include "AppError.h"
#include "PasswordHash.h"
#include "Tdm.h"

#include <QSqlQuery>

OperatorCredentialService::OperatorCredentialService(Tdm &dm) : m_dm(dm) {}

const QStringList &OperatorCredentialService::hintQuestions()
{
    static const QStringList questions = {
        QStringLiteral("我最爱的人是谁"),     QStringLiteral("我爸爸的名字是什么"),
        QStringLiteral("我妈妈的名字是什么"), QStringLiteral("我的家乡在那里"),
        QStringLiteral("我的生日是多少"),     QStringLiteral("我小学的名字是什么"),
        QStringLiteral("我大学的名字是什么"), QStringLiteral("我配偶的名字是什么"),
        QStringLiteral("我的小学老师是谁"),   QStringLiteral("我的中学老师是谁"),
    };
    return questions;
}

QStringList OperatorCredentialService::loginNames()
{
    QSqlQuery q = m_dm.exec(QStringLiteral("SELECT UserName FROM ZlUserInfo where UseState=1"));
    QStringList names;
    while (q.next())
        names.append(q.value(0).toString());
    return names;
}

std::optional<OperatorCredentialService::LoginResult>
OperatorCredentialService::login(const QString &name, const QString &password)
{
    // The hash cannot be compared inside SQL: fetch the row of the name, then verify.
    QSqlQuery q = m_dm.exec(QStringLiteral("SELECT USERCODE, USERPASSWORD FROM ZlUserInfo "
                                           "WHERE UserName=? and UseState=1"),
                            {name});
    if (!q.next())
        return std::nullopt;
    LoginResult result{q.value(0).toString().trimmed(), q.value(1).toString()};
    q.finish();
    if (!PasswordHash::verify(result.passwordHash, password))
        return std::nullopt;
    if (!result.passwordHash.isEmpty() && !PasswordHash::isHash(result.passwordHash)) {
        // A row written by hand still holds the password itself: keep only its hash from now on,
        // so that neither the table nor the session holds the password.
        const QString hashed = PasswordHash::hash(password);
        m_dm.exec(QStringLiteral("UPDATE ZlUserInfo SET UserPassWord=? WHERE UserName=?"),
                  {hashed, name});
        result.passwordHash = hashed;
    }
    return result;
}

std::optional<QString> OperatorCredentialService::hintQuestion(const QString &name)
{
    QSqlQuery q =
        m_dm.exec(QStringLiteral("SELECT UserWenTi FROM ZlUserInfo WHERE UserName=?"), {name});
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString();
}

bool OperatorCredentialService::hintMatches(const QString &name, const QString &question,
                                            const QString &answer)
{
    QSqlQuery q = m_dm.exec(
        QStringLiteral("SELECT UserDaan FROM ZlUserInfo WHERE UserName=? AND UserWenTi=?"),
        {name, question});
    return q.next() && PasswordHash::verify(q.value(0).toString(), answer);
}

QString OperatorCredentialService::setPassword(const QString &name, const QString &newPassword)
{
    const QString hashed = PasswordHash::hash(newPassword);
    const QSqlQuery q = m_dm.exec(
        QStringLiteral("UPDATE ZlUserInfo SET UserPassWord=? WHERE UserName=?"), {hashed, name});
    // Renamed or deleted meanwhile on another workstation: the password did not change.
    if (q.numRowsAffected() != 1)
        throw AppError(OperatorGone);
    return hashed;
}

bool OperatorCredentialService::changeHint(const QString &name, const QString &password,
                                           const QString &oldQuestion, const QString &oldAnswer,
                                           const QString &newQuestion, const QString &newAnswer)
{
    QSqlQuery q = m_dm.exec(QStringLiteral("SELECT UserPassWord, UserDaan FROM ZlUserInfo "
                                           "WHERE USERNAME=? AND UserWenTi=?"),
                            {name, oldQuestion});
    if (!q.next())
        return false;
    const QString storedPassword = q.value(0).toString();
    const QString storedAnswer = q.value(1).toString();
    q.finish();
    // Both checks run, so that the time taken does not tell which one failed.
    const bool passwordOk = PasswordHash::verify(storedPassword, password);
    const bool answerOk = PasswordHash::verify(storedAnswer, oldAnswer);
    if (!passwordOk || !answerOk)
        return false;
    const QSqlQuery changed =
        m_dm.exec(QStringLiteral("UPDATE ZlUserInfo SET UserWenTi=?, UserDaan=? WHERE USERNAME=?"),
                  {newQuestion, answerValue(newAnswer), name});
    if (changed.numRowsAffected() != 1)
        throw AppError(OperatorGone);
    return true;
}

QString OperatorCredentialService::answerValue(const QString &answer)
{
    // An empty text rather than a null one: the column then reads as "no answer", not unknown.
    return answer.isEmpty() ? QStringLiteral("") : PasswordHash::hash(answer);
}
