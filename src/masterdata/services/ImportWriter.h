#pragma once

#include "DirectTransaction.h"
#include "ImportRowChecker.h"
#include "ImportTarget.h"

#include <QSqlDatabase>
#include <QVariantList>
#include <vector>

// Writes the checked rows of an import into its table in one transaction, by blocks of many rows
// per statement (DirectTransaction::insertBlock), straight through the client library: binding
// them through QtSql costs more than the engine's own insert. A block the database refuses is
// run again row by row, so that the refusal names its row. Rolled back unless committed.
class ImportWriter
{
public:
    // The values that are the same for every row.
    struct Constants
    {
        int classId = 0;
        bool state = true;
        QString now; // the stamp of every row, as the program writes it everywhere
        QString operatorName;
        QString sex; // employees
    };

    // Throws AppError when the transaction cannot start.
    ImportWriter(const QSqlDatabase &db, const ImportTarget &target, const Constants &constants);

    // Throws AppError with the database's message and the refused row.
    void write(const std::vector<CheckedRow> &rows);
    void commit();

    // Rows per statement at most: larger blocks were measured to spare nothing more.
    static constexpr int BlockRows = DirectTransaction::BigBlockRows;

private:
    void appendRow(QVariantList &values, const CheckedRow &row) const;
    void insertOneByOne(const std::vector<CheckedRow> &rows, size_t first, size_t count);

    const ImportTarget &m_target;
    QVariantList m_constants; // by -Fixed
    DirectTransaction m_transaction;
    QString m_block;
    QString m_single;
    QVariantList m_values;
};
