/*
 * Reads and edits one category table, chosen by the name given at construction, whose rows form a
 * tree through PARENTID. Each method runs its SQL through the shared Tdm, and nothing is cached,
 * so a caller has to call classes() again to see a change.
 */
#include "ClassTreeService.h"

#include "AppError.h"
#include "Tdm.h"
#include "Transaction.h"

#include <QSqlQuery>

QVector<ClassTreeRow> ClassTreeService::classes()
{
    // The table name is inserted as text because SQL placeholders can stand for values only, not
    // for identifiers.
    QSqlQuery q = m_dm.exec(
        QStringLiteral("SELECT ID, PARENTID, CLASSNAME FROM %1 ORDER BY ID").arg(m_table));
    QVector<ClassTreeRow> rows;
    // A NULL PARENTID reads as 0, the same value that marks a category under the root.
    while (q.next())
        rows.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString()});
    return rows;
}

void ClassTreeService::add(int parentId, const QString &name)
{
    m_dm.exec(QStringLiteral("INSERT INTO %1 (PARENTID, CLASSNAME) VALUES (?, ?)").arg(m_table),
              {parentId, name});
}

void ClassTreeService::rename(int id, const QString &name)
{
    if (m_dm.exec(QStringLiteral("UPDATE %1 SET CLASSNAME = ? WHERE ID = ?").arg(m_table),
                  {name, id})
            .numRowsAffected() < 1)
        throw AppError(QStringLiteral("该分类已被其他人删除。"));
}

ClassTreeService::RemoveResult ClassTreeService::remove(int id, const QString &dataTable)
{
    // Both early returns leave before commit(), when nothing has been written yet. Sub-categories
    // are checked first, so a category with both children and records reports HasChildren.
    Transaction tr(m_dm.database());
    if (m_dm.exec(QStringLiteral("SELECT FIRST 1 ID FROM %1 WHERE PARENTID = ?").arg(m_table), {id})
            .next())
        return RemoveResult::HasChildren;
    if (m_dm.exec(QStringLiteral("SELECT FIRST 1 1 FROM %1 WHERE CLASSID = ?").arg(dataTable), {id})
            .next())
        return RemoveResult::HasRecords;
    if (m_dm.exec(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(m_table), {id})
            .numRowsAffected() < 1)
        throw AppError(QStringLiteral("该分类已被其他人删除。"));
    tr.commit();
    return RemoveResult::Removed;
}
