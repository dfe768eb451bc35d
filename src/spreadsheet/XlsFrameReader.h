#pragma once

#include "WorkbookReader.h"

#include <QByteArray>
#include <QStringList>
#include <functional>

// Decodes what qcsale-xlsread writes (XlsReadProtocol.h) into sheet names and rows. Nothing
// the other process writes is trusted: every length, count and row number is checked against
// the bytes at hand and the sheet's dimensions, and anything out of place is an AppError saying
// that the workbook cannot be read.
class XlsFrameReader
{
public:
    // Appends at least one more byte of the stream to `buffer`, or throws AppError when the
    // stream has ended or stalled.
    using Fill = std::function<void(QByteArray &buffer)>;

    explicit XlsFrameReader(Fill fill) : m_fill(std::move(fill)) {}

    // The first answer of the program: its sheet names (blank names become "Sheet1", ...).
    // Throws the matching AppError when the program could not open the workbook.
    QStringList readSheets();
    // The answer to "D n", and the first part of the answer to "R n".
    void readDimensions(quint32 *rows, quint16 *columns);
    // The next row of the answer to "R n" into *row; false at its end.
    bool readRow(SheetRow *row);
    // Forgets buffered bytes (the program was started anew).
    void reset();

    // The message of a workbook the reader cannot read; `detail` says why.
    static const QString &unreadableMessage();

private:
    struct Frame
    {
        char tag = 0;
        QByteArray payload;
    };
    Frame next();
    [[noreturn]] static void malformed(const char *what);
    [[noreturn]] static void failed(const QByteArray &payload);

    Fill m_fill;
    QByteArray m_buffer;
    qsizetype m_position = 0;
    quint32 m_rows = 0;
    quint16 m_columns = 0;
    qint64 m_lastRow = -1;
    bool m_inRows = false;
};
