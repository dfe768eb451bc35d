#pragma once

#include <cstdint>

// What qcsale-xlsread (the separate program that opens .xls files with libfreexl, so that a
// damaged file can only end that program) writes to its standard output, and the commands it
// reads from its standard input. Shared by the program and by XlsFrameReader, which decodes it.
//
// Every frame is one tag byte, the payload length as a 32-bit little-endian number, and the
// payload. Numbers inside payloads are little-endian; a text is its UTF-8 length (32 bits) and
// its bytes.
//
//   'S' sheets      u32 count, then count texts: the workbook opened; sent once at start.
//   'E' failure     i32 libfreexl code, u8 reason (below): the file or the sheet cannot be read.
//                   A failure at start ends the program.
//   'D' dimensions  u32 rows, u16 columns: the answer to "D n" and the first answer to "R n".
//   'W' row         u32 row index (0 is the first row), u16 cell count (the sheet's columns),
//                   then per cell a type byte (below) and its value. Rows whose cells are all
//                   empty are not sent; the rows come in ascending order.
//   'Z' end         empty: the last row of the sheet was sent.
//
// Commands, one line each: "D <sheet>" (dimensions) and "R <sheet>" (dimensions, rows, end);
// sheets are numbered from 0. The end of the input ends the program.
namespace XlsReadProtocol {

constexpr char Sheets = 'S';
constexpr char Failure = 'E';
constexpr char Dimensions = 'D';
constexpr char Row = 'W';
constexpr char End = 'Z';

constexpr int HeaderSize = 5;
// No frame of a real workbook comes near this: a row of 256 cells of 32,767 characters each
// is about 25 MB of UTF-8.
constexpr std::uint32_t MaxPayload = 64u * 1024 * 1024;

enum Reason : std::uint8_t
{
    Unreadable = 1,
    Password = 2,
    NoSheets = 3,
    BadSheet = 4,
    BadStrings = 5, // the workbook's shared string table is damaged
    NotWorkbook = 6 // not a compound file holding a workbook, or a damaged one
};

enum CellType : std::uint8_t
{
    Empty = 0,
    Integer = 1,  // i32
    Double = 2,   // IEEE 754 binary64
    Text = 3,     // text
    Date = 4,     // text "yyyy-mm-dd"
    DateTime = 5, // text "yyyy-mm-dd hh:mm:ss"
    Time = 6      // text "hh:mm:ss"
};

} // namespace XlsReadProtocol
