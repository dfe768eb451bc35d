/*
 * Maintains the short name lists in ZLTYPE, where TYPE selects the list and ID the entry. Entries
 * are loaded into a RecordSetModel for display, and the other methods work directly on the table,
 * so a loaded model has to be loaded again to show their changes.
 */
#include "LookupListService.h"

#include "AppError.h"
#include "RecordSetModel.h"
#include "Tdm.h"

void LookupListService::load(RecordSetModel &model, int type)
{
    QSqlQuery q =
        m_dm.exec(QStringLiteral("SELECT * FROM ZLTYPE WHERE TYPE = ? ORDER BY ID"), {type});
    model.load(q);
}

int LookupListService::add(int type, const QString &name)
{
    // RETURNING makes the insert yield a row with the generated ID, so no second query is needed;
    // 0 is returned if no row comes back.
    QSqlQuery q =
        m_dm.exec(QStringLiteral("INSERT INTO ZLTYPE (TYPENAME, TYPE) VALUES (?, ?) RETURNING ID"),
                  {name, type});
    return q.next() ? q.value(0).toInt() : 0;
}

void LookupListService::rename(int id, const QString &name)
{
    if (m_dm.exec(QStringLiteral("UPDATE ZLTYPE SET TYPENAME = ? WHERE ID = ?"), {name, id})
            .numRowsAffected() != 1)
        throw AppError(QStringLiteral("该项目已被其他操作员删除，本次修改没有保存。"));
}

void LookupListService::remove(int id)
{
    // The row count is not checked: deleting an entry that is already gone passes silently,
    // whereas rename() throws.
    m_dm.exec(QStringLiteral("DELETE FROM ZLTYPE WHERE ID = ?"), {id});
}

std::optional<QString> LookupListService::name(int id)
{
    QSqlQuery q = m_dm.exec(QStringLiteral("SELECT TYPENAME FROM ZLTYPE WHERE ID = ?"), {id});
    // No row gives nullopt, while an entry whose name is NULL or blank gives an empty string, so
    // callers can tell the two apart.
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString();
}
