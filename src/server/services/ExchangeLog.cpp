/*
 * Formats the log lines of the exchange and writes each to one of three places: the sink if one is
 * set, else the open file, else standard error. A single mutex covers the choice and the writing,
 * so lines from several threads do not mix.
 */
#include "ExchangeLog.h"

#include <QDateTime>

#include <cstdio>

ExchangeLog::ExchangeLog(const QString &path)
{
    if (path.isEmpty())
        return;
    m_file.setFileName(path);
    // If opening fails, m_file stays closed and write() falls through to standard error.
    if (m_file.open(QIODevice::Append | QIODevice::Text))
        m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    else
        std::fprintf(stderr, "%s\n",
                     qUtf8Printable(QStringLiteral("不能写入请求日志 %1：%2，改写到标准错误输出。")
                                        .arg(path, m_file.errorString())));
}

void ExchangeLog::setSink(std::function<void(const QString &)> sink)
{
    QMutexLocker lock(&m_mutex);
    m_sink = std::move(sink);
}

QString ExchangeLog::printable(const QString &text, int maxLength)
{
    QString out;
    // The limit applies before escaping, so the result can be longer: a line feed takes four
    // characters, \x0a.
    for (const QChar c : text.left(maxLength)) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    // A text of 200 characters with a limit of 80 ends in …(200).
    if (text.size() > maxLength)
        out += QStringLiteral("…(%1)").arg(text.size());
    return out;
}

void ExchangeLog::record(const QHostAddress &peer, const QString &verb, const QString &accountSet,
                         const QString &user, const QString &result)
{
    QString address = peer.toString();
    // An IPv4 peer on a dual-stack socket shows as itself.
    bool v4 = false;
    const quint32 ip4 = peer.toIPv4Address(&v4);
    if (v4)
        address = QHostAddress(ip4).toString();
    // One arg() call fills every place at once; in a chain, a %6 inside the peer's verb would be
    // taken for a placeholder. The result goes in unescaped, so it must be the program's own text.
    const QString line =
        QStringLiteral("%1 exchange peer=%2 verb=%3 set=[%4] user=[%5] result=%6")
            .arg(QDateTime::currentDateTime().toString(Qt::ISODateWithMs), address,
                 printable(verb, 16), printable(accountSet), printable(user, 64), result);
    write(line);
}

void ExchangeLog::note(const QString &text)
{
    write(QStringLiteral("%1 exchange %2")
              .arg(QDateTime::currentDateTime().toString(Qt::ISODateWithMs), text));
}

void ExchangeLog::write(const QString &line)
{
    // The sink runs with this lock held, so it must not log or call setSink() itself, or it
    // deadlocks.
    QMutexLocker lock(&m_mutex);
    if (m_sink) {
        m_sink(line);
    } else if (m_file.isOpen()) {
        m_file.write(line.toUtf8() + '\n');
        m_file.flush();
    } else {
        std::fprintf(stderr, "%s\n", qUtf8Printable(line));
        std::fflush(stderr);
    }
}
