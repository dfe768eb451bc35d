#include "SpreadsheetImportService.h"

#include "AppError.h"
#include "DateFormats.h"
#include "ImportBatchQueue.h"
#include "ImportRowChecker.h"
#include "ImportTarget.h"
#include "ImportWriter.h"
#include "Session.h"
#include "Tdm.h"
#include "WorkbookReader.h"

#include <QDateTime>
#include <QScopeGuard>
#include <QSqlQuery>
#include <atomic>
#include <thread>

namespace {
// Rows handed from the reading thread to the writing one at a time, and batches that may wait
// between them: the rows of a sheet never sit in memory all at once.
constexpr int BatchRows = 512;
constexpr size_t QueuedBatches = 8;

struct CheckedBatch
{
    std::vector<CheckedRow> rows;
};
using BatchQueue = ImportBatchQueue<CheckedBatch>;

// The declared widths of the table's text columns and the decimals of its numeric ones: a longer
// cell is refused by name instead of by the database's message, a price is never rounded.
ImportColumnLimits columnLimits(Tdm &dm, const QString &table)
{
    ImportColumnLimits limits;
    QSqlQuery q = dm.exec(
        QStringLiteral("SELECT TRIM(rf.RDB$FIELD_NAME), f.RDB$CHARACTER_LENGTH, f.RDB$FIELD_SCALE "
                       "FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = "
                       "rf.RDB$FIELD_SOURCE WHERE rf.RDB$RELATION_NAME = ?"),
        {table});
    while (q.next()) {
        if (!q.value(1).isNull())
            limits.widths.insert(q.value(0).toString(), q.value(1).toInt());
        else
            limits.scales.insert(q.value(0).toString(), -q.value(2).toInt());
    }
    return limits;
}

QSet<QString> storedCodes(Tdm &dm, const ImportTarget &target)
{
    QSet<QString> codes;
    QSqlQuery q =
        dm.exec(QStringLiteral("SELECT %1 FROM %2").arg(target.fields.at(0).column, target.table));
    while (q.next())
        codes.insert(q.value(0).toString().trimmed());
    return codes;
}

// Reads the sheet and checks its rows (the first gives the titles), handing them on in batches
// until `deliver` returns false or `stopped` tells that no more are wanted. Throws ImportRefusal
// and AppError.
void readAndCheck(WorkbookReader &reader, int sheet, ImportRowChecker &checker,
                  const std::function<bool(CheckedBatch &&)> &deliver,
                  const std::function<bool()> &stopped, std::atomic<int> &lastRowRead)
{
    bool header = true;
    bool ended = false;
    CheckedBatch batch;
    reader.readRows(sheet, [&](const SheetRow &row) {
        if (stopped())
            return false;
        if (header) {
            header = false;
            checker.setHeaderRow(row.number);
            return true;
        }
        batch.rows.push_back(checker.check(row));
        lastRowRead.store(row.number, std::memory_order_relaxed);
        if (int(batch.rows.size()) == BatchRows) {
            ended = !deliver(std::move(batch));
            batch = CheckedBatch();
        }
        return !ended;
    });
    if (ended || stopped())
        return;
    checker.checkMergedCells(reader.mergedRanges());
    if (!batch.rows.empty())
        deliver(std::move(batch));
}
} // namespace

SpreadsheetImportService::SpreadsheetImportService(Tdm &dm) : m_dm(dm) {}

const QList<ImportField> &SpreadsheetImportService::fields(ImportKind kind)
{
    return ImportTarget::of(kind).fields;
}

QString SpreadsheetImportService::tableName(ImportKind kind)
{
    return ImportTarget::of(kind).table;
}

QString SpreadsheetImportService::columnLetter(int column)
{
    QString letters;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters;
}

QStringList SpreadsheetImportService::columnNames(const SheetRow &header)
{
    QStringList names;
    for (int column = 0; column < header.cells.size(); ++column) {
        const QString title = ImportRowChecker::cellText(header.cells.at(column)).trimmed();
        names << (title.isEmpty() ? columnLetter(column) : title);
    }
    return names;
}

SpreadsheetImportService::Result SpreadsheetImportService::import(WorkbookReader &reader, int sheet,
                                                                  const Options &options,
                                                                  const Progress &progress)
{
    const ImportTarget &target = ImportTarget::of(options.kind);
    ImportRowChecker checker(target, options.columns, columnLimits(m_dm, target.table),
                             storedCodes(m_dm, target), m_dm.today());
    const int total = reader.declaredRowCount(sheet);
    // One transaction for the whole sheet: a refusal, a failure or a cancellation found at any
    // row rolls back every row written before it.
    ImportWriter writer(m_dm.database(), target,
                        {options.classId, options.state, DateTimeText(QDateTime::currentDateTime()),
                         m_dm.session().CurrentUserName, options.sex});

    BatchQueue queue(QueuedBatches);
    std::atomic<int> lastRowRead{0};
    int written = 0;
    // A row the database refuses is reported only once the whole sheet has been checked: a row
    // the checks refuse, wherever it stands, names the fault the user has to mend first.
    std::exception_ptr writeFailure;
    // Writes a batch (unless a row has already failed) and tells the progress; false: cancelled.
    const auto consume = [&](const CheckedBatch &batch) {
        if (!writeFailure) {
            try {
                writer.write(batch.rows);
                written += int(batch.rows.size());
            } catch (...) {
                writeFailure = std::current_exception();
            }
        }
        return !progress || progress(Phase::Writing, written, qMax(total - 1, written));
    };
    const auto stopped = [&queue] { return queue.stopped(); };

    if (!reader.readsOnAnyThread()) {
        // The reader must stay on this thread: each batch is written as soon as it is checked.
        readAndCheck(
            reader, sheet, checker,
            [&](CheckedBatch &&batch) {
                if (consume(batch))
                    return true;
                queue.stop();
                return false;
            },
            stopped, lastRowRead);
        if (queue.stopped())
            return {0, true};
    } else {
        // The reading thread touches no database; nothing it throws leaves it: the writing
        // thread throws it again.
        std::thread reading([&] {
            try {
                readAndCheck(
                    reader, sheet, checker,
                    [&queue](CheckedBatch &&batch) { return queue.push(std::move(batch)); },
                    stopped, lastRowRead);
                queue.finish(nullptr);
            } catch (...) {
                queue.finish(std::current_exception());
            }
        });
        // However this thread leaves, the reading thread is stopped and joined first.
        const auto joinReading = qScopeGuard([&] {
            queue.stop();
            reading.join();
        });
        for (;;) {
            CheckedBatch batch;
            const BatchQueue::Pop got = queue.pop(batch, std::chrono::milliseconds(100));
            if (got == BatchQueue::Pop::End)
                break;
            if (got == BatchQueue::Pop::Waited) {
                // The reading lags behind: show how far it got, and let the user cancel.
                const int row = lastRowRead.load(std::memory_order_relaxed);
                if (progress && !progress(Phase::Checking, row, qMax(total, row)))
                    return {0, true};
            } else if (!consume(batch)) {
                return {0, true};
            }
        }
        if (const std::exception_ptr failure = queue.failure())
            std::rethrow_exception(failure);
    }
    if (writeFailure)
        std::rethrow_exception(writeFailure);
    writer.commit();
    if (progress)
        progress(Phase::Writing, written, written);
    return {written, false};
}
