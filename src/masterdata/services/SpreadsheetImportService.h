#pragma once

#include "Prompter.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class Tdm;
class WorkbookReader;
struct SheetRow;

// What the import of a worksheet fills: products, customers or employees.
enum class ImportKind
{
    Products,
    Customers,
    Employees
};

// A column of the table that a worksheet column can feed.
struct ImportField
{
    enum class Type
    {
        Code,      // required, trimmed, unique
        Name,      // required, trimmed; gives the pinyin initials
        Text,      // optional, trimmed, empty when not mapped
        Price,     // a number, 0 when not mapped or empty
        PriceText, // a number stored as text, "0" when not mapped or empty
        Date       // a date, today when not mapped or empty
    };
    ImportField(const QString &column_, const QString &caption_, const QString &objectName_,
                Type type_ = Type::Text, const QString &exportTitle_ = QString())
        : column(column_), caption(caption_), objectName(objectName_), type(type_),
          exportTitle(exportTitle_)
    {}

    QString column;     // the table's column, upper case
    QString caption;    // the label of its mapping box
    QString objectName; // the mapping box
    Type type = Type::Text;
    // The title the product list's own export gives the column, when it differs.
    QString exportTitle;
};

// A stop of the import that the user is told about with a message of its own kind (a notice for
// an empty code, a warning for an empty name, an error otherwise). Nothing has been written.
struct ImportRefusal
{
    Prompter::MessageKind kind = Prompter::MessageKind::Error;
    QString text;
};

// Imports the rows of a worksheet into products, customers or employees. A second thread reads
// and checks the rows (required cells, numbers, dates, lengths, codes repeated in the sheet or
// present in the table) while the calling thread inserts the rows already checked, by blocks, in
// one transaction that is committed only when every row has passed. A refusal, a failure or a
// cancellation rolls it back and leaves the table as it was. Every message names the worksheet
// row as the spreadsheet program numbers it.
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
