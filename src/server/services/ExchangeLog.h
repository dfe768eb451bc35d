#pragma once

#include <QFile>
#include <QHostAddress>
#include <QMutex>
#include <QString>
#include <functional>

// One line for every request of the exchange: when, the peer's address, the verb, the account set,
// the user that proved itself (or tried to) and what became of it. Never a password, a secret, a
// challenge or an answer. Texts that come from the peer are cut short and have their control
// characters escaped, so a request cannot forge lines of the log. Safe from several threads.
class ExchangeLog
{
public:
    // Lines go to the file when a path is given (appended, readable by its owner only), else to
    // standard error, which the system journal keeps for the service.
    explicit ExchangeLog(const QString &path = QString());

    void record(const QHostAddress &peer, const QString &verb, const QString &accountSet,
                const QString &user, const QString &result);

    // A line of the service's own (start-up), not about a request.
    void note(const QString &text);

    // Tests read the lines here instead.
    void setSink(std::function<void(const QString &line)> sink);

    // What a peer's text looks like in the log.
    static QString printable(const QString &text, int maxLength = 80);

private:
    void write(const QString &line);

    QMutex m_mutex;
    QFile m_file;
    std::function<void(const QString &)> m_sink;
};
