#pragma once

#include "ImportField.h"
#include "ImportRefusal.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class Tdm;
class WorkbookReader;
struct SheetRow;

// Imports the rows of a worksheet into products, customers or employees. A second thread reads
// and checks the rows (ImportRowChecker) while the calling thread writes the rows already checked
// (ImportWriter), by blocks, in one transaction that is committed only when every row has passed.
// A refusal, a failure or a cancellation rolls it back and leaves the table as it was. Every
// message names the worksheet row as the spreadsheet program numbers it.
class SpreadsheetImportService
{
public:
    struct Options
    {
        ImportKind kind = ImportKind::Products;
        // Worksheet column (0-based) of each mapped table column (upper case); others unmapped.
        QHash<QString, int> columns;
        int classId = 0;
        bool state = true;
        QString sex; // employees
    };
    enum class Phase
    {
        Checking,
        Writing
    };
    // Told on the calling thread every few hundred rows written (Writing, with the rows the
    // sheet declares as total), and while the reading lags behind the writing (Checking, with
    // the last worksheet row read); returning false cancels the import.
    using Progress = std::function<bool(Phase phase, int done, int total)>;
    struct Result
    {
        int rows = 0;
        bool cancelled = false;
    };

    explicit SpreadsheetImportService(Tdm &dm);

    static const QList<ImportField> &fields(ImportKind kind);
    static QString tableName(ImportKind kind);

    // The column names of a worksheet: the texts of its first row; a column without a title is
    // named by its letter ("F").
    static QStringList columnNames(const SheetRow &header);
    static QString columnLetter(int column);

    // Throws ImportRefusal for a row that cannot be imported and AppError when the database
    // refuses the batch; a cancelled import returns with `cancelled` set.
    Result import(WorkbookReader &reader, int sheet, const Options &options,
                  const Progress &progress = {});

private:
    Tdm &m_dm;
};
