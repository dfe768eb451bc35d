/*
 * Runs the SQL for the stored print templates, one statement per operation. Templates are
 * addressed by their trimmed name in the reads and updates, while the list and the deletion also
 * look at the kind. The service holds no rows itself; results go to the caller's model or come
 * back as bytes. A caller that shows a list has to update or reload it after a change.
 */
#include "ReportStoreService.h"

#include "AppError.h"
#include "RecordSetModel.h"
#include "Tdm.h"
#include "TextHelpers.h"

#include <QSqlQuery>

namespace {
const QString BaseSql = QStringLiteral("select reportname, isvisible, orderno, type from Reports");

// Keeps two cases apart: nullopt means that no row matched, an empty array that the row exists
// without content. If several rows match, the first one counts.
std::optional<QByteArray> firstBlob(QSqlQuery &q)
{
    if (!q.next())
        return std::nullopt;
    // A row whose blob is NULL holds no template: an empty one.
    return q.value(0).toByteArray();
}
} // namespace

ReportStoreService::ReportStoreService(Tdm &dm) : m_dm(dm) {}

// The condition 1=1 lets the AND follow when hidden templates are included. For the visible
// templates of btSXSK the filter reads ISVISIBLE=TRUE AND TYPE=1. The kind is an enum turned into
// digits, so it is joined to the text.
QString ReportStoreService::listSql(bool showHidden, TBillType kind)
{
    const QString condition =
        showHidden ? QStringLiteral(" 1=1 ") : QStringLiteral(" ISVISIBLE=TRUE ");
    return StripWhereClause(BaseSql) + QStringLiteral(" WHERE ") + condition +
           QStringLiteral(" AND TYPE=") + QString::number(int(kind)) +
           QStringLiteral(" ORDER BY ORDERNO ASC ");
}

void ReportStoreService::loadList(RecordSetModel &model, bool showHidden, TBillType kind)
{
    QSqlQuery q = m_dm.exec(listSql(showHidden, kind));
    model.load(q);
}

std::optional<QByteArray> ReportStoreService::templateData(const QString &name)
{
    QSqlQuery q = m_dm.exec(QStringLiteral("SELECT ReportOBJ FROM REPORTS WHERE ReportName=:sName"),
                            {name.trimmed()});
    return firstBlob(q);
}

std::optional<QByteArray> ReportStoreService::exportData(const QString &name)
{
    QSqlQuery q = m_dm.exec(QStringLiteral("select reportobj from reports where reportname=:sname"),
                            {name.trimmed()});
    return firstBlob(q);
}

// The kind is not part of the condition, so rows of any kind with this name are renamed.
void ReportStoreService::rename(const QString &name, const QString &newName)
{
    m_dm.exec(QStringLiteral("UPDATE REPORTS SET REPORTNAME=? WHERE REPORTNAME=?"),
              {newName.trimmed(), name.trimmed()});
}

void ReportStoreService::setOrderNo(const QString &name, int orderNo)
{
    m_dm.exec(QStringLiteral("UPDATE REPORTS SET ORDERNO=? WHERE REPORTNAME=?"),
              {orderNo, name.trimmed()});
}

void ReportStoreService::setVisible(const QString &name, bool visible)
{
    m_dm.exec(QStringLiteral("UPDATE REPORTS SET ISVISIBLE=? WHERE REPORTNAME=?"),
              {visible, name.trimmed()});
}

// Needs both name and kind, so a template of another kind with the same name stays.
void ReportStoreService::remove(const QString &name, TBillType kind)
{
    m_dm.exec(QStringLiteral("delete from reports where reportname=:sname and type=:itype"),
              {name.trimmed(), int(kind)});
}

bool ReportStoreService::nameExists(const QString &name)
{
    return m_dm.HaveValue(QStringLiteral("REPORTS"), QStringLiteral("REPORTNAME"), name);
}

// The values stand in the same order as the placeholders; a change to one list must be made in the
// other.
void ReportStoreService::import(const QString &name, TBillType kind, const QByteArray &data)
{
    m_dm.exec(QStringLiteral("insert into reports(orderno, isvisible, type, reportname, "
                             "reportobj)VALUES(:iorderno, :bisvisible, :itype, :sreportname, "
                             ":oreportobj)"),
              {1, true, int(kind), name.trimmed(), data});
}

// Replaces just the stored bytes; a name without a row updates nothing.
void ReportStoreService::saveDesign(const QString &name, const QByteArray &data)
{
    m_dm.exec(QStringLiteral("UPDATE REPORTS SET ReportOBJ=:oReportObj WHERE ReportName=:sName"),
              {data, name.trimmed()});
}
