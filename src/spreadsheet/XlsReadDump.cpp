#include "XlsReadDump.h"

#include "XlsReadProtocol.h"

#include <cstring>
#include <freexl.h>

namespace {

void putU8(std::string &out, std::uint8_t value)
{
    out.push_back(char(value));
}

void putU16(std::string &out, std::uint16_t value)
{
    out.push_back(char(value & 0xFF));
    out.push_back(char(value >> 8));
}

void putU32(std::string &out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(char((value >> shift) & 0xFF));
}

void putU64(std::string &out, std::uint64_t value)
{
    for (int shift = 0; shift < 64; shift += 8)
        out.push_back(char((value >> shift) & 0xFF));
}

void putText(std::string &out, const char *text)
{
    const std::size_t length = text ? std::strlen(text) : 0;
    // A cell holds at most 32,767 characters; anything longer is not from a sound workbook.
    const std::uint32_t kept = length > 1024 * 1024 ? 1024 * 1024 : std::uint32_t(length);
    putU32(out, kept);
    if (kept)
        out.append(text, kept);
}

constexpr std::size_t FlushSize = 64 * 1024;

} // namespace

XlsReadDump::XlsReadDump(Sink sink) : m_sink(std::move(sink)) {}

XlsReadDump::~XlsReadDump()
{
    if (m_handle)
        freexl_close(m_handle);
}

bool XlsReadDump::open(const char *path)
{
    const int opened = freexl_open(path, &m_handle);
    if (opened != FREEXL_OK) {
        if (m_handle)
            freexl_close(m_handle);
        m_handle = nullptr;
        failure(opened, XlsReadProtocol::Unreadable);
        return false;
    }
    unsigned int info = 0;
    if (freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
        info == FREEXL_BIFF_OBFUSCATED) {
        failure(FREEXL_OK, XlsReadProtocol::Password);
        return false;
    }
    unsigned int count = 0;
    if (freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
        count = 0;
    if (count > 0xFFFF)
        count = 0xFFFF;
    if (count == 0) {
        failure(FREEXL_OK, XlsReadProtocol::NoSheets);
        return false;
    }
    std::string payload;
    putU32(payload, count);
    for (unsigned int i = 0; i < count; ++i) {
        const char *name = nullptr;
        if (freexl_get_worksheet_name(m_handle, (unsigned short)i, &name) != FREEXL_OK)
            name = nullptr;
        putText(payload, name);
    }
    m_sheetCount = count;
    frame(XlsReadProtocol::Sheets, payload);
    flush();
    return true;
}

bool XlsReadDump::select(unsigned sheet, std::uint32_t *rows, std::uint16_t *columns)
{
    if (sheet >= m_sheetCount) {
        failure(FREEXL_OK, XlsReadProtocol::BadSheet);
        return false;
    }
    unsigned int r = 0;
    unsigned short c = 0;
    int result = freexl_select_active_worksheet(m_handle, (unsigned short)sheet);
    if (result == FREEXL_OK)
        result = freexl_worksheet_dimensions(m_handle, &r, &c);
    if (result != FREEXL_OK) {
        failure(result, XlsReadProtocol::Unreadable);
        return false;
    }
    *rows = r;
    *columns = c;
    std::string payload;
    putU32(payload, r);
    putU16(payload, c);
    frame(XlsReadProtocol::Dimensions, payload);
    return true;
}

void XlsReadDump::dimensions(unsigned sheet)
{
    std::uint32_t rows = 0;
    std::uint16_t columns = 0;
    select(sheet, &rows, &columns);
    flush();
}

void XlsReadDump::rows(unsigned sheet)
{
    std::uint32_t rows = 0;
    std::uint16_t columns = 0;
    if (!select(sheet, &rows, &columns)) {
        flush();
        return;
    }
    std::string payload;
    for (std::uint32_t r = 0; r < rows; ++r) {
        payload.clear();
        putU32(payload, r);
        putU16(payload, columns);
        bool any = false;
        for (std::uint16_t c = 0; c < columns; ++c) {
            FreeXL_CellValue value;
            if (freexl_get_cell_value(m_handle, r, c, &value) != FREEXL_OK) {
                putU8(payload, XlsReadProtocol::Empty);
                continue;
            }
            switch (value.type) {
            case FREEXL_CELL_INT:
                putU8(payload, XlsReadProtocol::Integer);
                putU32(payload, std::uint32_t(value.value.int_value));
                break;
            case FREEXL_CELL_DOUBLE: {
                std::uint64_t bits = 0;
                std::memcpy(&bits, &value.value.double_value, sizeof bits);
                putU8(payload, XlsReadProtocol::Double);
                putU64(payload, bits);
                break;
            }
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                putU8(payload, XlsReadProtocol::Text);
                putText(payload, value.value.text_value);
                break;
            case FREEXL_CELL_DATE:
                putU8(payload, XlsReadProtocol::Date);
                putText(payload, value.value.text_value);
                break;
            case FREEXL_CELL_DATETIME:
                putU8(payload, XlsReadProtocol::DateTime);
                putText(payload, value.value.text_value);
                break;
            case FREEXL_CELL_TIME:
                putU8(payload, XlsReadProtocol::Time);
                putText(payload, value.value.text_value);
                break;
            default:
                putU8(payload, XlsReadProtocol::Empty);
                continue;
            }
            any = true;
        }
        if (any)
            frame(XlsReadProtocol::Row, payload);
    }
    frame(XlsReadProtocol::End, std::string());
    flush();
}

void XlsReadDump::failure(int code, std::uint8_t reason)
{
    std::string payload;
    putU32(payload, std::uint32_t(code));
    putU8(payload, reason);
    frame(XlsReadProtocol::Failure, payload);
    flush();
}

void XlsReadDump::frame(char tag, const std::string &payload)
{
    m_out.push_back(tag);
    putU32(m_out, std::uint32_t(payload.size()));
    m_out += payload;
    if (m_out.size() >= FlushSize)
        flush();
}

void XlsReadDump::flush()
{
    if (m_out.empty())
        return;
    m_sink(m_out);
    m_out.clear();
}
