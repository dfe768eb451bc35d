#pragma once

#include "XlsSharedStrings.h"

#include <cstdint>
#include <functional>
#include <string>

// The work of qcsale-xlsread: opens an .xls workbook with libfreexl and writes what it finds as
// the frames of XlsReadProtocol.h. The shared strings are read here (XlsSharedStrings), whole;
// libfreexl reads everything else. Plain C++ without Qt, so that the program stays small and
// starts fast; the frames go to `sink` in blocks of some 64 KB and at the end of every answer.
class XlsReadDump
{
public:
    using Sink = std::function<void(const std::string &bytes)>;

    explicit XlsReadDump(Sink sink);
    ~XlsReadDump();
    XlsReadDump(const XlsReadDump &) = delete;
    XlsReadDump &operator=(const XlsReadDump &) = delete;

    // Writes the sheet names, or the failure; false when the workbook cannot be read.
    bool open(const char *path);
    unsigned sheetCount() const { return m_sheetCount; }
    // Answers "D <sheet>".
    void dimensions(unsigned sheet);
    // Answers "R <sheet>": the dimensions, every row holding a cell, the end.
    void rows(unsigned sheet);

private:
    bool openWithSharedStrings(const char *path);
    // True when libfreexl opened the workbook; otherwise closes what it left and writes the
    // failure.
    bool checkOpened(int opened);
    bool select(unsigned sheet, std::uint32_t *rows, std::uint16_t *columns);
    void failure(int code, std::uint8_t reason);
    void frame(char tag, const std::string &payload);
    void flush();

    Sink m_sink;
    std::string m_out;
    const void *m_handle = nullptr;
    unsigned m_sheetCount = 0;
    XlsSharedStrings m_shared;
    bool m_ownStrings = false;
};
