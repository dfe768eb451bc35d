#pragma once

#include <QString>

// Asks the directory service of a database server host for the server's data folder: connect,
// send "dir" + CR LF, read one UTF-8 line, disconnect. Connecting and reading have time-outs, so
// an unreachable host gives a clear error instead of a start-up that hangs.
class DirectoryClient
{
public:
    static constexpr quint16 DefaultPort = 9290;

    // Returns the data folder (ending in a path separator). Throws AppError with the network
    // layer's own message on failure.
    static QString fetchDataDir(const QString &host, quint16 port = DefaultPort,
                                int connectTimeoutMs = 5000, int readTimeoutMs = 10000);
};
