#pragma once

#include <QList>
#include <QString>
#include <optional>

class Tdm;

// Operators (ZlUserInfo) and their copies of the permission catalogue (ZlUserModule). Passwords
// and hint answers are stored as salted hashes and never read back. Throws AppError carrying the
// database's message.
class OperatorService
{
public:
    // The statement of the operator list.
    static QString listSql() { return QStringLiteral("SELECT * FROM ZLUSERINFO"); }
    // What every operator may do for himself from the start: change his own password and hint
    // question, lock the screen, leave the program, read about it and its manual. The
    // administrator may still take them away.
    static const QStringList &selfServiceCommands();

    struct Operator
    {
        QString code;
        QString name;
        QString password; // as typed; stored as its hash
        int useState = 1; // 1 "使用", 0 "停用"
        QString question;
        QString answer; // as typed; stored as its hash
        QString note;
    };

    // One node of the permission tree.
    struct Permission
    {
        int mainKey = 0;
        int upKey = 0;
        QString chName;
        bool canPop = false;
    };

    explicit OperatorService(Tdm &dm);

    // The operator's permission rows, parents before their children.
    QList<Permission> permissions(const QString &userCode);
    // Stores every switch of the operator in one transaction, on behalf of the logged-in
    // operator. The administrator may set any switch of anyone but himself; another operator
    // only his own, and may switch on only what he already holds, never the operator window, the
    // SQL console or data initialisation: anything else is refused whole (AppError), nothing is
    // stored.
    void savePermissions(const QString &userCode, const QList<Permission> &switches);

    // The row and every permission row of the operator, in one transaction.
    void deleteOperator(const QString &userCode);

    bool exists(const QString &userCode);
    // The stored values shown for a change: code, name, state and note. Password and hint stay
    // in the table.
    std::optional<Operator> load(const QString &userCode);

    // The new operator and one permission row per catalogue row, all switched off, in one
    // transaction.
    void addOperator(const Operator &op);
    // Stores name, state and note; an empty password, question or answer keeps the stored one.
    void updateOperator(const Operator &op);

private:
    Tdm &m_dm;
};
