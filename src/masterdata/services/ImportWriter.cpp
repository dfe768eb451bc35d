/*
 * Inserts checked rows in blocks of a fixed size, all within the transaction that the constructor
 * opens. write() may be called repeatedly, and commit() has to follow the last call for the rows
 * to stay. Failures of the transaction layer leave as AppError, and after one the import is meant
 * to be abandoned, not continued.
 */
#include "ImportWriter.h"

#include "AppError.h"

// The function try block is needed because the transaction is opened among the member
// initialisers, out of reach of a try in the body. The constants are listed by negated Fixed
// value: State is -2 and sits at index 2. Index 0 and the place of Initials are only fillers.
ImportWriter::ImportWriter(const QSqlDatabase &db, const ImportTarget &target,
                           const Constants &constants)
try : m_target(target),
    m_constants{QVariant(),
                QVariant(constants.classId),
                QVariant(constants.state),
                QVariant(constants.now),
                QVariant(constants.operatorName),
                QVariant(0),
                QVariant(),
                QVariant(constants.sex)},
    m_transaction(db),
    m_block(DirectTransaction::insertBlock(target.table, target.columns, BlockRows)),
    m_single(DirectTransaction::insertBlock(target.table, target.columns, 1)) {
} catch (const DirectTransaction::Failure &e) {
    throw AppError(e.message(), e.detail());
}

void ImportWriter::appendRow(QVariantList &values, const CheckedRow &row) const
{
    for (const int source : m_target.sources) {
        if (source >= 0)
            values.append(row.values.at(source));
        else if (source == ImportTarget::Initials)
            values.append(row.values.at(m_target.fields.size()));
        else
            values.append(m_constants.at(-source));
    }
}

void ImportWriter::write(const std::vector<CheckedRow> &rows)
{
    const size_t columns = size_t(m_target.columns.size());
    for (size_t start = 0; start < rows.size(); start += BlockRows) {
        const size_t used = qMin(rows.size() - start, size_t(BlockRows));
        m_values.clear();
        m_values.reserve(1 + qsizetype(BlockRows) * qsizetype(columns));
        // The first parameter tells the statement how many of its rows are filled; the values
        // follow row by row.
        m_values.append(int(used));
        for (size_t r = 0; r < used; ++r)
            appendRow(m_values, rows[start + r]);
        // The last block of a sheet leaves the rows beyond N unused.
        for (size_t r = used; r < size_t(BlockRows); ++r) {
            // The prepared statement has a fixed number of parameters, so unused rows are padded
            // with nulls.
            for (size_t c = 0; c < columns; ++c)
                m_values.append(QVariant());
        }
        try {
            m_transaction.execute(m_block, m_values);
        } catch (const DirectTransaction::Failure &e) {
            // The failed statement left nothing behind: its rows go again one by one, and the
            // one the database refuses is named.
            insertOneByOne(rows, start, used);
            // Reached when every row went in on its own: the block's error is still reported, so
            // write() never returns normally after a failed block.
            throw AppError(e.detail());
        }
    }
}

void ImportWriter::insertOneByOne(const std::vector<CheckedRow> &rows, size_t first, size_t count)
{
    for (size_t r = first; r < first + count; ++r) {
        m_values.clear();
        m_values.append(1);
        appendRow(m_values, rows[r]);
        try {
            m_transaction.execute(m_single, m_values);
        } catch (const DirectTransaction::Failure &e) {
            // Uses the row's worksheet number, not its index in `rows`, so the user can find it.
            throw AppError(e.detail() + QStringLiteral("（第%1行）").arg(rows[r].number));
        }
    }
}

void ImportWriter::commit()
{
    try {
        m_transaction.commit();
    } catch (const DirectTransaction::Failure &e) {
        throw AppError(e.detail());
    }
}
