#include "SqlConsoleService.h"

#include "AppError.h"
#include "FirebirdConnection.h"
#include "Tdm.h"
#include "Transaction.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QStringList>

void SqlConsoleService::query(QSqlQueryModel &model, const QString &text)
{
    model.clear();
    QSqlQuery q = m_dm.query();
    if (!q.exec(text.trimmed()))
        throw DatabaseError(q.lastError());
    // The model fetches further rows only when the grid scrolls to them.
    model.setQuery(std::move(q));
    if (model.lastError().isValid())
        throw DatabaseError(model.lastError());
}

QString SqlConsoleService::updateText(const QString &text)
{
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        QString kept = line;
        if (kept.endsWith(QLatin1Char('\r')))
            kept.chop(1);
        if (!kept.trimmed().isEmpty())
            lines << kept;
    }
    return lines.join(QLatin1Char('\n'));
}

void SqlConsoleService::update(const QString &text)
{
    Transaction transaction(m_dm.database());
    QSqlQuery q(m_dm.database());
    if (!q.exec(updateText(text)))
        throw DatabaseError(q.lastError());
    transaction.commit();
}
