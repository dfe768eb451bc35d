#pragma once

#include <QString>
#include <memory>

class QSqlQueryModel;
class Tdm;

// Runs an administrator's SQL text against the open account set: a query whose rows are fetched
// page by page as the grid scrolls, or an update command in a transaction of its own that is
// committed only when the command succeeded.
class SqlConsoleService
{
public:
    // What a statement does, as the engine reports it when the statement is prepared: comments,
    // blanks, common table expressions and statement blocks cannot disguise it.
    enum class StatementKind
    {
        Query,       // returns rows (SELECT, a selectable block)
        Insert,      // INSERT, UPDATE OR INSERT, MERGE
        Update,      // UPDATE
        Delete,      // DELETE
        Structure,   // CREATE, ALTER, DROP, GRANT, ...
        Execute,     // EXECUTE PROCEDURE, EXECUTE BLOCK, a change with RETURNING
        Generator,   // SET GENERATOR
        Transaction, // COMMIT, ROLLBACK, SET TRANSACTION, SAVEPOINT
        Other
    };

    explicit SqlConsoleService(Tdm &dm) : m_dm(dm) {}

    // Prepares the text (nothing runs) and returns its kind. Throws AppError with the engine's
    // message when the text does not prepare.
    StatementKind kindOf(const QString &text);
    // Whether a statement that returns rows also changes data (a selectable block or procedure
    // that writes): its first rows are fetched in a read-only transaction, which the engine
    // refuses to let write. Throws AppError for any other error.
    bool queryWrites(const QString &text);
    // The user's words for what a statement of the kind does ("删除数据（DELETE）").
    static QString describe(StatementKind kind);
    // How many rows a query's check reads at most.
    static constexpr int CheckedRows = 10000;

    // Sets the model on the query; only the first rows are fetched now. Only statements that
    // return rows and change nothing are run (AppError with the reason otherwise). Throws
    // AppError with the database's message.
    void query(QSqlQueryModel &model, const QString &text);
    // Runs the text as one statement and commits it. Throws AppError with the database's message
    // (nothing of the command stays).
    void update(const QString &text);
    // The lines of an update text without its blank lines, as it is sent.
    static QString updateText(const QString &text);

private:
    Tdm &m_dm;
};
