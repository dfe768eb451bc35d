#include "StatisticsService.h"

#include "AppError.h"
#include "Decimal.h"
#include "FirebirdConnection.h"
#include "Tdm.h"
#include "TextHelpers.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace {
bool isLineKind(StatisticsKind kind)
{
    switch (kind) {
    case StatisticsKind::DeliveryDetail:
    case StatisticsKind::ProductByDay:
    case StatisticsKind::ProductByMonth:
    case StatisticsKind::ProductByYear:
    case StatisticsKind::LineProfit:
        return true;
    default:
        return false;
    }
}

QString columnOf(StatisticsField field)
{
    switch (field) {
    case StatisticsField::Customer:
        return QStringLiteral("a.CUSNAME");
    case StatisticsField::Handler:
        return QStringLiteral("a.BILLMAN");
    case StatisticsField::MoneyType:
        return QStringLiteral("a.MONEYTYPE");
    case StatisticsField::ShType:
        return QStringLiteral("a.SHTYPE");
    case StatisticsField::SpCode:
        return QStringLiteral("b.SPCODE");
    case StatisticsField::SpName:
        return QStringLiteral("b.SPNAME");
    case StatisticsField::SpKg:
        return QStringLiteral("b.SPKG");
    case StatisticsField::SpPinPai:
        return QStringLiteral("b.SPPINPAI");
    case StatisticsField::SpColor:
        return QStringLiteral("b.SPCOLOR");
    case StatisticsField::SpSn:
        return QStringLiteral("b.SPSN");
    case StatisticsField::Category:
        return QStringLiteral("c.CLASSID");
    }
    return QString();
}

bool isProductField(StatisticsField field)
{
    return field >= StatisticsField::SpCode;
}

// The texts of the product as written on a line, grouped as one.
const QStringList &productTexts()
{
    static const QStringList texts = {QStringLiteral("SPCODE"),   QStringLiteral("SPNAME"),
                                      QStringLiteral("SPKG"),     QStringLiteral("SPDW"),
                                      QStringLiteral("SPPINPAI"), QStringLiteral("SPCOLOR"),
                                      QStringLiteral("SPSN")};
    return texts;
}

QString periodExpression(StatisticsKind kind, const QString &alias)
{
    switch (kind) {
    case StatisticsKind::ProductByMonth:
    case StatisticsKind::BillsByMonth:
        return QStringLiteral("LEFT(%1.DDATE,7)").arg(alias);
    case StatisticsKind::ProductByYear:
    case StatisticsKind::BillsByYear:
        return QStringLiteral("LEFT(%1.DDATE,4)").arg(alias);
    default:
        return alias + QStringLiteral(".DDATE");
    }
}

const QString LineJoin = QStringLiteral(" FROM BUSBILL a JOIN BUSBILL_2 b ON a.BILLCODE=b.BILLCODE"
                                        " JOIN ZLSPINFO c ON b.SPCODE=c.SPCODE");

} // namespace

StatisticsService::StatisticsService(Tdm &dm) : m_dm(dm) {}

StatisticsService::Statement StatisticsService::condition(StatisticsKind kind,
                                                          const StatisticsFilter &filter)
{
    Statement s;
    const bool lines = isLineKind(kind);
    // Receivables and profit count audited notes only, whatever the filter asks.
    const bool auditedOnly = kind == StatisticsKind::BillProfit ||
                             kind == StatisticsKind::LineProfit ||
                             kind == StatisticsKind::Receivables;
    QStringList parts;
    if (auditedOnly)
        parts << QStringLiteral("a.ISSH=TRUE");
    parts << QStringLiteral("a.DDATE BETWEEN ? AND ?");
    s.values << filter.begin << filter.end;
    for (auto it = filter.fields.cbegin(); it != filter.fields.cend(); ++it) {
        const QString text = it.value();
        if (text.trimmed().isEmpty())
            continue;
        if (isProductField(it.key()) && !lines)
            continue;
        if (it.key() == StatisticsField::Category) {
            bool ok = false;
            const int id = TextBefore(text.trimmed(), QStringLiteral(")")).trimmed().toInt(&ok);
            if (!ok)
                throw AppError(QStringLiteral("商品类别“%1”无效。").arg(text.trimmed()));
            parts << columnOf(it.key()) + QStringLiteral("=?");
            s.values << id;
            continue;
        }
        // A customer name is matched as the picker gave it, the others without outer blanks.
        const bool asGiven =
            it.key() == StatisticsField::Customer ||
            (it.key() == StatisticsField::Handler && kind == StatisticsKind::LineProfit);
        parts << columnOf(it.key()) + QStringLiteral("=?");
        s.values << (asGiven ? text : text.trimmed());
    }
    if (kind == StatisticsKind::Receivables)
        parts << QStringLiteral("a.YSMONEY<>a.GETEDMONEY");
    if (!auditedOnly && filter.audit == AuditFilter::Audited)
        parts << QStringLiteral("a.ISSH=TRUE");
    else if (!auditedOnly && filter.audit == AuditFilter::Unaudited)
        parts << QStringLiteral("a.ISSH=FALSE");
    s.sql = QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
    return s;
}

RecordSet StatisticsService::select(const Statement &statement)
{
    QSqlQuery q = m_dm.query();
    q.setForwardOnly(true);
    if (!q.prepare(statement.sql))
        throw AppError(QString(), FirebirdConnection::errorText(q.lastError()));
    for (int i = 0; i < statement.values.size(); ++i)
        q.bindValue(i, statement.values.at(i));
    if (!q.exec())
        throw AppError(QString(), FirebirdConnection::errorText(q.lastError()));
    return RecordSet::read(q);
}

RecordSet StatisticsService::page(StatisticsKind kind, const StatisticsFilter &filter,
                                  int pageIndex, int pageSize)
{
    if (!pagedInDatabase(kind))
        return run(kind, filter).page(pageIndex, pageSize);
    Statement s = statement(kind, filter);
    const qint64 size = qMax(1, pageSize);
    const qint64 first = qint64(qMax(0, pageIndex)) * size + 1;
    s.sql += QStringLiteral(" ROWS %1 TO %2").arg(first).arg(first + size - 1);
    return select(s);
}

RecordSet StatisticsService::run(StatisticsKind kind, const StatisticsFilter &filter)
{
    return select(statement(kind, filter));
}

StatisticsService::Statement StatisticsService::statement(StatisticsKind kind,
                                                          const StatisticsFilter &filter)
{
    const Statement where = condition(kind, filter);
    Statement s;
    s.values = where.values;
    switch (kind) {
    case StatisticsKind::DeliveryDetail:
        s.sql = QStringLiteral(
                    "SELECT a.*, b.SPCODE, b.SPNAME, b.SPKG, b.SPDW, b.SPPINPAI, b.SPCOLOR,"
                    " b.SPSN, b.SPPRICE, b.SPQTY, b.JK, b.JKPRICE, b.SPMONEY, b.SH, b.SPNOTE,"
                    " b.SPINPRICE, b.SPINMONEY, c.CLASSID") +
                LineJoin + where.sql;
        break;
    case StatisticsKind::LineProfit:
        s.sql =
            QStringLiteral("SELECT a.DDATE, b.BILLCODE, a.CUSCODE, a.CUSNAME, a.BILLMAN, b.SPCODE,"
                           " b.SPNAME, b.SPKG, b.SPDW, b.SPPINPAI, b.SPCOLOR, b.SPSN, b.SPQTY,"
                           " b.SPPRICE, b.JK, b.JKPRICE, b.SPMONEY, b.SPINPRICE, b.SPINMONEY,"
                           " COALESCE(b.SPMONEY,0)-COALESCE(b.SPINMONEY,0) AS MYMONEY") +
            LineJoin + where.sql;
        break;
    case StatisticsKind::ProductByDay:
    case StatisticsKind::ProductByMonth:
    case StatisticsKind::ProductByYear: {
        // One row per period and product texts as written on the lines. The database groups
        // in its sort order, which keeps the pages stable.
        const QString period = periodExpression(kind, QStringLiteral("a"));
        QStringList texts;
        for (const QString &t : productTexts())
            texts << QStringLiteral("b.") + t;
        s.sql = QStringLiteral("SELECT ") + period + QStringLiteral(" AS DDATE, ") +
                texts.join(QStringLiteral(", ")) +
                QStringLiteral(", SUM(b.SPQTY) AS SPQTY, SUM(b.SPMONEY) AS SPMONEY") + LineJoin +
                where.sql + QStringLiteral(" GROUP BY ") + period + QStringLiteral(", ") +
                texts.join(QStringLiteral(", "));
        break;
    }
    case StatisticsKind::Receivables:
        s.sql = QStringLiteral("SELECT a.CUSCODE, a.CUSNAME, SUM(a.BILLMONEY) AS BILLMONEY,"
                               " SUM(a.YHMONEY) AS YHMONEY, SUM(a.YSMONEY) AS YSMONEY,"
                               " SUM(a.GETEDMONEY) AS GETEDMONEY,"
                               " SUM(a.YSMONEY)-SUM(a.GETEDMONEY) AS NOGETMONEY FROM BUSBILL a") +
                where.sql + QStringLiteral(" GROUP BY a.CUSCODE, a.CUSNAME");
        break;
    case StatisticsKind::BillsByDay:
    case StatisticsKind::BillsByMonth:
    case StatisticsKind::BillsByYear: {
        const QString period = periodExpression(kind, QStringLiteral("a"));
        s.sql = QStringLiteral("SELECT ") + period +
                QStringLiteral(" AS DDATE, SUM(a.BILLMONEY) AS BILLMONEY,"
                               " SUM(a.YHMONEY) AS YHMONEY, SUM(a.YSMONEY) AS YSMONEY,"
                               " SUM(a.GETEDMONEY) AS GETEDMONEY FROM BUSBILL a") +
                where.sql + QStringLiteral(" GROUP BY ") + period;
        break;
    }
    case StatisticsKind::CustomerTotals:
        s.sql = QStringLiteral("SELECT a.CUSCODE, a.CUSNAME, SUM(a.BILLMONEY) AS BILLMONEY,"
                               " SUM(a.BILLQTY) AS BILLQTY, SUM(a.YHMONEY) AS YHMONEY,"
                               " SUM(a.YSMONEY) AS YSMONEY, SUM(a.GETEDMONEY) AS GETEDMONEY"
                               " FROM BUSBILL a") +
                where.sql + QStringLiteral(" GROUP BY a.CUSCODE, a.CUSNAME");
        break;
    case StatisticsKind::HandlerTotals:
        s.sql = QStringLiteral("SELECT a.BILLMAN, SUM(a.BILLMONEY) AS BILLMONEY,"
                               " SUM(a.BILLQTY) AS BILLQTY, SUM(a.YHMONEY) AS YHMONEY,"
                               " SUM(a.YSMONEY) AS YSMONEY, SUM(a.GETEDMONEY) AS GETEDMONEY"
                               " FROM BUSBILL a") +
                where.sql + QStringLiteral(" GROUP BY a.BILLMAN");
        break;
    case StatisticsKind::BillProfit:
        // The cost of each note is summed over its lines through the line index, not grouped
        // with the note's wide texts; a note without lines has no cost sum and is left out, as an
        // inner join of its lines would.
        s.sql = QStringLiteral(
                    "SELECT x.BILLCODE, x.DDATE, x.CUSCODE, x.CUSNAME, x.BILLMAN, x.BILLMONEY,"
                    " x.YHMONEY, x.YSMONEY, x.SPINMONEY,"
                    " COALESCE(x.YSMONEY,0)-x.SPINMONEY AS MYMONEY FROM ("
                    "SELECT a.BILLCODE, a.DDATE, a.CUSCODE, a.CUSNAME, a.BILLMAN, a.BILLMONEY,"
                    " a.YHMONEY, a.YSMONEY, (SELECT SUM(COALESCE(b.SPINMONEY,0)) FROM BUSBILL_2 b"
                    " WHERE b.BILLCODE=a.BILLCODE) AS SPINMONEY FROM BUSBILL a") +
                where.sql + QStringLiteral(") x WHERE x.SPINMONEY IS NOT NULL");
        break;
    }
    return s;
}
