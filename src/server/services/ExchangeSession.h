#pragma once

#include <QByteArray>
#include <QString>

class QTcpSocket;
class ServerAccountSets;

// One client of the exchange on port 9290, served to the end on the calling thread with a
// blocking socket. The client sends one request line (UTF-8, CR LF):
//   "dir"        → one line: the data folder, ending in "/".
//   "bak" + name → a backup of the account set into the server's backup folder; one line: the
//                  server's report, which the workstation shows as it stands.
//   "DBK" + name → one line: the size of the packed backup (".fbz"); then, for every line
//                  holding an offset, the next block of at most 32,768 bytes from that offset,
//                  until the line "END".
// Anything else, an account set that does not exist or a name that leaves the data folder is
// answered by one line with the reason. Lines longer than the configured bound and clients that
// stay silent past the idle time-out are dropped.
class ExchangeSession
{
public:
    static constexpr int BlockSize = 32768;

    ExchangeSession(QTcpSocket &socket, const ServerAccountSets &sets);
    void run();

private:
    // One line without its line end; false when the client went away, sent too long a line or
    // stayed silent past the idle time-out.
    bool readLine(QByteArray &line);
    void writeLine(const QString &text);
    bool writeAll(const QByteArray &data);
    void serveDownload(const QString &name);

    QTcpSocket &m_socket;
    const ServerAccountSets &m_sets;
    QByteArray m_buffer;
};
