/*
 * Turns a statistics kind and a filter into one complete SELECT text, and turns fetched rows into
 * lines of text that can be compared. sql() starts from a statement whose WHERE already ends in a
 * date range, then appends filter fragments that are either empty or begin with AND, so an unused
 * filter simply vanishes. The GROUP BY, where a kind has one, comes last. For a comparison,
 * comparedFields() names the columns of the kind and canonicalRows() picks them out of a fetched
 * set by name. The functions keep no state between calls.
 */
#include "PlainStatisticsSql.h"

#include "Decimal.h"
#include "SqlQuote.h"
#include "TextHelpers.h"

#include <QDate>
#include <algorithm>

namespace {
QString q(const QString &text)
{
    return QuotedStr(text);
}

// Gives the two operands of a BETWEEN, which the statement has already opened. Both days are
// included: begin 2022-01-01 and end 2022-12-31 cover the whole year.
QString dateRange(const StatisticsFilter &f)
{
    return q(f.begin.toString(Qt::ISODate)) + QStringLiteral(" AND ") +
           q(f.end.toString(Qt::ISODate));
}

// One condition, or empty text when the field is blank, so that an unfilled field does not
// restrict the rows. The caller's prefix carries the AND, the column and the operator.
QString field(const StatisticsFilter &f, StatisticsField which, const QString &prefix,
              bool trimmed = true)
{
    const QString text = f.fields.value(which);
    if (text.trimmed().isEmpty())
        return QString();
    // The category is compared with the number ClassID, so what stands before the bracket goes in
    // without quotes: "12)Taps" ends as " AND c.ClassID=12".
    if (which == StatisticsField::Category)
        return prefix + TextBefore(text.trimmed(), QStringLiteral(")"));
    // With trimmed false the value is compared with its blanks, so " Ann" stays " Ann"; the test
    // for a blank field above ignores them either way.
    return prefix + q(trimmed ? text.trimmed() : text);
}

// Needs the aliases b (note lines) and c (ZLSPINFO) in the statement. Name, size, brand and the
// like are tested on the line, so a product sold under a former name is found by that name; the
// category is tested on the product row.
QString productFilters(const StatisticsFilter &f)
{
    return field(f, StatisticsField::SpCode, QStringLiteral(" AND b.SpCode=")) +
           field(f, StatisticsField::SpName, QStringLiteral(" AND b.SpName=")) +
           field(f, StatisticsField::SpKg, QStringLiteral(" AND b.SpKg=")) +
           field(f, StatisticsField::SpPinPai, QStringLiteral(" AND b.SpPinPai = ")) +
           field(f, StatisticsField::SpColor, QStringLiteral(" and b.SpColor = ")) +
           field(f, StatisticsField::SpSn, QStringLiteral(" and b.SpSn = ")) +
           field(f, StatisticsField::Category, QStringLiteral(" AND c.ClassID="));
}

// Needs the alias a for the note. With withMethods false, MoneyType and ShType are left out even
// when the filter holds them, as for the BillsBy kinds and BillProfit.
QString headerFilters(const StatisticsFilter &f, bool withMethods)
{
    QString s = field(f, StatisticsField::Customer, QStringLiteral(" AND a.CUSNAME="), false) +
                field(f, StatisticsField::Handler, QStringLiteral(" AND a.BILLMAN = "));
    if (withMethods)
        s += field(f, StatisticsField::MoneyType, QStringLiteral(" AND a.MoneyType = ")) +
             field(f, StatisticsField::ShType, QStringLiteral(" AND a.ShType = "));
    return s;
}

// Any setting other than Audited or Unaudited adds no condition, so both sorts of note count. The
// caller names the column because some statements use the alias a and others have none.
QString audit(const StatisticsFilter &f, const QString &column)
{
    if (f.audit == AuditFilter::Audited)
        return QStringLiteral(" AND ") + column + QStringLiteral("=TRUE ");
    if (f.audit == AuditFilter::Unaudited)
        return QStringLiteral(" AND ") + column + QStringLiteral("=FALSE ");
    return QString();
}

// Follows the period in the GROUP BY, hence the leading comma. The texts are those saved on the
// line, so a product sold under two names in one month gives two rows for that month.
const QString ProductGroup =
    QStringLiteral(", b.spcode, b.spname, b.spkg, b.spdw, b.sppinpai, b.spcolor, b.spsn ");
} // namespace

// A kind without a case falls through to the empty text at the end. No statement has an ORDER BY,
// so callers must not rely on the order of the rows.
QString PlainStatisticsSql::sql(StatisticsKind kind, const StatisticsFilter &f)
{
    switch (kind) {
    case StatisticsKind::DeliveryDetail:
        // These are inner joins: a line whose product is gone from ZLSPINFO drops out, and so does
        // a note without lines. The product kinds and LineProfit join the same way.
        return QStringLiteral("select a.*, b.*, c.ClassID from busbill a, busbill_2 b, ZLSPINFO C "
                              " WHERE a.billcode=b.billcode and b.spcode=c.spcode and a.dDate "
                              "BETWEEN ") +
               dateRange(f) + headerFilters(f, true) + productFilters(f) + audit(f, "a.ISSH");
    // Audited notes only, whatever f.audit says. The inequality is tested per note, so settled
    // notes drop out but overpaid ones stay and lower the balance: 100 owed with 60 paid, plus 50
    // owed with 70 paid, gives 150 - 130 = 20.
    case StatisticsKind::Receivables:
        return QStringLiteral("SELECT CUSCODE, CUSNAME, SUM(BILLMONEY) AS BILLMONEY, SUM(YHMONEY) "
                              "AS YHMONEY, SUM(YSMONEY) AS YSMONEY, SUM(GETEDMONEY) AS \n"
                              " GETEDMONEY, SUM(YSMONEY)-SUM(GETEDMONEY) AS NOGETMONEY FROM "
                              "BUSBILL WHERE dDate BETWEEN ") +
               dateRange(f) + field(f, StatisticsField::Customer, " AND CUSNAME = ", false) +
               QStringLiteral(" AND ISSH=TRUE AND YsMoney <> GETEDMONEY  GROUP BY CUSCODE, "
                              "CUSNAME ");
    case StatisticsKind::ProductByDay:
    case StatisticsKind::ProductByMonth:
    case StatisticsKind::ProductByYear: {
        // The period is a leading part of the ISO date: 2022-03-15 gives 2022-03 with 7 characters
        // and 2022 with 4. The same expression goes into the SELECT and the GROUP BY, which must
        // agree.
        const QString period = kind == StatisticsKind::ProductByDay     ? QStringLiteral("A.DDATE")
                               : kind == StatisticsKind::ProductByMonth ? "LEFT(A.DDATE,7)"
                                                                        : "LEFT(A.DDATE,4)";
        // A LEFT expression has no column name of its own, and comparedFields() looks for DDATE;
        // the plain column already bears that name.
        const QString alias =
            kind == StatisticsKind::ProductByDay ? QString() : QStringLiteral(" AS DDATE");
        return QStringLiteral("SELECT ") + period + alias +
               QStringLiteral(", B.SPCODE, B.SPNAME, B.SPKG, B.SPDW, B.SPPINPAI, B.SPCOLOR, "
                              "B.SPSN, SUM(B.SPQTY) AS SPQTY, SUM(B.SPMONEY) AS SPMONEY \n FROM "
                              "BUSBILL A, BUSBILL_2 B, ZLSPINFO C  WHERE a.billcode=b.billcode "
                              "and b.spcode=c.spcode and  a.dDate BETWEEN ") +
               dateRange(f) + headerFilters(f, true) + productFilters(f) + audit(f, "a.IsSH") +
               QStringLiteral(" GROUP BY ") + period + ProductGroup;
    }
    case StatisticsKind::BillsByDay:
    case StatisticsKind::BillsByMonth:
    case StatisticsKind::BillsByYear: {
        // Reads the notes without their lines, because a join would repeat the note's amounts: a
        // note of 100 with 10 lines would add 1000. Product filters therefore have no place here.
        const QString period = kind == StatisticsKind::BillsByDay     ? QStringLiteral("a.DDATE")
                               : kind == StatisticsKind::BillsByMonth ? "LEFT(a.DDATE,7)"
                                                                      : "LEFT(a.DDATE,4)";
        return QStringLiteral("SELECT ") + period +
               QStringLiteral(" AS DDATE, SUM(a.BillMoney) as BillMoney, SUM(a.YHMONEY) AS "
                              "YhMoney, SUM(a.YsMoney) as YsMoney, SUM(a.GetedMoney) as "
                              "GetedMoney \n FROM BUSBILL a WHERE   a.dDate BETWEEN ") +
               dateRange(f) + headerFilters(f, false) + audit(f, "a.IsSH") +
               QStringLiteral(" GROUP BY ") + period;
    }
    case StatisticsKind::CustomerTotals:
    case StatisticsKind::HandlerTotals: {
        // Each of the two kinds applies the filter of its own group only: customer totals ignore a
        // chosen handler, and handler totals a chosen customer. Grouping by code and name gives a
        // customer saved under two names two rows.
        const bool customer = kind == StatisticsKind::CustomerTotals;
        return QStringLiteral("SELECT ") +
               (customer ? QStringLiteral("CUSCODE, CUSNAME") : QStringLiteral("BILLMAN")) +
               QStringLiteral(", SUM(BILLMONEY) AS BILLMONEY, SUM(BILLQTY) AS BILLQTY, "
                              "SUM(YHMONEY) AS YHMONEY, SUM(YSMONEY) AS YSMONEY, SUM(GETEDMONEY) "
                              "AS \n GETEDMONEY FROM BUSBILL WHERE dDate BETWEEN ") +
               dateRange(f) +
               (customer ? field(f, StatisticsField::Customer, " AND CUSNAME = ", false)
                         : field(f, StatisticsField::Handler, " AND BillMan = ", false)) +
               audit(f, "ISSH") +
               (customer ? QStringLiteral(" GROUP BY CUSCODE, CUSNAME")
                         : QStringLiteral(" GROUP BY BILLMAN"));
    }
    case StatisticsKind::BillProfit:
        // The costs are summed over the lines while the note's ysmoney is a grouping column and
        // counts once. A missing cost counts as 0: ysmoney 95 with line costs 40, null and 20
        // gives a profit of 35. f.audit is not consulted; unaudited notes stay out.
        return QStringLiteral(
                   "select a.billcode, a.ddate, a.cuscode, a.cusname, a.billman, a.billmoney, "
                   "a.yhmoney, a.ysmoney,\nSUM(coalesce(b.spinmoney,0)) as spinmoney, "
                   "coalesce(a.ysmoney,0)-sum(coalesce(b.spinmoney,0)) as mymoney from busbill "
                   "a, busbill_2 b  WHERE a.billcode=b.billcode and a.ISSH=TRUE and  a.dDate "
                   "BETWEEN ") +
               dateRange(f) + headerFilters(f, false) +
               QStringLiteral(" GROUP BY a.billcode, a.ddate, a.cuscode, a.cusname, a.billman,  "
                              "a.billmoney, a.yhmoney,  a.ysmoney ");
    case StatisticsKind::LineProfit:
        // Profit here is the line's own spmoney less its cost, not a share of the note's ysmoney,
        // so the lines of a note need not add up to its BillProfit figure. A line of 50 without a
        // cost shows 50.
        return QStringLiteral(
                   "select a.ddate, b.billcode, a.CusCode, a.CusName, a.BillMan, b.spcode, "
                   "b.spname, b.spkg, b.spdw, b.sppinpai, b.spcolor, b.spsn, b.spqty, b.spprice, "
                   "b.jk, b.jkprice, b.spmoney, \nb.spinprice, b.spinmoney, "
                   "coalesce(b.spmoney,0)-coalesce(b.spinmoney,0) as mymoney from busbill a, "
                   "busbill_2 b, zlspinfo c  WHERE a.billcode=b.billcode and a.ISSH=TRUE AND "
                   "b.spcode=c.spcode and  a.dDate BETWEEN ") +
               dateRange(f) + productFilters(f) +
               field(f, StatisticsField::Customer, " AND a.CusName=", false) +
               field(f, StatisticsField::Handler, " AND a.BillMan=", false);
    }
    return QString();
}

// The lists are narrower than some statements: DeliveryDetail selects a.* and b.* but fourteen
// names are compared. A name added here must be a column of both sets.
QStringList PlainStatisticsSql::comparedFields(StatisticsKind kind)
{
    switch (kind) {
    case StatisticsKind::DeliveryDetail:
        return {"DDATE",  "CUSCODE", "CUSNAME", "BILLMAN", "YSMONEY", "ISSH",      "SPCODE",
                "SPNAME", "SPQTY",   "SPPRICE", "SPMONEY", "SH",      "SPINPRICE", "CLASSID"};
    case StatisticsKind::Receivables:
        return {"CUSCODE", "CUSNAME",    "BILLMONEY", "YHMONEY",
                "YSMONEY", "GETEDMONEY", "NOGETMONEY"};
    case StatisticsKind::ProductByDay:
    case StatisticsKind::ProductByMonth:
    case StatisticsKind::ProductByYear:
        return {"DDATE",    "SPCODE",  "SPNAME", "SPKG",  "SPDW",
                "SPPINPAI", "SPCOLOR", "SPSN",   "SPQTY", "SPMONEY"};
    case StatisticsKind::BillsByDay:
    case StatisticsKind::BillsByMonth:
    case StatisticsKind::BillsByYear:
        return {"DDATE", "BILLMONEY", "YHMONEY", "YSMONEY", "GETEDMONEY"};
    case StatisticsKind::CustomerTotals:
        return {"CUSCODE", "CUSNAME", "BILLMONEY", "BILLQTY", "YHMONEY", "YSMONEY", "GETEDMONEY"};
    case StatisticsKind::HandlerTotals:
        return {"BILLMAN", "BILLMONEY", "BILLQTY", "YHMONEY", "YSMONEY", "GETEDMONEY"};
    case StatisticsKind::BillProfit:
        return {"BILLCODE",  "DDATE",   "CUSCODE", "CUSNAME",   "BILLMAN",
                "BILLMONEY", "YHMONEY", "YSMONEY", "SPINMONEY", "MYMONEY"};
    case StatisticsKind::LineProfit:
        return {"DDATE",  "BILLCODE", "CUSCODE", "CUSNAME", "BILLMAN",   "SPCODE",
                "SPNAME", "SPQTY",    "SPPRICE", "SPMONEY", "SPINMONEY", "MYMONEY"};
    }
    return {};
}

QStringList PlainStatisticsSql::canonicalRows(const RecordSet &rows, const QStringList &fields)
{
    // Positions are looked up once per set, so two sets may hold the same fields in a different
    // column order and still give equal lines.
    QList<int> columns;
    for (const QString &f : fields)
        columns << rows.fieldIndex(f);
    QStringList lines;
    lines.reserve(rows.rows.size());
    for (const QVector<QVariant> &row : rows.rows) {
        QStringList cells;
        for (int c : std::as_const(columns)) {
            // A field with a negative index reads as null, so a column the set lacks looks the
            // same as one full of nulls.
            const QVariant v = c >= 0 ? row.value(c) : QVariant();
            // Null gets its own mark, which keeps it apart from empty text. Decimal, date and
            // Boolean values have fixed spellings; other values are trimmed, so padding does not
            // count as a difference.
            if (v.isNull())
                cells << QStringLiteral("<null>");
            else if (const std::optional<Decimal> d =
                         v.metaType().id() == qMetaTypeId<Decimal>()
                             ? std::optional<Decimal>(v.value<Decimal>())
                             : std::optional<Decimal>())
                cells << d->toString();
            else if (v.typeId() == QMetaType::QDate)
                cells << v.toDate().toString(Qt::ISODate);
            else if (v.typeId() == QMetaType::Bool)
                cells << (v.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
            else
                cells << v.toString().trimmed();
        }
        lines << cells.join(QLatin1Char('|'));
    }
    // Equal rows stay as repeated lines, so a row that one set holds twice and the other once
    // still shows up as a difference.
    std::sort(lines.begin(), lines.end());
    return lines;
}
