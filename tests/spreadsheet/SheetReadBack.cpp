/*
 * Reads the first sheet once, in the constructor, into a hash keyed by 1-based row number, and
 * keeps an AppError as text instead of letting it escape.
 */
#include "SheetReadBack.h"

#include "AppError.h"
#include "WorkbookReader.h"

SheetReadBack::SheetReadBack(const QString &path)
{
    try {
        std::unique_ptr<WorkbookReader> reader = WorkbookReader::open(path);
        m_sheetNames = reader->sheetNames();
        reader->readRows(0, [this](const SheetRow &row) {
            QVariantList cells = row.cells;
            for (QVariant &cell : cells) {
                // Lets tests compare numbers with plain doubles.
                if (cell.metaType() == QMetaType::fromType<SheetNumber>())
                    cell = cell.toDouble();
            }
            m_rows.insert(row.number, cells);
            m_rowCount = qMax(m_rowCount, row.number);
            m_columnCount = qMax(m_columnCount, int(row.cells.size()));
            return true;
        });
    } catch (const AppError &e) {
        m_error = e.fullText();
    }
}

QVariant SheetReadBack::cell(const QString &reference) const
{
    int column = 0;
    qsizetype i = 0;
    // Capital letters count in base 26 with A as 1: "AB2" gives 1 * 26 + 2 = 28, hence column 27,
    // row 1.
    for (; i < reference.size() && reference.at(i).isLetter(); ++i)
        column = column * 26 + (reference.at(i).unicode() - u'A' + 1);
    return cell(reference.mid(i).toInt() - 1, column - 1);
}
