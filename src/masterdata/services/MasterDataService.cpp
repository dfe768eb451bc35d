/*
 * Gives the master data services their common database steps: reading a record by code, testing
 * whether a code exists or is in use, deleting, changing a code together with its references, and
 * refilling the initials. Table and column names come from the constructor or the caller and are
 * put into the SQL text, while record values are bound. Edits by several operators are kept apart
 * by the record version: selectByCode() reads it, versionCondition() compares it in an update, and
 * checkOneRow() turns an update that hit no row into a message.
 */
#include "MasterDataService.h"

#include "AppError.h"
#include "PinyinInitials.h"
#include "Tdm.h"
#include "Transaction.h"

const QString MasterDataService::RecordGone =
    QStringLiteral("该记录已被其他操作员删除或修改了编码，本次修改没有保存。");
const QString MasterDataService::RecordChanged =
    QStringLiteral("该记录已被其他操作员修改，本次修改没有保存。");

const QString MasterDataService::CategoryGone =
    QStringLiteral("所选类别已不存在，请重新选择类别。");

void MasterDataService::requireCategory(Tdm &dm, const QString &classTable, int classId,
                                        const QString &blankMessage)
{
    // An id of 0 or less means that no category was chosen, which gets the caller's own message
    // and no query.
    if (classId <= 0)
        throw AppError(blankMessage);
    if (!dm.exec(QStringLiteral("SELECT FIRST 1 ID FROM %1 WHERE ID=?").arg(classTable), {classId})
             .next())
        throw AppError(CategoryGone);
}

void MasterDataService::checkOneRow(const QSqlQuery &update, bool recordStillThere)
{
    // Expects an update that addresses a single record by its code. When it hit nothing, the
    // caller's flag decides between a record changed meanwhile and one that is gone.
    if (update.numRowsAffected() == 1)
        return;
    throw AppError(recordStillThere ? RecordChanged : RecordGone);
}

QString MasterDataService::versionCondition()
{
    // The caller binds the same version twice. With 0 the first half is true and the update goes
    // ahead unchecked; otherwise the row must still carry the version that was read.
    return QStringLiteral(" AND (CAST(? AS BIGINT) = 0 OR RDB$RECORD_VERSION = ?)");
}

MasterDataService::MasterDataService(Tdm &dm, const QString &table, const QString &codeField,
                                     const QString &usedTable, const QString &usedField)
    : m_dm(dm), m_table(table), m_codeField(codeField), m_usedTable(usedTable),
      m_usedField(usedField)
{}

std::optional<QSqlQuery> MasterDataService::selectByCode(const QString &code)
{
    // RDB$RECORD_VERSION is a pseudo column that T.* leaves out, so it is selected by name.
    QSqlQuery q =
        m_dm.exec(QStringLiteral("SELECT T.*, T.RDB$RECORD_VERSION AS RECVERSION FROM %1 T "
                                 "WHERE T.%2=?")
                      .arg(m_table, m_codeField),
                  {code});
    // The query is returned already standing on its row: the caller reads the values without
    // another next().
    if (!q.next())
        return std::nullopt;
    return std::optional<QSqlQuery>(std::move(q));
}

bool MasterDataService::codeExists(const QString &code)
{
    return usedIn(m_table, m_codeField, code);
}

bool MasterDataService::isUsed(const QString &value)
{
    return usedIn(m_usedTable, m_usedField, value);
}

bool MasterDataService::usedIn(const QString &table, const QString &field, const QString &value)
{
    return m_dm
        .exec(QStringLiteral("SELECT FIRST 1 %2 FROM %1 WHERE %2=?").arg(table, field),
              {value.trimmed()})
        .next();
}

void MasterDataService::remove(const QString &code)
{
    m_dm.exec(QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(m_table, m_codeField), {code});
}

void MasterDataService::moveCode(const QList<QPair<QString, QString>> &references,
                                 const QString &oldCode, const QString &newCode)
{
    // One transaction spans the references and the record itself, so when checkOneRow() throws,
    // commit() is not reached.
    Transaction tr(m_dm.database());
    for (const auto &reference : references)
        m_dm.exec(
            QStringLiteral("UPDATE %1 SET %2=? WHERE %2=?").arg(reference.first, reference.second),
            {newCode, oldCode});
    const QSqlQuery moved =
        m_dm.exec(QStringLiteral("UPDATE %1 SET %2=? WHERE %2=?").arg(m_table, m_codeField),
                  {newCode, oldCode});
    // Another workstation deleted or re-coded the record: nothing is moved.
    checkOneRow(moved, false);
    tr.commit();
}

void MasterDataService::writeInitials(const QList<QPair<QString, QString>> &codesAndNames)
{
    Transaction tr(m_dm.database());
    const QString sql =
        QStringLiteral("UPDATE %1 SET IMCODE=? WHERE %2=?").arg(m_table, m_codeField);
    // A code that no longer exists updates nothing and is passed over without an error.
    for (const auto &row : codesAndNames)
        m_dm.exec(sql, {PinyinInitials(row.second, PinyinUnknownAsQuestionMark, 255).trimmed(),
                        row.first.trimmed()});
    tr.commit();
}

QVariantList MasterDataService::stored(QVariantList values)
{
    for (QVariant &v : values) {
        // QtSql binds a null QString as SQL NULL, so it is replaced by an empty text. Other types,
        // and invalid variants, pass unchanged.
        if (v.typeId() == QMetaType::QString && v.toString().isNull())
            v = QStringLiteral("");
    }
    return values;
}

QString MasterDataService::trimmedText(const QSqlQuery &q, const char *field)
{
    return q.value(QString::fromLatin1(field)).toString().trimmed();
}

QString MasterDataService::categoryCondition(const QList<int> &classIds)
{
    // The ids 3 and 7 give " WHERE CLASSID IN(3,7)". An empty list cannot be written as IN(), so
    // it becomes IN(NULL), a comparison that is never true.
    QStringList ids;
    for (int id : classIds)
        ids << QString::number(id);
    if (ids.isEmpty())
        ids << QStringLiteral("NULL"); // matches nothing
    return QStringLiteral(" WHERE CLASSID IN(") + ids.join(QLatin1Char(',')) + QLatin1Char(')');
}
