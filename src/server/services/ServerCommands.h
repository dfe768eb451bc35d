#pragma once

#include "ServerAccountSets.h"

#include <QStringList>
#include <QTextStream>
#include <functional>

// The command line of the server companion: the account-set management of the server (list,
// create, delete, backup, restore, password) and "serve", the exchange on port 9290. Every
// command reports in one clear Chinese line; passwords are asked for and never printed.
class ServerCommands
{
public:
    // Asks the operator for a line; `secret` answers are not echoed. Returns a null text when
    // there is no more input.
    using Ask = std::function<QString(const QString &prompt, bool secret)>;

    ServerCommands(QTextStream &out, QTextStream &err, Ask ask);

    // Runs the command given by the arguments (without the program name). "serve" returns only
    // when the event loop ends. Returns the exit code: 0 done, 1 failed, 2 wrong usage.
    int run(const QStringList &arguments);

    static QString usage();
    static QString defaultConfigPath() { return QStringLiteral("/etc/qcsale/qcsale-server.ini"); }

private:
    int serve(const QString &configPath);
    void printCustomer(const ServerAccountSets::Customer &c);
    QString askPassword(const QString &prompt, bool twice, bool *mismatch);

    QTextStream &m_out;
    QTextStream &m_err;
    Ask m_ask;
};
