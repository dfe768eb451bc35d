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
    explicit SqlConsoleService(Tdm &dm) : m_dm(dm) {}

    // Sets the model on the query; only the first rows are fetched now. Throws AppError with
    // the database's message.
    void query(QSqlQueryModel &model, const QString &text);
    // Runs the text as one statement and commits it. Throws AppError with the database's message
    // (nothing of the command stays).
    void update(const QString &text);
    // The lines of an update text without its blank lines, as it is sent.
    static QString updateText(const QString &text);

private:
    Tdm &m_dm;
};
