// .xls reading benchmark. "generate DIR": a product worksheet of 65,535 rows (the format's
// limit) written by our own writer. "read FILE MODE": every row of the first sheet, MODE
// "program" through XlsWorkbookReader (libfreexl in the separate reading program, its output
// decoded here) or "inprocess" through libfreexl called in this process, the way the reader
// worked before it moved out: the baseline. Prints "MODE rows seconds rows/s peak-KiB
// reader-peak-KiB cpu-seconds".
#include "AppError.h"
#include "SpreadsheetTable.h"
#include "WorkbookReader.h"
#include "XlsWorkbookReader.h"
#include "XlsWriter.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <freexl.h>
#include <sys/resource.h>

namespace {

// The cell values depend on the row index alone, so each run writes the same data. The values in
// addRow must stay in the order in which the columns are added.
void generate(const QString &dir)
{
    SpreadsheetTable table;
    table.addColumn(QStringLiteral("商品编码"));
    table.addColumn(QStringLiteral("商品名称"));
    table.addColumn(QStringLiteral("规格"));
    table.addColumn(QStringLiteral("单位"));
    table.addColumn(QStringLiteral("条码"));
    table.addColumn(QStringLiteral("进价"), SpreadsheetColumn::Kind::Number, 2);
    table.addColumn(QStringLiteral("售价"), SpreadsheetColumn::Kind::Number, 2);
    table.addColumn(QStringLiteral("库存"), SpreadsheetColumn::Kind::Number, 0);
    table.addColumn(QStringLiteral("上架日期"), SpreadsheetColumn::Kind::Date);
    table.addColumn(QStringLiteral("备注"));
    table.reserveRows(XlsWriter::MaximumDataRows);
    for (int i = 0; i < XlsWriter::MaximumDataRows; ++i) {
        // Row i = 1234 gets code SP001234, name number 234, a 13-digit barcode (69 and eleven
        // digits), prices 12.34 and 17.34, stock 34 and the date 2026-05-20, 139 days after
        // January 1. Its remark is null, since only multiples of 7 have one.
        table.addRow({QStringLiteral("SP%1").arg(i, 6, 10, QLatin1Char('0')),
                      QStringLiteral("不锈钢合页%1号").arg(i % 500), QStringLiteral("4寸"),
                      QStringLiteral("个"), QStringLiteral("69%1").arg(i, 11, 10, QLatin1Char('0')),
                      10 + (i % 1000) / 100.0, 15 + (i % 1000) / 100.0, i % 300,
                      QDate(2026, 1, 1).addDays(i % 365),
                      i % 7 ? QString() : QStringLiteral("促销")});
    }
    const QString path = QDir(dir).filePath(QStringLiteral("products.xls"));
    // Clears away the workbook of an earlier run before writing; that there may be none is no
    // error.
    QFile::remove(path);
    XlsWriter::write(path, QStringLiteral("商品"), table);
}

// The rows as libfreexl gives them in this process, converted to the same values.
qint64 readInProcess(const QString &path)
{
    const void *handle = nullptr;
    // The library takes a byte path, so the name is converted to the encoding of the file system.
    if (freexl_open(QFile::encodeName(path).constData(), &handle) != FREEXL_OK)
        throw AppError(QStringLiteral("freexl_open"));
    unsigned int rows = 0;
    unsigned short columns = 0;
    // The dimensions and the cell reads below refer to the active worksheet, so the first sheet
    // has to be selected before them.
    freexl_select_active_worksheet(handle, 0);
    freexl_worksheet_dimensions(handle, &rows, &columns);
    qint64 count = 0;
    SheetRow current;
    for (unsigned int r = 0; r < rows; ++r) {
        // Row numbers start at 1 while the library counts from 0.
        current.number = int(r) + 1;
        current.cells.clear();
        current.cells.reserve(columns);
        bool any = false;
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue value;
            // Stays null when the cell cannot be read or has a type not handled below. It is
            // appended all the same, so a cell's index remains its column.
            QVariant cell;
            if (freexl_get_cell_value(handle, r, c, &value) == FREEXL_OK) {
                switch (value.type) {
                case FREEXL_CELL_INT:
                    // Whole numbers become double too, so both numeric cell types yield the same
                    // kind of value.
                    cell = double(value.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    cell = value.value.double_value;
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                // The library hands times over as text, and they are kept so; dates and date-times
                // are parsed from their text below.
                case FREEXL_CELL_TIME:
                    cell = QString::fromUtf8(value.value.text_value);
                    break;
                case FREEXL_CELL_DATE:
                    cell =
                        QDate::fromString(QString::fromUtf8(value.value.text_value), Qt::ISODate);
                    break;
                case FREEXL_CELL_DATETIME:
                    cell = QDateTime::fromString(QString::fromUtf8(value.value.text_value),
                                                 QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                    break;
                default:
                    break;
                }
            }
            any = any || !cell.isNull();
            current.cells.append(cell);
        }
        // A row counts once at least one of its cells is not null; fully empty rows inside the
        // sheet's dimensions are left out.
        if (any)
            ++count;
    }
    freexl_close(handle);
    return count;
}

// Counts the rows of the first sheet as the reader passes them to the callback. The reader is
// destroyed on return, so its closing down falls within the time main measures.
qint64 readThroughProgram(const QString &path)
{
    std::unique_ptr<WorkbookReader> reader = WorkbookReader::open(path);
    qint64 count = 0;
    reader->readRows(0, [&count](const SheetRow &) {
        ++count;
        return true;
    });
    return count;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        // The program's own name is the first argument, hence 3 for "generate DIR" and 4 for "read
        // FILE MODE". Anything else falls through to the usage text and exit code 2.
        if (args.size() == 3 && args.at(1) == QLatin1String("generate")) {
            generate(args.at(2));
            return 0;
        }
        if (args.size() == 4 && args.at(1) == QLatin1String("read")) {
            const bool inProcess = args.at(3) == QLatin1String("inprocess");
            QElapsedTimer clock;
            clock.start();
            const qint64 rows =
                inProcess ? readInProcess(args.at(2)) : readThroughProgram(args.at(2));
            // Taken before the resource figures are gathered, so that work is not in the elapsed
            // time.
            const double seconds = clock.nsecsElapsed() / 1e9;
            // The reading program's own peak counts too: it holds the whole workbook.
            rusage self{};
            rusage children{};
            getrusage(RUSAGE_SELF, &self);
            // Covers only child processes that have ended and been waited for, so it has to come
            // after the reading is over.
            getrusage(RUSAGE_CHILDREN, &children);
            // Processor time of both processes: the fairer figure on a busy machine.
            const auto cpu = [](const rusage &u) {
                // User and system time together: 1.25 s and 0.5 s give 1 + 0 whole seconds plus
                // 750,000 microseconds, 1.75 s.
                return u.ru_utime.tv_sec + u.ru_stime.tv_sec +
                       (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
            };
            // Linux gives ru_maxrss in KiB. For children it is the peak of the largest one, not a
            // sum, whereas the processor time is added up over both processes.
            std::printf("%s %lld %.3f %.0f %ld %ld %.3f\n", inProcess ? "inprocess" : "program",
                        static_cast<long long>(rows), seconds, rows / seconds, self.ru_maxrss,
                        children.ru_maxrss, cpu(self) + cpu(children));
            return 0;
        }
    } catch (const AppError &e) {
        std::fprintf(stderr, "%s\n", e.fullText().toLocal8Bit().constData());
        return 1;
    }
    std::fprintf(stderr, "usage: xlsread-bench generate DIR | read FILE program|inprocess\n");
    return 2;
}
