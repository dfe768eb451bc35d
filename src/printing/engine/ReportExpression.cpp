/*
 * Evaluates expression trees against a ReportEvalContext and converts QVariant values between
 * numbers, texts and truth values. parse yields the tree, check lists unknown names without
 * computing anything, and evaluate walks the tree, going through itself again for child nodes.
 * Missing data is null and not an error: it counts as 0 in arithmetic, as empty text when joined
 * and as false in a condition. Totals over the whole report are kept in the context's totals map,
 * which evaluations share.
 */
#include "ReportExpression.h"

#include "AppError.h"
#include "ReportNumberFormat.h"

#include <QDate>

#include "ReportExprNode.h"
#include "ReportExprParser.h"

namespace {

using Node = ReportExprNode;

// ---- evaluation ----------------------------------------------------------------------------

Decimal number(const QVariant &value, const char *what)
{
    // Null counts as zero, so an empty cell does not make a calculation fail.
    if (value.isNull() || !value.isValid())
        return Decimal();
    const auto d = ReportExpression::toDecimal(value);
    // Text that is no number stops the calculation; what completes the message with the operation
    // that was attempted.
    if (!d)
        throw ReportEvalError(QStringLiteral("“%1”不是数字，不能%2")
                                  .arg(ReportExpression::toText(value), QString::fromUtf8(what)));
    return *d;
}

QVariant dec(Decimal d)
{
    return QVariant::fromValue(d);
}

// Orders two values as -1, 0 or 1 for the comparison operators and for MIN and MAX. The rules are
// tried from nulls to numbers, dates and finally text.
int compareValues(const QVariant &a, const QVariant &b)
{
    const bool aNull = a.isNull() || !a.isValid();
    const bool bNull = b.isNull() || !b.isValid();
    // Two nulls are equal, and a null sorts before any other value.
    if (aNull || bNull)
        return aNull == bNull ? 0 : (aNull ? -1 : 1);
    const bool aNum = ReportExpression::isNumber(a);
    const bool bNum = ReportExpression::isNumber(b);
    // One side of a number type is enough to compare by value: the number 10 against the text "9"
    // gives 10 > 9. Two texts are compared as text, where "10" comes before "9".
    if (aNum || bNum) {
        const auto da = ReportExpression::toDecimal(a);
        const auto db = ReportExpression::toDecimal(b);
        if (da && db)
            return *da < *db ? -1 : (*da > *db ? 1 : 0);
    }
    if (a.metaType() == QMetaType::fromType<QDate>() && b.metaType() == a.metaType())
        return a.toDate() < b.toDate() ? -1 : (a.toDate() > b.toDate() ? 1 : 0);
    // Mixed dates and times end up here as well; their text form starts with the year, so text
    // order follows time order.
    const QString sa = ReportExpression::toText(a);
    const QString sb = ReportExpression::toText(b);
    return sa < sb ? -1 : (sa > sb ? 1 : 0);
}

QVariant fieldValue(const Node &node, const ReportEvalContext &ctx)
{
    // No input, no current row and an unknown field all give null, so a template can be evaluated
    // without data. check reports the unknown field as a warning.
    if (!ctx.input)
        return {};
    const ReportDataSet &set = node.detail ? ctx.input->detail : ctx.input->master;
    // Detail fields follow the row in the context, which totals change while they loop; master
    // fields follow the row chosen in the input.
    const int row = node.detail ? ctx.detailRow : ctx.input->masterCurrentRow;
    if (row < 0 || row >= set.rows.size())
        return {};
    const int column = set.fieldIndex(node.name);
    if (column < 0)
        return {};
    return set.rows.at(row).value(column);
}

// Computes a total by evaluating the argument once for each detail row in scope. For a scope of
// the whole report ctx.totals must point to a map.
QVariant evaluateAggregate(const Node &node, const ReportEvalContext &ctx)
{
    if (!node.pageScope) {
        // The key is the address of the node, so the map may be used only as long as the tree
        // lives and the detail rows stay the same. Page totals are left out because their rows
        // differ from page to page.
        const auto cached = ctx.totals->constFind(&node);
        if (cached != ctx.totals->constEnd())
            return *cached;
    }
    const int rowCount = ctx.input ? int(ctx.input->detail.rows.size()) : 0;
    // The page's rows run from pageFirstRow up to but not including pageEndRow. Clamping keeps
    // them inside the data: 10 to 25 with 18 rows covers rows 10 to 17, and a start beyond the
    // data gives an empty range.
    const int first = node.pageScope ? qBound(0, ctx.pageFirstRow, rowCount) : 0;
    const int end = node.pageScope ? qBound(first, ctx.pageEndRow, rowCount) : rowCount;

    // Works on a copy, so the caller's current row is unchanged after the loop. The copy points to
    // the same totals map, so a report-wide total nested in the argument is computed once.
    ReportEvalContext rowContext = ctx;
    Decimal sum;
    qint64 count = 0;
    QVariant best;
    for (int row = first; row < end; ++row) {
        // Only COUNT gets past the parser without an argument; it counts rows whatever they
        // contain.
        if (node.args.empty()) {
            ++count;
            continue;
        }
        rowContext.detailRow = row;
        rowContext.rowNumber = row + 1;
        const QVariant v = ReportExpression::evaluate(*node.args.front(), rowContext);
        // Nulls are left out of the count as well as the sum: the AVG of 10, null and 20 is 30 / 2
        // = 15, not 10.
        if (v.isNull() || !v.isValid())
            continue;
        ++count;
        if (node.name == QLatin1String("SUM") || node.name == QLatin1String("AVG")) {
            sum += number(v, "求和");
        } else if (node.name == QLatin1String("MIN") || node.name == QLatin1String("MAX")) {
            const int c = best.isValid() ? compareValues(v, best) : 0;
            if (!best.isValid() || (node.name == QLatin1String("MIN") ? c < 0 : c > 0)) {
                // Numeric text is stored as a number so that the next row is compared by value:
                // for MIN over the texts "10" and "9", 10 is kept as a number first, and then 9 is
                // smaller. Comparing two texts would have kept "10".
                const auto d = ReportExpression::toDecimal(v);
                best = d ? dec(*d) : v;
            }
        }
    }
    // With no values SUM, COUNT and AVG give 0, while MIN and MAX give null.
    QVariant result;
    if (node.name == QLatin1String("SUM"))
        result = dec(sum);
    else if (node.name == QLatin1String("COUNT"))
        result = dec(Decimal::fromInt(count));
    else if (node.name == QLatin1String("AVG"))
        result = count == 0 ? dec(Decimal())
                            : dec(sum.dividedRounded(Decimal::fromInt(count), Decimal::Places));
    else
        result = best;
    if (!node.pageScope)
        ctx.totals->insert(&node, result);
    return result;
}

// Makes the same test as collect, but by throwing at evaluation time. callBuiltin counts on it
// when it reads its required arguments by index.
void expectArgs(const Node &node, size_t min, size_t max)
{
    if (node.args.size() < min || node.args.size() > max) {
        const QString count =
            min == max ? QString::number(min) : QStringLiteral("%1 到 %2").arg(min).arg(max);
        throw ReportEvalError(QStringLiteral("函数 %1 需要 %2 个参数").arg(node.spelled, count));
    }
}

// The name in upper case, as the parser stores it, and the smallest and largest number of
// arguments, both allowed.
struct Builtin
{
    const char *name;
    size_t min;
    size_t max;
};

// Each name needs a branch in callBuiltin; a name listed here without one would evaluate to null.
// DATE and NOW are the forms with parentheses, since the bare words are parsed as system values.
const Builtin builtins[] = {
    {"IIF", 3, 3},  {"FORMAT", 2, 2}, {"FORMATDATE", 2, 2}, {"ROUND", 1, 2}, {"LEN", 1, 1},
    {"LEFT", 2, 2}, {"RIGHT", 2, 2},  {"MID", 2, 3},        {"TRIM", 1, 1},  {"ISNULL", 1, 2},
    {"DATE", 0, 0}, {"NOW", 0, 0},    {"UPPER", 1, 1},      {"LOWER", 1, 1}};

const Builtin *findBuiltin(const QString &upper)
{
    for (const Builtin &b : builtins) {
        if (upper == QLatin1String(b.name))
            return &b;
    }
    return nullptr;
}

int intArg(const QVariant &value)
{
    // raw() holds the value multiplied by Decimal::Scale. Rounding to whole units first makes the
    // division exact: 2.6 becomes 3, not 2.
    return int(number(value, "作为整数").rounded(0).raw() / Decimal::Scale);
}

QVariant callBuiltin(const Node &node, const ReportEvalContext &ctx)
{
    // Arguments are evaluated when a branch asks for them, not beforehand. Thus IIF(x = 0, 0, 10 /
    // x) never divides by zero, because only the chosen side is computed.
    const auto arg = [&](size_t i) { return ReportExpression::evaluate(*node.args.at(i), ctx); };
    const QString &f = node.name;
    if (f == QLatin1String("IIF"))
        return ReportExpression::toBool(arg(0)) ? arg(1) : arg(2);
    if (f == QLatin1String("FORMAT")) {
        const QVariant v = arg(0);
        const QString pattern = ReportExpression::toText(arg(1));
        // Dates take a date pattern and other values a number pattern; a null gives empty text
        // instead of a formatted zero.
        if (v.metaType() == QMetaType::fromType<QDate>())
            return v.toDate().toString(pattern);
        if (v.metaType() == QMetaType::fromType<QDateTime>())
            return v.toDateTime().toString(pattern);
        if (v.isNull() || !v.isValid())
            return QString();
        return ReportNumberFormat::format(number(v, "格式化"), pattern);
    }
    if (f == QLatin1String("FORMATDATE")) {
        // The arguments are the other way round from FORMAT: the pattern comes first, then the
        // value.
        const QVariant v = arg(1);
        const QString pattern = ReportExpression::toText(arg(0));
        if (v.metaType() == QMetaType::fromType<QDateTime>())
            return v.toDateTime().toString(pattern);
        QDate date = v.toDate();
        // A value that does not convert directly is tried again by the first ten characters of its
        // text, the length of yyyy-MM-dd. If that fails too, the result is empty text.
        if (!date.isValid())
            date = QDate::fromString(ReportExpression::toText(v).left(10), Qt::ISODate);
        return date.isValid() ? date.toString(pattern) : QString();
    }
    if (f == QLatin1String("ROUND")) {
        // Without a second argument the result is a whole number. Places outside 0 to
        // Decimal::Places are clamped, so -2 rounds like 0.
        const int places = node.args.size() > 1 ? intArg(arg(1)) : 0;
        return dec(number(arg(0), "取整").rounded(qBound(0, places, Decimal::Places)));
    }
    if (f == QLatin1String("LEN"))
        return dec(Decimal::fromInt(ReportExpression::toText(arg(0)).size()));
    if (f == QLatin1String("LEFT"))
        return ReportExpression::toText(arg(0)).left(qMax(0, intArg(arg(1))));
    if (f == QLatin1String("RIGHT"))
        return ReportExpression::toText(arg(0)).right(qMax(0, intArg(arg(1))));
    if (f == QLatin1String("MID")) {
        const QString s = ReportExpression::toText(arg(0));
        // Positions count from 1 as in the template language, while QString counts from 0:
        // MID('abcdef', 2, 3) starts at index 1 and gives bcd. A start of 0 or less means the
        // first character.
        const int start = qMax(1, intArg(arg(1))) - 1;
        return node.args.size() > 2 ? s.mid(start, qMax(0, intArg(arg(2)))) : s.mid(start);
    }
    if (f == QLatin1String("TRIM"))
        return ReportExpression::toText(arg(0)).trimmed();
    if (f == QLatin1String("UPPER"))
        return ReportExpression::toText(arg(0)).toUpper();
    if (f == QLatin1String("LOWER"))
        return ReportExpression::toText(arg(0)).toLower();
    if (f == QLatin1String("ISNULL")) {
        const QVariant v = arg(0);
        // Empty text counts as null too. With two arguments the second one is the replacement and
        // is evaluated only when it is needed.
        const bool isNull = v.isNull() || !v.isValid() ||
                            (v.typeId() == QMetaType::QString && v.toString().isEmpty());
        if (node.args.size() == 1)
            return isNull;
        return isNull ? arg(1) : v;
    }
    // The time comes from the context and not from the clock, so expressions evaluated with the
    // same context agree.
    if (f == QLatin1String("DATE"))
        return ctx.now.date();
    if (f == QLatin1String("NOW"))
        return ctx.now;
    return {};
}

QVariant evaluateBinary(const Node &node, const ReportEvalContext &ctx)
{
    const QString &op = node.name;
    // and and or are handled before both operands are evaluated below, so the right side is
    // skipped once the left side decides: "n <> 0 and 10 / n > 1" does not divide when n is 0.
    if (op == QLatin1String("and")) {
        return ReportExpression::toBool(ReportExpression::evaluate(*node.args[0], ctx)) &&
               ReportExpression::toBool(ReportExpression::evaluate(*node.args[1], ctx));
    }
    if (op == QLatin1String("or")) {
        return ReportExpression::toBool(ReportExpression::evaluate(*node.args[0], ctx)) ||
               ReportExpression::toBool(ReportExpression::evaluate(*node.args[1], ctx));
    }
    const QVariant a = ReportExpression::evaluate(*node.args[0], ctx);
    const QVariant b = ReportExpression::evaluate(*node.args[1], ctx);
    if (op == QLatin1String("&"))
        return ReportExpression::toText(a) + ReportExpression::toText(b);
    if (op == QLatin1String("+")) {
        // Numbers add (the driver may deliver them as text); anything else joins as text.
        const auto numeric = [](const QVariant &v) {
            return v.isNull() || !v.isValid() || ReportExpression::toDecimal(v).has_value();
        };
        // A null counts as numeric and adds 0. The text "3" + 4 gives 7, "A" + 4 joins, and so
        // does a date plus a number, because toDecimal refuses dates. The operator & joins in
        // every case.
        if (numeric(a) && numeric(b))
            return dec(number(a, "相加") + number(b, "相加"));
        return ReportExpression::toText(a) + ReportExpression::toText(b);
    }
    if (op == QLatin1String("-"))
        return dec(number(a, "相减") - number(b, "相减"));
    if (op == QLatin1String("*"))
        return dec(number(a, "相乘") * number(b, "相乘"));
    if (op == QLatin1String("/") || op == QLatin1String("%")) {
        const Decimal x = number(a, "相除");
        const Decimal y = number(b, "相除");
        // Covers / and % alike.
        if (y.isZero())
            throw ReportEvalError(QStringLiteral("除数为零"));
        if (op == QLatin1String("/"))
            return dec(x / y);
        // The quotient is rounded to a whole number and lowered by one if it was rounded up. For 7
        // % 4, 1.75 becomes 2, 2 * 4 = 8 exceeds 7, so 1 is used and the remainder is 3. With a
        // negative divisor the product's test is reversed. The remainder takes the sign of the
        // divisor: -7 % 4 uses -2 and gives 1.
        const Decimal whole = x.dividedRounded(y, 0);
        Decimal truncated = whole;
        if ((whole * y > x && y > Decimal()) || (whole * y < x && y < Decimal()))
            truncated = whole - Decimal::fromInt(1);
        return dec(x - truncated * y);
    }
    // The operators that remain are the six comparisons; >= is the one left for the last line.
    const int c = compareValues(a, b);
    if (op == QLatin1String("="))
        return c == 0;
    if (op == QLatin1String("<>"))
        return c != 0;
    if (op == QLatin1String("<"))
        return c < 0;
    if (op == QLatin1String(">"))
        return c > 0;
    if (op == QLatin1String("<="))
        return c <= 0;
    return c >= 0;
}

// Gathers problems over the whole tree instead of stopping at the first, so a user sees them
// together. Nothing is evaluated.
void collect(const Node &node, const ReportEvalContext &ctx, QStringList &errors,
             QStringList *warnings)
{
    switch (node.kind) {
    case Node::Variable:
        if (!ctx.variables.contains(node.name))
            errors << QStringLiteral("未知的变量“%1”").arg(node.spelled);
        break;
    case Node::Field:
        // An unknown field is only a warning, since it evaluates to null. An empty field list
        // means the columns are not known, and then no field is questioned.
        if (ctx.input && warnings) {
            const ReportDataSet &set = node.detail ? ctx.input->detail : ctx.input->master;
            if (!set.fields.isEmpty() && set.fieldIndex(node.name) < 0)
                *warnings << QStringLiteral("没有字段“%1”").arg(node.spelled);
        }
        break;
    case Node::Call:
        // Built-in functions take precedence over context functions of the same name, in the same
        // order as in evaluateNode.
        if (const Builtin *b = findBuiltin(node.name)) {
            if (node.args.size() < b->min || node.args.size() > b->max)
                errors << QStringLiteral("函数 %1 的参数个数不对").arg(node.spelled);
        } else if (!ctx.functions.contains(node.name)) {
            errors << QStringLiteral("未知的函数“%1”").arg(node.spelled);
        }
        break;
    default:
        break;
    }
    for (const ReportExprPtr &arg : node.args)
        collect(*arg, ctx, errors, warnings);
}

// Looks for a node that passes the test, parents before children, and stops at the first. The flag
// tells the test whether some aggregate encloses the node; an aggregate itself is tested with the
// flag of its surroundings.
bool anyNode(const Node &node, bool insideAggregate,
             const std::function<bool(const Node &, bool)> &test)
{
    if (test(node, insideAggregate))
        return true;
    const bool inside = insideAggregate || node.kind == Node::Aggregate;
    for (const ReportExprPtr &arg : node.args) {
        if (anyNode(*arg, inside, test))
            return true;
    }
    return false;
}

} // namespace

// Turns the exception of a syntax error into a null pointer and a message that quotes the
// expression; error may be null when the message is not wanted.
ReportExprPtr ReportExpression::parse(const QString &text, QString *error)
{
    try {
        if (text.trimmed().isEmpty())
            throw ReportEvalError(QStringLiteral("表达式为空"));
        return ReportExprParser::parse(text);
    } catch (const ReportEvalError &e) {
        if (error)
            *error = QStringLiteral("表达式“%1”有误：%2").arg(text.trimmed(), e.message());
        return nullptr;
    }
}

namespace {

// What an arithmetic failure names: the operator or the function that was being computed.
QString operationName(const ReportExprNode &node)
{
    switch (node.kind) {
    case Node::Unary:
        return node.name == QLatin1String("-") ? QStringLiteral("取负") : QStringLiteral("计算");
    case Node::Binary:
        return QStringLiteral("运算“%1”").arg(node.name);
    case Node::Call:
    case Node::Aggregate:
        return QStringLiteral("函数 %1 ").arg(node.spelled);
    default:
        return QStringLiteral("计算");
    }
}

// Computes one node. Children go through ReportExpression::evaluate and not through this function,
// so an arithmetic failure is converted at the node where it happened and the outer nodes do not
// get the blame.
QVariant evaluateNode(const ReportExprNode &node, const ReportEvalContext &ctx)
{
    switch (node.kind) {
    case Node::Literal:
        return node.value;
    case Node::Field:
        return fieldValue(node, ctx);
    case Node::Variable:
        return ctx.variables.value(node.name);
    case Node::System:
        switch (node.system) {
        case Node::Page:
            return dec(Decimal::fromInt(ctx.page));
        case Node::TotalPages:
            return dec(Decimal::fromInt(ctx.totalPages));
        case Node::RowNumber:
            // Outside a row the number is null and prints as empty text, not as 0.
            return ctx.rowNumber > 0 ? dec(Decimal::fromInt(ctx.rowNumber)) : QVariant();
        case Node::Today:
            return ctx.now.date();
        case Node::Now:
            return ctx.now;
        }
        return {};
    case Node::Unary: {
        const QVariant v = ReportExpression::evaluate(*node.args[0], ctx);
        if (node.name == QLatin1String("not"))
            return !ReportExpression::toBool(v);
        if (node.name == QLatin1String("-"))
            return dec(-number(v, "取负"));
        return dec(number(v, "计算"));
    }
    case Node::Binary:
        return evaluateBinary(node, ctx);
    case Node::Aggregate:
        return evaluateAggregate(node, ctx);
    case Node::Call: {
        // Looked up first, so a context function cannot replace a built-in one.
        if (findBuiltin(node.name)) {
            const Builtin *b = findBuiltin(node.name);
            expectArgs(node, b->min, b->max);
            return callBuiltin(node, ctx);
        }
        const auto function = ctx.functions.constFind(node.name);
        if (function == ctx.functions.constEnd() || !*function)
            throw ReportEvalError(QStringLiteral("未知的函数“%1”").arg(node.spelled));
        // Context functions receive all their arguments evaluated, unlike IIF. This happens before
        // the try block, so a failure inside an argument is not reported as a failure of the
        // function.
        QVariantList args;
        for (const ReportExprPtr &arg : node.args)
            args << ReportExpression::evaluate(*arg, ctx);
        // Whatever standard or application exception a function throws becomes a ReportEvalError
        // that names it, so callers have one kind of error to handle.
        try {
            return (*function)(args);
        } catch (const AppError &e) {
            throw ReportEvalError(
                QStringLiteral("函数 %1 出错：%2").arg(node.spelled, e.fullText()));
        } catch (const std::exception &e) {
            throw ReportEvalError(QStringLiteral("函数 %1 出错：%2")
                                      .arg(node.spelled, QString::fromLocal8Bit(e.what())));
        }
    }
    }
    return {};
}

} // namespace

QVariant ReportExpression::evaluate(const ReportExprNode &node, const ReportEvalContext &ctx)
{
    try {
        return evaluateNode(node, ctx);
    } catch (const AppError &e) {
        // Arithmetic beyond the range of amounts (a product of two large numbers, a total of
        // many, rounding at the edge of the range) fails this expression like any other
        // evaluation error; the innermost operation that failed is named, the report goes on.
        throw ReportEvalError(QStringLiteral("%1出错：%2").arg(operationName(node), e.fullText()));
    }
}

// An empty list means that the names are known and the argument counts fit. Only the variables,
// functions and input of the context are used; warnings may be null, and then fields are not
// checked.
QStringList ReportExpression::check(const ReportExprNode &node, const ReportEvalContext &context,
                                    QStringList *warnings)
{
    QStringList errors;
    collect(node, context, errors, warnings);
    return errors;
}

bool ReportExpression::usesDetailFields(const ReportExprNode &node)
{
    // A detail field inside a total does not count, because the total supplies the rows itself:
    // 从表.数量 depends on the current row, SUM(从表.数量) does not.
    return anyNode(node, false, [](const Node &n, bool insideAggregate) {
        return !insideAggregate && n.kind == Node::Field && n.detail;
    });
}

bool ReportExpression::usesTotalPages(const ReportExprNode &node)
{
    // Here a use inside a total counts as well, since its value changes with the page count all
    // the same.
    return anyNode(node, false, [](const Node &n, bool) {
        return n.kind == Node::System && n.system == Node::TotalPages;
    });
}

bool ReportExpression::isNumber(const QVariant &value)
{
    // Judges by the type alone: the text "12" is not a number here, although toDecimal can read
    // numeric text.
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return true;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

std::optional<Decimal> ReportExpression::toDecimal(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return Decimal::fromInt(value.toBool() ? 1 : 0);
    // Dates are refused before the general conversion, so adding to a date joins texts.
    if (value.metaType() == QMetaType::fromType<QDate>() ||
        value.metaType() == QMetaType::fromType<QDateTime>())
        return std::nullopt;
    try {
        // A value that cannot be represented gives nullopt instead of an exception, which lets
        // callers fall back to text.
        return Decimal::fromVariant(value);
    } catch (const AppError &) {
        return std::nullopt;
    }
}

QString ReportExpression::toText(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return QString();
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return value.value<Decimal>().toString();
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        // Goes through Decimal so that a floating-point value prints like the other numbers; one
        // that Decimal cannot hold is printed by Qt.
        const auto d = toDecimal(value);
        return d ? d->toString() : QString::number(value.toDouble());
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // A time of exactly midnight is taken as a plain date and printed without the time.
        return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("yyyy-MM-dd"))
                                        : dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

bool ReportExpression::toBool(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return false;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (isNumber(value)) {
        const auto d = toDecimal(value);
        return d && !d->isZero();
    }
    // Text is false when it is blank, 0 or false in any mix of case; spaces around it do not
    // matter.
    const QString text = toText(value).trimmed().toLower();
    return !text.isEmpty() && text != QLatin1String("false") && text != QLatin1String("0");
}
