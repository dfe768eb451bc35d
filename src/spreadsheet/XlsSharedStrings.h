#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The shared string table (SST) of a BIFF8 workbook stream, read whole: a string may run over
// any number of CONTINUE records, each piece of its characters starting with its own option
// byte (8-bit or 16-bit characters), and its rich-text runs and phonetic block may be split
// too. libfreexl reads a string over two records at most and then misreads the rest of the
// workbook, so the reading program hands libfreexl a copy of the stream whose table holds
// each string's number in place of its text (`indexedStream`) and puts the text back for
// every shared-string cell (`text`). Plain C++, like the reading program.
class XlsSharedStrings
{
public:
    enum class Result
    {
        NoTable,   // not a BIFF8 stream, or no table in it: libfreexl reads the file as it is
        Read,      // the table was read
        Damaged,   // the table (or the records around it) cannot be read
        Encrypted, // the workbook is protected by a password
    };

    Result read(const std::string &stream);

    const std::vector<std::string> &strings() const { return m_strings; }
    // The stream read last with its table replaced by one whose strings are the decimal numbers
    // 0, 1, 2, ... and the sheets' offsets moved to match; only after Result::Read.
    std::string indexedStream(const std::string &stream) const;
    // The UTF-8 text of a shared-string cell whose value in the indexed stream is `number`, or
    // nullptr when `number` is not one of the table's numbers.
    const std::string *text(const char *number) const;

private:
    struct Span
    {
        std::size_t begin = 0;
        std::size_t end = 0;
    };
    bool parseTable(const std::string &stream);

    std::vector<std::string> m_strings;
    std::size_t m_globalsEnd = 0; // offset just past the globals' EOF record
    Span m_table;                 // the SST record and its CONTINUE records
    std::vector<Span> m_dropped;  // the table's and EXTSST records, dropped from the copy
};
