/*
 * Reads an .xls file with libfreexl and writes its sheet names, sizes and rows as frames, gathered
 * in m_out and passed to the sink. open() comes first: it sets the handle and the sheet count that
 * select() relies on for dimensions() and rows(). Where the workbook has shared strings, m_shared
 * holds them and libfreexl is given a copy with numbers in their place, which rows() turns back
 * into text. An error is written as a failure frame with a code and a reason.
 */
#include "XlsReadDump.h"

#include "CompoundFileImage.h"
#include "XlsReadProtocol.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <freexl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

void putU8(std::string &out, std::uint8_t value)
{
    out.push_back(char(value));
}

// Low byte first, as Cursor::number() in XlsFrameReader reads it: 0x1234 is written as 34 12
// (hex).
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

// Writes a four-byte length and then the bytes, without a terminator. A null pointer gives length
// 0, the same as an empty text.
void putText(std::string &out, const char *text)
{
    const std::size_t length = text ? std::strlen(text) : 0;
    // A cell holds at most 32,767 characters; anything longer is not from a sound workbook.
    const std::uint32_t kept = length > 1024 * 1024 ? 1024 * 1024 : std::uint32_t(length);
    putU32(out, kept);
    if (kept)
        out.append(text, kept);
}

// Small frames are collected up to this size, so that the sink is not called for every row.
constexpr std::size_t FlushSize = 64 * 1024;

// Appends to *bytes. On a read error it returns false, and *bytes may then hold the first part of
// the file.
bool readFile(const char *path, std::string *bytes)
{
    FILE *file = std::fopen(path, "rb");
    if (!file)
        return false;
    char block[64 * 1024];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0)
        bytes->append(block, got);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

// A file without a name holding `bytes`, for libfreexl to open by the path
// "/proc/self/fd/<descriptor>"; -1 when none can be made.
int anonymousFile(const std::string &bytes)
{
    int fd = memfd_create("qcsale-xlsread", MFD_CLOEXEC);
    if (fd < 0) {
        FILE *file = std::tmpfile(); // already unlinked
        if (!file)
            return -1;
        // fclose() closes the stream's own descriptor; the duplicate keeps the unlinked file
        // alive.
        fd = dup(fileno(file));
        std::fclose(file);
        if (fd < 0)
            return -1;
    }
    const char *data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        // write() may take only part of the data, so the loop goes on from where it stopped; an
        // interrupted call is simply repeated.
        const ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            ::close(fd);
            return -1;
        }
        data += written;
        left -= std::size_t(written);
    }
    return fd;
}

} // namespace

XlsReadDump::XlsReadDump(Sink sink) : m_sink(std::move(sink)) {}

XlsReadDump::~XlsReadDump()
{
    if (m_handle)
        freexl_close(m_handle);
}

// Reads the shared strings of the workbook and opens a copy of it whose strings are their
// numbers; a workbook without shared strings is opened as it is.
bool XlsReadDump::openWithSharedStrings(const char *path)
{
    // True with m_handle still null tells open() to open the path itself; false means that a
    // failure frame is already written. The copy is declared outside the block so that the file
    // and its stream are freed before libfreexl runs.
    std::string copy;
    {
        std::string file;
        std::string stream;
        if (!readFile(path, &file))
            return true; // libfreexl says why it cannot open it
        if (!CompoundFileImage::readStream(file, u"Workbook", &stream)) {
            // An Excel 5/95 workbook ("Book") has no shared strings: libfreexl reads it. Any
            // other file is not a workbook, or a damaged one: it never reaches libfreexl.
            if (CompoundFileImage::readStream(file, u"Book", &stream))
                return true;
            // FREEXL_OK as the code: no libfreexl call failed, and the reason alone carries the
            // message.
            failure(FREEXL_OK, XlsReadProtocol::NotWorkbook);
            return false;
        }
        // Assigning an empty string gives the memory back, whereas clear() would keep the capacity
        // while the strings are read.
        file = std::string();
        switch (m_shared.read(stream)) {
        case XlsSharedStrings::Result::NoTable:
            return true;
        case XlsSharedStrings::Result::Encrypted:
            failure(FREEXL_OK, XlsReadProtocol::Password);
            return false;
        case XlsSharedStrings::Result::Damaged:
            failure(FREEXL_OK, XlsReadProtocol::BadStrings);
            return false;
        case XlsSharedStrings::Result::Read:
            break;
        }
        copy = CompoundFileImage::build(u"Workbook", m_shared.indexedStream(stream));
    }
    const int fd = anonymousFile(copy);
    copy = std::string();
    if (fd < 0) {
        failure(errno, XlsReadProtocol::Unreadable);
        return false;
    }
    // Opening this path starts at offset 0, although writing has left our descriptor at the end of
    // the file.
    const std::string copyPath = "/proc/self/fd/" + std::to_string(fd);
    // libfreexl opens the copy by its own descriptor; ours is not needed after that.
    const int opened = freexl_open(copyPath.c_str(), &m_handle);
    ::close(fd);
    // From here on rows() takes a shared text from libfreexl as a number to look up in m_shared.
    m_ownStrings = true;
    return checkOpened(opened);
}

bool XlsReadDump::checkOpened(int opened)
{
    if (opened == FREEXL_OK)
        return true;
    // A failed open may still have set the handle. It is closed here and set to null so that the
    // destructor does not close it again.
    if (m_handle)
        freexl_close(m_handle);
    m_handle = nullptr;
    failure(opened, XlsReadProtocol::Unreadable);
    return false;
}

bool XlsReadDump::open(const char *path)
{
    if (!openWithSharedStrings(path))
        return false;
    // A handle that is already set belongs to the copy, which was checked when it was opened; only
    // without one is the original path opened.
    if (!checkOpened(m_handle ? FREEXL_OK : freexl_open(path, &m_handle)))
        return false;
    unsigned int info = 0;
    if (freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
        info == FREEXL_BIFF_OBFUSCATED) {
        failure(FREEXL_OK, XlsReadProtocol::Password);
        return false;
    }
    unsigned int count = 0;
    if (freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
        count = 0;
    // The sheet index is passed to libfreexl as an unsigned short, and readSheets() refuses a
    // count above 0xFFFF.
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
        // A name that cannot be read is sent as an empty text, so the number of names still
        // matches the count; readSheets() then puts "Sheet1" and so on in its place.
        if (freexl_get_worksheet_name(m_handle, (unsigned short)i, &name) != FREEXL_OK)
            name = nullptr;
        putText(payload, name);
    }
    m_sheetCount = count;
    frame(XlsReadProtocol::Sheets, payload);
    // The frame is usually far below FlushSize and would otherwise stay in m_out while the other
    // side waits for it.
    flush();
    return true;
}

// Makes the sheet active in libfreexl, which the cell reads in rows() depend on, and writes its
// Dimensions frame. *rows and *columns are set only when it returns true; on false a failure frame
// has taken the place of the dimensions.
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
    // The result is not needed: either way the answer is one frame.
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
        // A row starts with its index, because blank rows are left out and the reader could not
        // count them. Every column is written, empty ones too, since readRow() expects exactly as
        // many cells as the sheet has columns.
        payload.clear();
        putU32(payload, r);
        putU16(payload, columns);
        bool any = false;
        for (std::uint16_t c = 0; c < columns; ++c) {
            FreeXL_CellValue value;
            if (freexl_get_cell_value(m_handle, r, c, &value) != FREEXL_OK) {
                putU8(payload, XlsReadProtocol::Empty);
                // Goes on with the next column and leaves `any` as it is, so a row of nothing but
                // such cells is not sent.
                continue;
            }
            switch (value.type) {
            case FREEXL_CELL_INT:
                putU8(payload, XlsReadProtocol::Integer);
                putU32(payload, std::uint32_t(value.value.int_value));
                break;
            case FREEXL_CELL_DOUBLE: {
                std::uint64_t bits = 0;
                // The bits are copied unchanged, so the reader gets exactly the same double.
                std::memcpy(&bits, &value.value.double_value, sizeof bits);
                putU8(payload, XlsReadProtocol::Double);
                putU64(payload, bits);
                break;
            }
            case FREEXL_CELL_SST_TEXT:
                if (m_ownStrings) {
                    const std::string *text = m_shared.text(value.value.text_value);
                    putU8(payload, XlsReadProtocol::Text);
                    // When m_shared has no text for it, what libfreexl returned is written as it
                    // stands.
                    putText(payload, text ? text->c_str() : value.value.text_value);
                    break;
                }
                [[fallthrough]];
            case FREEXL_CELL_TEXT:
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
    // Written even when no row was sent: readRow() returns false only on this frame.
    frame(XlsReadProtocol::End, std::string());
    flush();
}

// Flushes at once, so the failure and all frames before it reach the sink without a further call.
void XlsReadDump::failure(int code, std::uint8_t reason)
{
    std::string payload;
    putU32(payload, std::uint32_t(code));
    putU8(payload, reason);
    frame(XlsReadProtocol::Failure, payload);
    flush();
}

// One tag byte, four length bytes, then the payload, as XlsFrameReader::next() takes them apart. A
// failure has a payload of 4 + 1 bytes and so takes 10 in all.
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
    // The sink is never called with an empty string, so an extra flush() does no harm.
    if (m_out.empty())
        return;
    m_sink(m_out);
    m_out.clear();
}
