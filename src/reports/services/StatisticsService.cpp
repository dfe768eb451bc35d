#include "StatisticsService.h"

#include "AppError.h"
#include "Decimal.h"
#include "DirectQuery.h"
#include "FirebirdConnection.h"
#include "SqlStatement.h"
#include "Tdm.h"
#include "TextHelpers.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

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

bool isProductKind(StatisticsKind kind)
{
    return kind == StatisticsKind::ProductByDay || kind == StatisticsKind::ProductByMonth ||
           kind == StatisticsKind::ProductByYear;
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

// The number before the ")" of a category text.
int categoryId(const QString &text)
{
    bool ok = false;
    const int id = TextBefore(text.trimmed(), QStringLiteral(")")).trimmed().toInt(&ok);
    if (!ok)
        throw AppError(QStringLiteral("商品类别“%1”无效。").arg(text.trimmed()));
    return id;
}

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
        const QString &text = it.value();
        if (text.trimmed().isEmpty())
            continue;
        if (isProductField(it.key()) && !lines)
            continue;
        if (it.key() == StatisticsField::Category) {
            // The product totals choose the category among the products they read.
            if (isProductKind(kind))
                continue;
            parts << columnOf(it.key()) + QStringLiteral("=?");
            s.values << categoryId(text);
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
    QSqlQuery q = SqlStatement::runReconnecting([this] { return m_dm.database(); }, statement.sql,
                                                statement.values, SqlStatement::Rows::ForwardOnly);
    return RecordSet::read(q);
}

RecordSet StatisticsService::page(StatisticsKind kind, const StatisticsFilter &filter,
                                  int pageIndex, int pageSize)
{
    if (!pagedInDatabase(kind))
        return run(kind, filter).page(pageIndex, pageSize);
    const qint64 size = qMax(1, pageSize);
    if (isProductKind(kind))
        return productTotals(kind, filter, qint64(qMax(0, pageIndex)) * size, size);
    Statement s = statement(kind, filter);
    const qint64 first = qint64(qMax(0, pageIndex)) * size + 1;
    s.sql += QStringLiteral(" ROWS %1 TO %2").arg(first).arg(first + size - 1);
    return select(s);
}

RecordSet StatisticsService::run(StatisticsKind kind, const StatisticsFilter &filter)
{
    if (isProductKind(kind))
        return productTotals(kind, filter, 0, -1);
    return select(statement(kind, filter));
}

namespace {
// Texts compare as the database compares them: trailing blanks do not count.
std::string_view withoutTrailingBlanks(std::string_view text)
{
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// An exact number of a line as a Decimal (four places, as the line columns keep).
Decimal decimalOf(const DirectQuery::Row &row, int column)
{
    const qint64 raw = row.scaled(column);
    const int scale = row.scale(column);
    if (scale == -Decimal::Places)
        return Decimal::fromRaw(raw);
    QString digits = QString::number(raw < 0 ? 0 - quint64(raw) : quint64(raw));
    if (scale < 0) {
        const int decimals = -scale;
        if (digits.size() <= decimals)
            digits = QString(decimals - digits.size() + 1, QLatin1Char('0')) + digits;
        digits.insert(digits.size() - decimals, QLatin1Char('.'));
    } else {
        digits += QString(scale, QLatin1Char('0'));
    }
    const std::optional<Decimal> d = Decimal::parse(raw < 0 ? QLatin1Char('-') + digits : digits);
    if (!d)
        throw AppError(QString(), QStringLiteral("数值 %1 超出范围。").arg(digits));
    return *d;
}

constexpr int ProductTextCount = StatisticsService::ProductGroup::TextCount;
using ProductGroup = StatisticsService::ProductGroup;

// In the order of the grouping: the period, then each text, null first, trailing blanks ignored.
bool groupBefore(const ProductGroup &a, const ProductGroup &b)
{
    if (a.period != b.period)
        return a.period < b.period;
    for (int i = 0; i < ProductTextCount; ++i) {
        if (a.null[i] || b.null[i]) {
            if (a.null[i] != b.null[i])
                return a.null[i];
            continue;
        }
        const int c = QStringView(a.texts[i])
                          .left(a.trimmed[i])
                          .compare(QStringView(b.texts[i]).left(b.trimmed[i]));
        if (c != 0)
            return c < 0;
    }
    return false;
}

int periodOf(StatisticsKind kind, const QDate &date)
{
    switch (kind) {
    case StatisticsKind::ProductByMonth:
        return date.year() * 100 + date.month();
    case StatisticsKind::ProductByYear:
        return date.year();
    default:
        return int(date.toJulianDay());
    }
}

// The period column as the grouped statement gives it: the date, "yyyy-mm" or "yyyy".
QVariant periodValue(StatisticsKind kind, int period)
{
    switch (kind) {
    case StatisticsKind::ProductByMonth:
        return QStringLiteral("%1-%2")
            .arg(period / 100, 4, 10, QLatin1Char('0'))
            .arg(period % 100, 2, 10, QLatin1Char('0'));
    case StatisticsKind::ProductByYear:
        return QStringLiteral("%1").arg(period, 4, 10, QLatin1Char('0'));
    default:
        return QDate::fromJulianDay(period);
    }
}
} // namespace

namespace {
// The codes of the products that still exist (of the chosen category, when one is chosen),
// without trailing blanks.
std::unordered_set<std::string> existingProducts(DirectQuery &reader,
                                                 const StatisticsFilter &filter)
{
    std::unordered_set<std::string> products;
    QString sql = QStringLiteral("SELECT SPCODE FROM ZLSPINFO");
    QVariantList values;
    const QString category = filter.fields.value(StatisticsField::Category);
    if (!category.trimmed().isEmpty()) {
        sql += QStringLiteral(" WHERE CLASSID=?");
        values << categoryId(category);
    }
    reader.run(sql, values, [&](const DirectQuery::Row &row) {
        if (!row.isNull(0))
            products.emplace(withoutTrailingBlanks(row.text(0)));
    });
    return products;
}

// The last day of the stretch of whole periods that starts on `from`: a month for the day and
// month totals, a year for the year totals.
QDate stretchEnd(StatisticsKind kind, const QDate &from)
{
    if (kind == StatisticsKind::ProductByYear)
        return QDate(from.year(), 12, 31);
    return QDate(from.year(), from.month(), from.daysInMonth());
}
} // namespace

namespace {
// Adds up lines into product groups with the grouping rules of the database: one group per
// period and product texts, a null text apart from an empty one, trailing blanks not counted,
// and only lines of the given products. A line's columns 1 to 7 are the texts, 8 the quantity
// and 9 the amount.
class ProductGrouper
{
public:
    explicit ProductGrouper(const std::unordered_set<std::string> &products) : m_products(products)
    {
        m_index.reserve(4096);
    }

    void add(int period, const DirectQuery::Row &row)
    {
        if (row.isNull(1))
            return;
        // The key: the period, then each text by its length (0 for null) and its bytes.
        m_key.assign(reinterpret_cast<const char *>(&period), sizeof period);
        for (int i = 0; i < ProductTextCount; ++i) {
            quint16 length = 0;
            std::string_view text;
            if (!row.isNull(i + 1)) {
                text = withoutTrailingBlanks(row.text(i + 1));
                length = quint16(text.size() + 1);
            }
            m_key.append(reinterpret_cast<const char *>(&length), sizeof length);
            m_key.append(text);
        }
        auto at = m_index.find(m_key);
        if (at == m_index.end()) {
            const std::string code(withoutTrailingBlanks(row.text(1)));
            if (m_products.find(code) == m_products.end()) {
                m_index.emplace(m_key, Dropped);
                return;
            }
            ProductGroup g;
            g.period = period;
            for (int i = 0; i < ProductTextCount; ++i) {
                g.null[i] = row.isNull(i + 1);
                const std::string_view text = row.text(i + 1);
                g.texts[i] = QString::fromUtf8(text.data(), qsizetype(text.size()));
                qsizetype n = g.texts[i].size();
                while (n > 0 && g.texts[i].at(n - 1) == QLatin1Char(' '))
                    --n;
                g.trimmed[i] = n;
            }
            m_groups.push_back(std::move(g));
            at = m_index.emplace(m_key, m_groups.size() - 1).first;
        }
        if (at->second == Dropped)
            return;
        ProductGroup &g = m_groups[at->second];
        if (!row.isNull(8)) {
            g.qty += decimalOf(row, 8);
            g.hasQty = true;
        }
        if (!row.isNull(9)) {
            g.money += decimalOf(row, 9);
            g.hasMoney = true;
        }
    }

    size_t size() const { return m_groups.size(); }

    // The groups in the order of the grouping.
    std::vector<ProductGroup> take()
    {
        std::sort(m_groups.begin(), m_groups.end(), groupBefore);
        m_index.clear();
        return std::move(m_groups);
    }

private:
    // Lines of a product not given are dropped.
    static constexpr size_t Dropped = size_t(-1);
    const std::unordered_set<std::string> &m_products;
    std::unordered_map<std::string, size_t> m_index;
    std::vector<ProductGroup> m_groups;
    std::string m_key;
};

// The filter without its conditions on the lines' product texts.
StatisticsFilter withoutProductFields(const StatisticsFilter &filter)
{
    StatisticsFilter notes = filter;
    for (auto it = notes.fields.begin(); it != notes.fields.end();) {
        if (isProductField(it.key()))
            it = notes.fields.erase(it);
        else
            ++it;
    }
    return notes;
}

// The products read first, before what they cost tells whether to read on by product.
constexpr qsizetype FirstCodes = 128;
// Firebird takes at most 1500 values in an IN list.
constexpr qsizetype MostCodesAtOnce = 1000;
} // namespace

std::vector<StatisticsService::ProductGroup>
StatisticsService::productGroups(DirectQuery &reader, StatisticsKind kind,
                                 const StatisticsFilter &filter,
                                 const std::unordered_set<std::string> &products)
{
    // Grouping the lines in the database on seven wide texts makes it sort several kilobytes per
    // line: a year of lines took many seconds. The lines are read straight from the client
    // library instead and totalled here (ProductGrouper).
    const Statement lines = statement(kind, filter);
    ProductGrouper grouper(products);
    reader.run(lines.sql, lines.values,
               [&](const DirectQuery::Row &row) { grouper.add(periodOf(kind, row.date(0)), row); });
    return grouper.take();
}

std::vector<StatisticsService::ProductGroup> StatisticsService::leadingProductGroups(
    DirectQuery &reader, StatisticsKind kind, const StatisticsFilter &filter,
    const std::unordered_set<std::string> &products, qint64 wanted)
{
    // The rows of one period come in the order of the product code first, so the first rows of
    // a year are those of its first products: their lines are read by product code (all dates),
    // kept when their note is one of the period's, a batch of products after the other until
    // the rows asked for are complete. A year's lines are several kilobytes each once read;
    // this reads a small share of them for the first pages.
    const int period = periodOf(kind, filter.begin);
    Statement notesSql = condition(kind, withoutProductFields(filter));
    notesSql.sql = QStringLiteral("SELECT a.BILLCODE FROM BUSBILL a") + notesSql.sql;
    std::unordered_set<std::string> notes;
    reader.run(notesSql.sql, notesSql.values, [&](const DirectQuery::Row &row) {
        notes.emplace(withoutTrailingBlanks(row.text(0)));
    });
    if (qsizetype(notes.size()) <= m_fewNotes)
        return productGroups(reader, kind, filter, products);

    // The products in the order of the rows.
    std::vector<QString> codes;
    codes.reserve(products.size());
    for (const std::string &code : products)
        codes.push_back(QString::fromUtf8(code.data(), qsizetype(code.size())));
    std::sort(codes.begin(), codes.end(),
              [](const QString &a, const QString &b) { return a.compare(b) < 0; });

    // The conditions on the lines' own texts, as the line statement has them.
    QString lineConditions;
    QVariantList lineValues;
    for (auto it = filter.fields.cbegin(); it != filter.fields.cend(); ++it) {
        if (!isProductField(it.key()) || it.key() == StatisticsField::Category ||
            it.value().trimmed().isEmpty())
            continue;
        lineConditions += QStringLiteral(" AND ") + columnOf(it.key()) + QStringLiteral("=?");
        lineValues << it.value().trimmed();
    }

    ProductGrouper grouper(products);
    size_t done = 0;
    qint64 linesRead = 0, linesKept = 0;
    // The first batch also tells what reading on by product will cost.
    qsizetype batch = qBound<qsizetype>(32, qsizetype(wanted) + 16, FirstCodes);
    while (done < codes.size()) {
        const size_t end = qMin(codes.size(), done + size_t(batch));
        QStringList marks;
        QVariantList values;
        for (size_t i = done; i < end; ++i) {
            marks << QStringLiteral("?");
            values << codes[i];
        }
        values += lineValues;
        const QString sql =
            QStringLiteral("SELECT b.BILLCODE, b.SPCODE, b.SPNAME, b.SPKG, b.SPDW, b.SPPINPAI,"
                           " b.SPCOLOR, b.SPSN, b.SPQTY, b.SPMONEY FROM BUSBILL_2 b"
                           " WHERE b.SPCODE IN (") +
            marks.join(QLatin1Char(',')) + QLatin1Char(')') + lineConditions;
        std::string note;
        reader.run(sql, values, [&](const DirectQuery::Row &row) {
            ++linesRead;
            if (row.isNull(0))
                return;
            note.assign(withoutTrailingBlanks(row.text(0)));
            if (notes.find(note) == notes.end())
                return;
            ++linesKept;
            grouper.add(period, row);
        });
        done = end;
        if (qint64(grouper.size()) >= wanted)
            break;
        // Reading on by product costs more than reading the period's lines at once when the
        // rows are few per product (a narrow filter) or many are asked for (a late page): the
        // lines kept so far tell how many the period holds, the lines and rows read so far how
        // many lines the rest will cost.
        const double perCode = double(linesRead) / double(done);
        const double periodLines = double(linesKept) / double(done) * double(codes.size());
        const double groupsPerCode = double(qMax<size_t>(1, grouper.size())) / double(done);
        const double codesLeft =
            qMin(double(codes.size() - done),
                 double(wanted - qint64(grouper.size())) / groupsPerCode * 1.25 + 16);
        if (double(linesRead) + perCode * codesLeft > periodLines)
            return productGroups(reader, kind, filter, products);
        batch = qBound<qsizetype>(32, qsizetype(codesLeft), MostCodesAtOnce);
    }
    return grouper.take();
}

RecordSet StatisticsService::productTotals(StatisticsKind kind, const StatisticsFilter &filter,
                                           qint64 first, qint64 count)
{
    DirectQuery reader(m_dm.database());
    const std::unordered_set<std::string> products = existingProducts(reader, filter);
    // The rows come in the order of their periods, so the stretches of whole periods are added
    // up one after the other until the rows asked for are there: the first page of a year of
    // months reads the first month only.
    std::vector<ProductGroup> groups;
    const qint64 wanted = count < 0 ? -1 : first + count;
    QDate from = filter.begin;
    while (from.isValid() && filter.end.isValid() && from <= filter.end &&
           (wanted < 0 || qint64(groups.size()) < wanted)) {
        StatisticsFilter stretch = filter;
        stretch.begin = from;
        stretch.end = qMin(stretchEnd(kind, from), filter.end);
        // A year is one period: its first rows can be read product by product.
        std::vector<ProductGroup> part = wanted >= 0 && kind == StatisticsKind::ProductByYear
                                             ? leadingProductGroups(reader, kind, stretch, products,
                                                                    wanted - qint64(groups.size()))
                                             : productGroups(reader, kind, stretch, products);
        groups.insert(groups.end(), std::make_move_iterator(part.begin()),
                      std::make_move_iterator(part.end()));
        from = stretch.end.addDays(1);
    }

    RecordSet result;
    result.fields << QStringLiteral("DDATE") << productTexts() << QStringLiteral("SPQTY")
                  << QStringLiteral("SPMONEY");
    const qint64 last = count < 0 ? qint64(groups.size()) : qMin(qint64(groups.size()), wanted);
    for (qint64 r = first; r < last; ++r) {
        const ProductGroup &g = groups[size_t(r)];
        QVector<QVariant> row;
        row.reserve(2 + ProductTextCount + 2);
        row << periodValue(kind, g.period);
        for (int i = 0; i < ProductTextCount; ++i)
            row << (g.null[i] ? QVariant() : QVariant(g.texts[i]));
        row << (g.hasQty ? QVariant::fromValue(g.qty) : QVariant());
        row << (g.hasMoney ? QVariant::fromValue(g.money) : QVariant());
        result.rows.append(std::move(row));
    }
    return result;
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
    case StatisticsKind::ProductByYear:
        // The lines that the product totals add up (see productTotals()).
        s.sql = QStringLiteral("SELECT a.DDATE, b.SPCODE, b.SPNAME, b.SPKG, b.SPDW, b.SPPINPAI,"
                               " b.SPCOLOR, b.SPSN, b.SPQTY, b.SPMONEY FROM BUSBILL a"
                               " JOIN BUSBILL_2 b ON a.BILLCODE=b.BILLCODE") +
                where.sql;
        break;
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
