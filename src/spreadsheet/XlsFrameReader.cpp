/*
 * Rebuilds frames from a byte stream and decodes their payloads into sheet names, dimensions and
 * rows. next() pulls bytes through the fill callback until one frame is complete, and the read
 * methods check its tag and parse the payload with a Cursor. The calls have an order: readSheets()
 * takes the first answer, then readDimensions() sets the limits that readRow() checks against
 * until the end frame. Failure frames become an AppError suited to their reason, and misplaced
 * data goes to malformed().
 */
#include "XlsFrameReader.h"

#include "AppError.h"
#include "XlsReadProtocol.h"

#include <QDate>
#include <QDateTime>
#include <cstring>

namespace {

// Reads the fields of one payload; every read checks that the bytes are there.
class Cursor
{
public:
    // Keeps only a pointer, so the byte array must outlive the cursor and stay unchanged.
    explicit Cursor(const QByteArray &bytes) : m_data(bytes.constData()), m_size(bytes.size()) {}

    bool atEnd() const { return m_position == m_size; }
    qsizetype left() const { return m_size - m_position; }

    quint64 number(int bytes)
    {
        need(bytes);
        quint64 value = 0;
        // Shifting the bytes together gives the same value on any host byte order. The quint8 cast
        // keeps a byte such as 0xFF from being sign-extended over the higher bits.
        for (int i = 0; i < bytes; ++i)
            value |= quint64(quint8(m_data[m_position + i])) << (8 * i);
        m_position += bytes;
        return value;
    }
    quint8 u8() { return quint8(number(1)); }
    quint16 u16() { return quint16(number(2)); }
    quint32 u32() { return quint32(number(4)); }

    QString text()
    {
        const quint32 length = u32();
        need(qint64(length));
        const QString value = QString::fromUtf8(m_data + m_position, qsizetype(length));
        m_position += qsizetype(length);
        return value;
    }

private:
    void need(qint64 bytes) const
    {
        // Compares with what is left instead of adding to the position, so a huge length cannot
        // overflow the test.
        if (bytes > qint64(m_size - m_position))
            throw AppError(XlsFrameReader::unreadableMessage(),
                           QStringLiteral("（读取程序的输出不完整）"));
    }

    const char *m_data;
    qsizetype m_size;
    qsizetype m_position = 0;
};

} // namespace

const QString &XlsFrameReader::unreadableMessage()
{
    static const QString message =
        QStringLiteral("无法读取该Excel文件，文件可能已损坏，或者设有密码保护。");
    return message;
}

void XlsFrameReader::malformed(const char *what)
{
    throw AppError(unreadableMessage(),
                   QStringLiteral("（读取程序的输出有误：%1）").arg(QString::fromUtf8(what)));
}

void XlsFrameReader::failed(const QByteArray &payload)
{
    Cursor in(payload);
    const qint32 code = qint32(in.u32());
    const quint8 reason = in.u8();
    // The payload is exactly five bytes, a 32-bit code and the reason.
    if (!in.atEnd())
        malformed("失败帧");
    switch (reason) {
    case XlsReadProtocol::Password:
        throw AppError(QStringLiteral("该Excel文件设有密码保护，请先取消密码再导入。"));
    case XlsReadProtocol::NoSheets:
        throw AppError(QStringLiteral("该Excel文件中没有工作表。"));
    case XlsReadProtocol::BadSheet:
        throw AppError(QStringLiteral("工作表不存在。"));
    case XlsReadProtocol::Unreadable:
        throw AppError(unreadableMessage(), QStringLiteral("（FreeXL %1）").arg(code));
    case XlsReadProtocol::NotWorkbook:
        throw AppError(unreadableMessage(),
                       QStringLiteral("（不是Excel 97-2003工作簿，或者文件结构已损坏）"));
    case XlsReadProtocol::BadStrings:
        throw AppError(unreadableMessage(), QStringLiteral("（文件中的共享字符串表已损坏）"));
    default:
        malformed("失败原因");
    }
}

void XlsFrameReader::reset()
{
    // The dimensions and last row number may stay, because readDimensions() overwrites them before
    // readRow() accepts a call again.
    m_buffer.clear();
    m_position = 0;
    m_inRows = false;
}

XlsFrameReader::Frame XlsFrameReader::next()
{
    // Ends because m_fill adds at least one byte or throws.
    while (m_buffer.size() - m_position < XlsReadProtocol::HeaderSize)
        m_fill(m_buffer);
    const char *header = m_buffer.constData() + m_position;
    Frame frame;
    frame.tag = header[0];
    quint32 length = 0;
    for (int i = 0; i < 4; ++i)
        length |= quint32(quint8(header[1 + i])) << (8 * i);
    // The tag and length are judged from the header alone, before waiting for a payload that may
    // never come. The header pointer is not used after this point, as m_fill may reallocate the
    // buffer.
    switch (frame.tag) {
    case XlsReadProtocol::Sheets:
    case XlsReadProtocol::Failure:
    case XlsReadProtocol::Dimensions:
    case XlsReadProtocol::Row:
    case XlsReadProtocol::End:
        break;
    default:
        malformed("未知的帧");
    }
    if (length > XlsReadProtocol::MaxPayload)
        malformed("帧过长");
    const qsizetype end = m_position + XlsReadProtocol::HeaderSize + qsizetype(length);
    while (m_buffer.size() < end)
        m_fill(m_buffer);
    // A copy, so the frame stays valid when the buffer is trimmed or refilled.
    frame.payload = m_buffer.mid(m_position + XlsReadProtocol::HeaderSize, qsizetype(length));
    m_position = end;
    // Consumed bytes are dropped once they make up most of the buffer.
    if (m_position > 256 * 1024 && m_position * 2 > m_buffer.size()) {
        m_buffer.remove(0, m_position);
        m_position = 0;
    }
    return frame;
}

QStringList XlsFrameReader::readSheets()
{
    const Frame frame = next();
    if (frame.tag == XlsReadProtocol::Failure)
        failed(frame.payload);
    if (frame.tag != XlsReadProtocol::Sheets)
        malformed("缺少工作表列表");
    Cursor in(frame.payload);
    const quint32 count = in.u32();
    // Every name takes at least its four length bytes.
    if (count == 0 || count > 0xFFFF || qint64(count) * 4 > in.left())
        malformed("工作表个数");
    QStringList names;
    names.reserve(qsizetype(count));
    for (quint32 i = 0; i < count; ++i) {
        const QString name = in.text();
        // The number is the sheet's position, so a blank second name becomes "Sheet2" whatever the
        // others are called.
        names << (name.isEmpty() ? QStringLiteral("Sheet%1").arg(i + 1) : name);
    }
    if (!in.atEnd())
        malformed("工作表列表");
    return names;
}

void XlsFrameReader::readDimensions(quint32 *rows, quint16 *columns)
{
    const Frame frame = next();
    if (frame.tag == XlsReadProtocol::Failure)
        failed(frame.payload);
    if (frame.tag != XlsReadProtocol::Dimensions)
        malformed("缺少工作表大小");
    Cursor in(frame.payload);
    m_rows = in.u32();
    m_columns = in.u16();
    if (!in.atEnd())
        malformed("工作表大小");
    // Starting at -1 lets row index 0 pass the ascending check in readRow().
    m_lastRow = -1;
    m_inRows = true;
    *rows = m_rows;
    *columns = m_columns;
}

bool XlsFrameReader::readRow(SheetRow *row)
{
    if (!m_inRows)
        malformed("行不在工作表中");
    const Frame frame = next();
    if (frame.tag == XlsReadProtocol::End) {
        if (!frame.payload.isEmpty())
            malformed("结束帧");
        m_inRows = false;
        return false;
    }
    if (frame.tag == XlsReadProtocol::Failure) {
        // Cleared before failed() throws, so a further readRow() is refused at once instead of
        // waiting for a frame.
        m_inRows = false;
        failed(frame.payload);
    }
    if (frame.tag != XlsReadProtocol::Row)
        malformed("缺少行");
    Cursor in(frame.payload);
    const quint32 index = in.u32();
    // Indexes must rise but may skip blank rows: after 4, a 7 is accepted and another 4 is
    // refused.
    if (index >= m_rows || qint64(index) <= m_lastRow)
        malformed("行号");
    const quint16 count = in.u16();
    // Each cell takes at least its type byte.
    if (count != m_columns || count > in.left())
        malformed("列数");
    m_lastRow = index;
    // Index 0 becomes row 1. The cap leaves room for the added 1, so the result never exceeds the
    // largest int.
    row->number = int(qMin<quint32>(index, 0x7FFFFFFE)) + 1;
    // The caller may pass the same row again, so the previous contents go first.
    row->cells.clear();
    row->cells.reserve(count);
    row->formulaColumns.clear();
    for (quint16 c = 0; c < count; ++c) {
        QVariant cell;
        switch (in.u8()) {
        case XlsReadProtocol::Empty:
            // The null variant is still appended below, which keeps later cells at their own
            // column index.
            break;
        case XlsReadProtocol::Integer:
            cell = QVariant::fromValue(SheetNumber{QString::number(qint32(in.u32()))});
            break;
        case XlsReadProtocol::Double: {
            const quint64 bits = in.number(8);
            double value = 0;
            // Copies the bit pattern unchanged into the double; a cast would convert the integer's
            // value instead.
            std::memcpy(&value, &bits, sizeof value);
            const QString text = SheetNumber::fromBinary(value);
            // fromBinary() returns nothing for infinities and NaN, so such a cell becomes ordinary
            // text rather than a number without digits.
            cell = text.isEmpty() ? QVariant(QString::number(value))
                                  : QVariant::fromValue(SheetNumber{text});
            break;
        }
        case XlsReadProtocol::Text:
        // A time of day without a date stays the text that was sent.
        case XlsReadProtocol::Time:
            cell = in.text();
            break;
        case XlsReadProtocol::Date:
            cell = QDate::fromString(in.text(), Qt::ISODate);
            break;
        case XlsReadProtocol::DateTime:
            cell = QDateTime::fromString(in.text(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            break;
        default:
            malformed("单元格类型");
        }
        row->cells.append(cell);
    }
    // Bytes after the last cell mean that the count and the contents disagree, so the row is
    // refused.
    if (!in.atEnd())
        malformed("行的长度");
    return true;
}
