#include "ReportExpression.h"

#include "AppError.h"
#include "ReportNumberFormat.h"

#include <QDate>

struct ReportExprNode
{
    enum Kind
    {
        Literal,
        Field,
        Variable,
        System,
        Unary,
        Binary,
        Call,
        Aggregate
    };
    enum SystemValue
    {
        Page,
        TotalPages,
        RowNumber,
        Today,
        Now
    };
    Kind kind = Literal;
    QVariant value;         // literal
    QString name;           // field, variable, function or aggregate (upper case), operator
    QString spelled;        // the name as written, for messages
    bool detail = false;    // field of 从表 (else 主表)
    bool pageScope = false; // aggregate over the current page
    int system = Page;
    std::vector<ReportExprPtr> args;
};

namespace {

using Node = ReportExprNode;

const QString MasterName = QStringLiteral("主表");
const QString DetailName = QStringLiteral("从表");

struct Token
{
    enum Type
    {
        End,
        Number,
        String,
        Identifier,
        Operator
    };
    Type type = End;
    QString text;
    int position = 0;
};

class Parser
{
public:
    explicit Parser(const QString &text) : m_text(text) {}

    ReportExprPtr parseAll()
    {
        tokenize();
        ReportExprPtr node = parseOr();
        if (peek().type != Token::End)
            fail(QStringLiteral("多余的内容“%1”").arg(peek().text));
        return node;
    }

private:
    [[noreturn]] void fail(const QString &message) const { throw ReportEvalError(message); }

    static bool isNameChar(QChar c)
    {
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('#');
    }

    void tokenize()
    {
        int i = 0;
        const int n = int(m_text.size());
        while (i < n) {
            const QChar c = m_text.at(i);
            if (c.isSpace()) {
                ++i;
                continue;
            }
            Token t;
            t.position = i;
            if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && m_text.at(i + 1).isDigit() &&
                                (m_tokens.isEmpty() || m_tokens.last().type == Token::Operator))) {
                int j = i;
                while (j < n && (m_text.at(j).isDigit() || m_text.at(j) == QLatin1Char('.')))
                    ++j;
                t.type = Token::Number;
                t.text = m_text.mid(i, j - i);
                i = j;
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                int j = i + 1;
                QString s;
                bool closed = false;
                while (j < n) {
                    if (m_text.at(j) == c) {
                        if (j + 1 < n && m_text.at(j + 1) == c) {
                            s += c;
                            j += 2;
                            continue;
                        }
                        closed = true;
                        ++j;
                        break;
                    }
                    s += m_text.at(j++);
                }
                if (!closed)
                    fail(QStringLiteral("文字缺少结束的引号"));
                t.type = Token::String;
                t.text = s;
                i = j;
            } else if (isNameChar(c)) {
                int j = i;
                while (j < n && isNameChar(m_text.at(j)))
                    ++j;
                t.type = Token::Identifier;
                t.text = m_text.mid(i, j - i);
                i = j;
            } else {
                static const QStringList two = {QStringLiteral("<="), QStringLiteral(">="),
                                                QStringLiteral("<>"), QStringLiteral("!="),
                                                QStringLiteral("=="), QStringLiteral("&&"),
                                                QStringLiteral("||")};
                const QString pair = m_text.mid(i, 2);
                t.type = Token::Operator;
                if (two.contains(pair)) {
                    t.text = pair;
                    i += 2;
                } else if (QStringLiteral("+-*/%&=<>(),.").contains(c)) {
                    t.text = c;
                    ++i;
                } else {
                    fail(QStringLiteral("无法识别的字符“%1”").arg(c));
                }
            }
            m_tokens.append(t);
        }
        Token end;
        end.position = n;
        m_tokens.append(end);
    }

    const Token &peek(int ahead = 0) const
    {
        return m_tokens.at(qMin(m_pos + ahead, int(m_tokens.size()) - 1));
    }
    Token next() { return m_tokens.at(qMin(m_pos++, int(m_tokens.size()) - 1)); }
    bool isOperator(const char *op, int ahead = 0) const
    {
        const Token &t = peek(ahead);
        return t.type == Token::Operator && t.text == QLatin1String(op);
    }
    bool isKeyword(const char *word) const
    {
        const Token &t = peek();
        return t.type == Token::Identifier &&
               t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    void expect(const char *op)
    {
        if (!isOperator(op)) {
            const Token &t = peek();
            fail(t.type == Token::End
                     ? QStringLiteral("缺少“%1”").arg(QLatin1String(op))
                     : QStringLiteral("在“%1”处缺少“%2”").arg(t.text, QLatin1String(op)));
        }
        ++m_pos;
    }

    static ReportExprPtr binary(const QString &op, ReportExprPtr left, ReportExprPtr right)
    {
        auto node = std::make_shared<Node>();
        node->kind = Node::Binary;
        node->name = op;
        node->args = {std::move(left), std::move(right)};
        return node;
    }

    ReportExprPtr parseOr()
    {
        ReportExprPtr left = parseAnd();
        while (isKeyword("or") || isOperator("||")) {
            ++m_pos;
            left = binary(QStringLiteral("or"), left, parseAnd());
        }
        return left;
    }
    ReportExprPtr parseAnd()
    {
        ReportExprPtr left = parseNot();
        while (isKeyword("and") || isOperator("&&")) {
            ++m_pos;
            left = binary(QStringLiteral("and"), left, parseNot());
        }
        return left;
    }
    ReportExprPtr parseNot()
    {
        if (isKeyword("not")) {
            ++m_pos;
            auto node = std::make_shared<Node>();
            node->kind = Node::Unary;
            node->name = QStringLiteral("not");
            node->args = {parseNot()};
            return node;
        }
        return parseComparison();
    }
    ReportExprPtr parseComparison()
    {
        ReportExprPtr left = parseConcat();
        static const QStringList ops = {
            QStringLiteral("="), QStringLiteral("=="), QStringLiteral("<>"), QStringLiteral("!="),
            QStringLiteral("<"), QStringLiteral(">"),  QStringLiteral("<="), QStringLiteral(">=")};
        if (peek().type == Token::Operator && ops.contains(peek().text)) {
            QString op = next().text;
            if (op == QLatin1String("=="))
                op = QStringLiteral("=");
            if (op == QLatin1String("!="))
                op = QStringLiteral("<>");
            left = binary(op, left, parseConcat());
        }
        return left;
    }
    ReportExprPtr parseConcat()
    {
        ReportExprPtr left = parseAdditive();
        while (isOperator("&")) {
            ++m_pos;
            left = binary(QStringLiteral("&"), left, parseAdditive());
        }
        return left;
    }
    ReportExprPtr parseAdditive()
    {
        ReportExprPtr left = parseMultiplicative();
        while (isOperator("+") || isOperator("-")) {
            const QString op = next().text;
            left = binary(op, left, parseMultiplicative());
        }
        return left;
    }
    ReportExprPtr parseMultiplicative()
    {
        ReportExprPtr left = parseUnary();
        while (isOperator("*") || isOperator("/") || isOperator("%")) {
            const QString op = next().text;
            left = binary(op, left, parseUnary());
        }
        return left;
    }
    ReportExprPtr parseUnary()
    {
        if (isOperator("-") || isOperator("+")) {
            const QString op = next().text;
            auto node = std::make_shared<Node>();
            node->kind = Node::Unary;
            node->name = op;
            node->args = {parseUnary()};
            return node;
        }
        return parsePrimary();
    }

    ReportExprPtr parsePrimary()
    {
        const Token t = next();
        auto node = std::make_shared<Node>();
        switch (t.type) {
        case Token::End:
            fail(QStringLiteral("表达式不完整"));
        case Token::Number: {
            const auto value = Decimal::parse(t.text);
            if (!value)
                fail(QStringLiteral("无法识别的数字“%1”").arg(t.text));
            node->value = QVariant::fromValue(*value);
            return node;
        }
        case Token::String:
            node->value = t.text;
            return node;
        case Token::Operator:
            if (t.text == QLatin1String("(")) {
                ReportExprPtr inner = parseOr();
                expect(")");
                return inner;
            }
            fail(QStringLiteral("在“%1”处缺少数值").arg(t.text));
        case Token::Identifier:
            break;
        }

        const QString upper = t.text.toUpper();
        if (isOperator("(")) {
            ++m_pos;
            std::vector<ReportExprPtr> args;
            bool pageScope = false;
            const bool aggregate = upper == QLatin1String("SUM") ||
                                   upper == QLatin1String("COUNT") ||
                                   upper == QLatin1String("AVG") || upper == QLatin1String("MIN") ||
                                   upper == QLatin1String("MAX");
            if (!isOperator(")")) {
                for (;;) {
                    // The scope of a total is a bare word, not a variable.
                    if (aggregate && !args.empty() && peek().type == Token::Identifier &&
                        (isOperator(")", 1))) {
                        const QString scope = peek().text.toLower();
                        if (scope == QLatin1String("page") || scope == QLatin1String("all") ||
                            scope == QLatin1String("report")) {
                            pageScope = scope == QLatin1String("page");
                            ++m_pos;
                            break;
                        }
                    }
                    args.push_back(parseOr());
                    if (!isOperator(","))
                        break;
                    ++m_pos;
                }
            }
            expect(")");
            node->kind = aggregate ? Node::Aggregate : Node::Call;
            node->name = upper;
            node->spelled = t.text;
            node->pageScope = pageScope;
            node->args = std::move(args);
            if (aggregate && node->args.size() > 1)
                fail(QStringLiteral("%1 的第二个参数只能是 all 或 page").arg(t.text));
            if (aggregate && node->args.empty() && upper != QLatin1String("COUNT"))
                fail(QStringLiteral("%1 缺少参数").arg(t.text));
            return node;
        }
        if (isOperator(".")) {
            ++m_pos;
            const Token field = next();
            if (field.type != Token::Identifier && field.type != Token::String)
                fail(QStringLiteral("“%1.”后缺少字段名").arg(t.text));
            if (t.text == MasterName || upper == QLatin1String("MASTER"))
                node->detail = false;
            else if (t.text == DetailName || upper == QLatin1String("DETAIL"))
                node->detail = true;
            else
                fail(QStringLiteral("未知的数据集“%1”（只有主表和从表）").arg(t.text));
            node->kind = Node::Field;
            node->name = field.text.toUpper();
            node->spelled = t.text + QLatin1Char('.') + field.text;
            return node;
        }
        if (upper == QLatin1String("TRUE") || upper == QLatin1String("FALSE")) {
            node->value = upper == QLatin1String("TRUE");
            return node;
        }
        if (upper == QLatin1String("NULL")) {
            node->value = QVariant();
            return node;
        }
        struct SystemName
        {
            const char *name;
            int value;
        };
        static const SystemName systems[] = {{"PAGE", Node::Page},
                                             {"PAGE#", Node::Page},
                                             {"TOTALPAGES", Node::TotalPages},
                                             {"TOTALPAGES#", Node::TotalPages},
                                             {"ROW#", Node::RowNumber},
                                             {"LINE#", Node::RowNumber},
                                             {"DATE", Node::Today},
                                             {"NOW", Node::Now}};
        for (const SystemName &s : systems) {
            if (upper == QLatin1String(s.name)) {
                node->kind = Node::System;
                node->system = s.value;
                node->spelled = t.text;
                return node;
            }
        }
        if (t.text.contains(QLatin1Char('#')))
            fail(QStringLiteral("无法识别的名称“%1”").arg(t.text));
        node->kind = Node::Variable;
        node->name = upper;
        node->spelled = t.text;
        return node;
    }

    QString m_text;
    QVector<Token> m_tokens;
    int m_pos = 0;
};

// ---- evaluation ----------------------------------------------------------------------------

Decimal number(const QVariant &value, const char *what)
{
    if (value.isNull() || !value.isValid())
        return Decimal();
    const auto d = ReportExpression::toDecimal(value);
    if (!d)
        throw ReportEvalError(QStringLiteral("“%1”不是数字，不能%2")
                                  .arg(ReportExpression::toText(value), QString::fromUtf8(what)));
    return *d;
}

QVariant dec(Decimal d)
{
    return QVariant::fromValue(d);
}

int compareValues(const QVariant &a, const QVariant &b)
{
    const bool aNull = a.isNull() || !a.isValid();
    const bool bNull = b.isNull() || !b.isValid();
    if (aNull || bNull)
        return aNull == bNull ? 0 : (aNull ? -1 : 1);
    const bool aNum = ReportExpression::isNumber(a);
    const bool bNum = ReportExpression::isNumber(b);
    if (aNum || bNum) {
        const auto da = ReportExpression::toDecimal(a);
        const auto db = ReportExpression::toDecimal(b);
        if (da && db)
            return *da < *db ? -1 : (*da > *db ? 1 : 0);
    }
    if (a.metaType() == QMetaType::fromType<QDate>() && b.metaType() == a.metaType())
        return a.toDate() < b.toDate() ? -1 : (a.toDate() > b.toDate() ? 1 : 0);
    const QString sa = ReportExpression::toText(a);
    const QString sb = ReportExpression::toText(b);
    return sa < sb ? -1 : (sa > sb ? 1 : 0);
}

QVariant fieldValue(const Node &node, const ReportEvalContext &ctx)
{
    if (!ctx.input)
        return {};
    const ReportDataSet &set = node.detail ? ctx.input->detail : ctx.input->master;
    const int row = node.detail ? ctx.detailRow : ctx.input->masterCurrentRow;
    if (row < 0 || row >= set.rows.size())
        return {};
    const int column = set.fieldIndex(node.name);
    if (column < 0)
        return {};
    return set.rows.at(row).value(column);
}

QVariant evaluateAggregate(const Node &node, const ReportEvalContext &ctx)
{
    if (!node.pageScope) {
        const auto cached = ctx.totals->constFind(&node);
        if (cached != ctx.totals->constEnd())
            return *cached;
    }
    const int rowCount = ctx.input ? int(ctx.input->detail.rows.size()) : 0;
    const int first = node.pageScope ? qBound(0, ctx.pageFirstRow, rowCount) : 0;
    const int end = node.pageScope ? qBound(first, ctx.pageEndRow, rowCount) : rowCount;

    ReportEvalContext rowContext = ctx;
    Decimal sum;
    qint64 count = 0;
    QVariant best;
    for (int row = first; row < end; ++row) {
        if (node.args.empty()) {
            ++count;
            continue;
        }
        rowContext.detailRow = row;
        rowContext.rowNumber = row + 1;
        const QVariant v = ReportExpression::evaluate(*node.args.front(), rowContext);
        if (v.isNull() || !v.isValid())
            continue;
        ++count;
        if (node.name == QLatin1String("SUM") || node.name == QLatin1String("AVG")) {
            sum += number(v, "求和");
        } else if (node.name == QLatin1String("MIN") || node.name == QLatin1String("MAX")) {
            const int c = best.isValid() ? compareValues(v, best) : 0;
            if (!best.isValid() || (node.name == QLatin1String("MIN") ? c < 0 : c > 0)) {
                const auto d = ReportExpression::toDecimal(v);
                best = d ? dec(*d) : v;
            }
        }
    }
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

void expectArgs(const Node &node, size_t min, size_t max)
{
    if (node.args.size() < min || node.args.size() > max) {
        const QString count =
            min == max ? QString::number(min) : QStringLiteral("%1 到 %2").arg(min).arg(max);
        throw ReportEvalError(QStringLiteral("函数 %1 需要 %2 个参数").arg(node.spelled, count));
    }
}

struct Builtin
{
    const char *name;
    size_t min;
    size_t max;
};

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
    return int(number(value, "作为整数").rounded(0).raw() / Decimal::Scale);
}

QVariant callBuiltin(const Node &node, const ReportEvalContext &ctx)
{
    const auto arg = [&](size_t i) { return ReportExpression::evaluate(*node.args.at(i), ctx); };
    const QString &f = node.name;
    if (f == QLatin1String("IIF"))
        return ReportExpression::toBool(arg(0)) ? arg(1) : arg(2);
    if (f == QLatin1String("FORMAT")) {
        const QVariant v = arg(0);
        const QString pattern = ReportExpression::toText(arg(1));
        if (v.metaType() == QMetaType::fromType<QDate>())
            return v.toDate().toString(pattern);
        if (v.metaType() == QMetaType::fromType<QDateTime>())
            return v.toDateTime().toString(pattern);
        if (v.isNull() || !v.isValid())
            return QString();
        return ReportNumberFormat::format(number(v, "格式化"), pattern);
    }
    if (f == QLatin1String("FORMATDATE")) {
        const QVariant v = arg(1);
        const QString pattern = ReportExpression::toText(arg(0));
        if (v.metaType() == QMetaType::fromType<QDateTime>())
            return v.toDateTime().toString(pattern);
        QDate date = v.toDate();
        if (!date.isValid())
            date = QDate::fromString(ReportExpression::toText(v).left(10), Qt::ISODate);
        return date.isValid() ? date.toString(pattern) : QString();
    }
    if (f == QLatin1String("ROUND")) {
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
        const bool isNull = v.isNull() || !v.isValid() ||
                            (v.typeId() == QMetaType::QString && v.toString().isEmpty());
        if (node.args.size() == 1)
            return isNull;
        return isNull ? arg(1) : v;
    }
    if (f == QLatin1String("DATE"))
        return ctx.now.date();
    if (f == QLatin1String("NOW"))
        return ctx.now;
    return {};
}

QVariant evaluateBinary(const Node &node, const ReportEvalContext &ctx)
{
    const QString &op = node.name;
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
        if (y.isZero())
            throw ReportEvalError(QStringLiteral("除数为零"));
        if (op == QLatin1String("/"))
            return dec(x / y);
        const Decimal whole = x.dividedRounded(y, 0);
        Decimal truncated = whole;
        if ((whole * y > x && y > Decimal()) || (whole * y < x && y < Decimal()))
            truncated = whole - Decimal::fromInt(1);
        return dec(x - truncated * y);
    }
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

void collect(const Node &node, const ReportEvalContext &ctx, QStringList &errors,
             QStringList *warnings)
{
    switch (node.kind) {
    case Node::Variable:
        if (!ctx.variables.contains(node.name))
            errors << QStringLiteral("未知的变量“%1”").arg(node.spelled);
        break;
    case Node::Field:
        if (ctx.input && warnings) {
            const ReportDataSet &set = node.detail ? ctx.input->detail : ctx.input->master;
            if (!set.fields.isEmpty() && set.fieldIndex(node.name) < 0)
                *warnings << QStringLiteral("没有字段“%1”").arg(node.spelled);
        }
        break;
    case Node::Call:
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

ReportExprPtr ReportExpression::parse(const QString &text, QString *error)
{
    try {
        if (text.trimmed().isEmpty())
            throw ReportEvalError(QStringLiteral("表达式为空"));
        Parser parser(text);
        return parser.parseAll();
    } catch (const ReportEvalError &e) {
        if (error)
            *error = QStringLiteral("表达式“%1”有误：%2").arg(text.trimmed(), e.message());
        return nullptr;
    }
}

QVariant ReportExpression::evaluate(const ReportExprNode &node, const ReportEvalContext &ctx)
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
            return ctx.rowNumber > 0 ? dec(Decimal::fromInt(ctx.rowNumber)) : QVariant();
        case Node::Today:
            return ctx.now.date();
        case Node::Now:
            return ctx.now;
        }
        return {};
    case Node::Unary: {
        const QVariant v = evaluate(*node.args[0], ctx);
        if (node.name == QLatin1String("not"))
            return !toBool(v);
        if (node.name == QLatin1String("-"))
            return dec(-number(v, "取负"));
        return dec(number(v, "计算"));
    }
    case Node::Binary:
        return evaluateBinary(node, ctx);
    case Node::Aggregate:
        return evaluateAggregate(node, ctx);
    case Node::Call: {
        if (findBuiltin(node.name)) {
            const Builtin *b = findBuiltin(node.name);
            expectArgs(node, b->min, b->max);
            return callBuiltin(node, ctx);
        }
        const auto function = ctx.functions.constFind(node.name);
        if (function == ctx.functions.constEnd() || !*function)
            throw ReportEvalError(QStringLiteral("未知的函数“%1”").arg(node.spelled));
        QVariantList args;
        for (const ReportExprPtr &arg : node.args)
            args << evaluate(*arg, ctx);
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

QStringList ReportExpression::check(const ReportExprNode &node, const ReportEvalContext &context,
                                    QStringList *warnings)
{
    QStringList errors;
    collect(node, context, errors, warnings);
    return errors;
}

bool ReportExpression::usesDetailFields(const ReportExprNode &node)
{
    return anyNode(node, false, [](const Node &n, bool insideAggregate) {
        return !insideAggregate && n.kind == Node::Field && n.detail;
    });
}

bool ReportExpression::usesTotalPages(const ReportExprNode &node)
{
    return anyNode(node, false, [](const Node &n, bool) {
        return n.kind == Node::System && n.system == Node::TotalPages;
    });
}

bool ReportExpression::isNumber(const QVariant &value)
{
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
    if (value.metaType() == QMetaType::fromType<QDate>() ||
        value.metaType() == QMetaType::fromType<QDateTime>())
        return std::nullopt;
    try {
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
        const auto d = toDecimal(value);
        return d ? d->toString() : QString::number(value.toDouble());
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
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
    const QString text = toText(value).trimmed().toLower();
    return !text.isEmpty() && text != QLatin1String("false") && text != QLatin1String("0");
}

// ---- texts with [expressions] ------------------------------------------------------------------

bool ReportTextTemplate::parse(const QString &text, QString *error)
{
    m_parts.clear();
    QString literal;
    const int n = int(text.size());
    int i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('[')) {
            literal += c;
            ++i;
            continue;
        }
        if (i + 1 < n && text.at(i + 1) == QLatin1Char('[')) {
            literal += QLatin1Char('[');
            i += 2;
            continue;
        }
        // Find the matching "]", skipping quoted texts and nested brackets.
        int depth = 0;
        int j = i;
        QChar quote;
        for (; j < n; ++j) {
            const QChar d = text.at(j);
            if (!quote.isNull()) {
                if (d == quote)
                    quote = QChar();
                continue;
            }
            if (d == QLatin1Char('"') || d == QLatin1Char('\''))
                quote = d;
            else if (d == QLatin1Char('['))
                ++depth;
            else if (d == QLatin1Char(']') && --depth == 0)
                break;
        }
        if (j >= n) {
            if (error)
                *error = QStringLiteral("“%1”缺少结束的“]”").arg(text.mid(i));
            m_parts.clear();
            return false;
        }
        if (!literal.isEmpty()) {
            m_parts.append({literal, nullptr, QString()});
            literal.clear();
        }
        const QString source = text.mid(i + 1, j - i - 1);
        QString message;
        ReportExprPtr expr = ReportExpression::parse(source, &message);
        if (!expr) {
            if (error)
                *error = message;
            m_parts.clear();
            return false;
        }
        m_parts.append({QString(), expr, source});
        i = j + 1;
    }
    if (!literal.isEmpty())
        m_parts.append({literal, nullptr, QString()});
    return true;
}

bool ReportTextTemplate::parseExpressionAttribute(const QString &text, QString *error)
{
    if (text.contains(QLatin1Char('[')))
        return parse(text, error);
    m_parts.clear();
    if (text.trimmed().isEmpty())
        return true;
    QString message;
    ReportExprPtr expr = ReportExpression::parse(text, &message);
    if (!expr) {
        if (error)
            *error = message;
        return false;
    }
    m_parts.append({QString(), expr, text});
    return true;
}

ReportExprPtr ReportTextTemplate::single() const
{
    return m_parts.size() == 1 ? m_parts.front().expression : nullptr;
}

QVariant ReportTextTemplate::value(const ReportEvalContext &context) const
{
    if (const ReportExprPtr expr = single())
        return ReportExpression::evaluate(*expr, context);
    QString text;
    for (const Part &part : m_parts)
        text +=
            part.expression
                ? ReportExpression::toText(ReportExpression::evaluate(*part.expression, context))
                : part.literal;
    return text;
}
