/*
 * Parses an expression by recursive descent, with one method for each level of precedence. From
 * loosest to tightest the levels are or, and, not, comparison, &, + and -, * / and %, sign, and
 * then single values, calls and parentheses. Each method first asks the next tighter one for its
 * left operand and then looks for its own operators, while the shared position m_pos moves forward
 * through the tokens. The finished tree holds names in upper case for lookup and as written for
 * messages.
 */
#include "ReportExprParser.h"

#include "ReportExprLexer.h"
#include "ReportExprNode.h"

namespace {

using Node = ReportExprNode;
using Token = ReportExprToken;

const QString MasterName = QStringLiteral("主表");
const QString DetailName = QStringLiteral("从表");

class Parser
{
public:
    explicit Parser(const QString &text) : m_text(text) {}

    ReportExprPtr parseAll()
    {
        m_tokens = ReportExprLexer::tokenize(m_text);
        ReportExprPtr node = parseOr();
        // A valid expression may still leave tokens behind: in "1 2" the tree is complete after 1,
        // and the 2 is reported here.
        if (peek().type != Token::End)
            fail(QStringLiteral("多余的内容“%1”").arg(peek().text));
        return node;
    }

private:
    [[noreturn]] void fail(const QString &message) const { throw ReportEvalError(message); }

    const Token &peek(int ahead = 0) const
    {
        // Clamping to the final End token lets callers look ahead at the end of the text without a
        // range check.
        return m_tokens.at(qMin(m_pos + ahead, int(m_tokens.size()) - 1));
    }
    // Returns a copy and moves on even at the end, so m_pos may pass the last token; reads through
    // peek and next stay in range.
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

    // Builds a two-operand node. The loops below pass their result so far as the left operand,
    // which makes operators of one level group from the left: 10 - 4 - 3 becomes (10 - 4) - 3 = 3.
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
            // The words and the symbols end up under one lower-case name, which is what the
            // evaluator compares with.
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
        // Sits above comparison, so "not a = b" means not (a = b). The recursion accepts a
        // repeated not.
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
        // Tested once, not in a loop: comparisons do not chain. In "a < b < c" the second < is
        // left over and reported as surplus content.
        if (peek().type == Token::Operator && ops.contains(peek().text)) {
            QString op = next().text;
            // The spellings == and != are folded into = and <>, so the evaluator has to know only
            // six comparisons.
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
        // Joining binds looser than adding: 'No. ' & 1 + 2 joins the text with the sum 3.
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
        // Binds tighter than * and /, so -2 * 3 is (-2) * 3, and 2 * -3 needs no parentheses.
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
            // fail never returns, so this case and the operator case below do not fall through to
            // the next one.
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
                // Parentheses restart at the loosest level and leave no node of their own; the
                // shape of the tree keeps the grouping.
                ReportExprPtr inner = parseOr();
                expect(")");
                return inner;
            }
            fail(QStringLiteral("在“%1”处缺少数值").arg(t.text));
        case Token::Identifier:
            break;
        }

        const QString upper = t.text.toUpper();
        // The parenthesis is tested before the reserved names, so DATE() becomes a function call
        // while a bare DATE becomes a system value.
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
                        // Reached for the last word before the closing parenthesis once a first
                        // argument exists. In SUM(从表.数量, page) the word page sets pageScope and is
                        // not stored as an argument; in SUM(page) it is the first argument and
                        // therefore an ordinary expression. The words all and report keep the
                        // default, the whole detail set.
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
            // A scope word was never added to args, so a second argument here is some other
            // expression.
            if (aggregate && node->args.size() > 1)
                fail(QStringLiteral("%1 的第二个参数只能是 all 或 page").arg(t.text));
            // COUNT() without an argument is allowed and counts rows; the other totals need a
            // value to work on.
            if (aggregate && node->args.empty() && upper != QLatin1String("COUNT"))
                fail(QStringLiteral("%1 缺少参数").arg(t.text));
            return node;
        }
        if (isOperator(".")) {
            ++m_pos;
            const Token field = next();
            // A quoted field name is accepted too, for names with characters that the lexer would
            // split, such as 主表."unit price".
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
        // The node keeps its default kind, Literal, so only the value has to be set; NULL below
        // works the same way with an invalid QVariant.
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
        // System names win over variables: a variable called PAGE or DATE cannot be reached from
        // an expression.
        for (const SystemName &s : systems) {
            if (upper == QLatin1String(s.name)) {
                node->kind = Node::System;
                node->system = s.value;
                node->spelled = t.text;
                return node;
            }
        }
        // Among bare names # belongs to the system names above, so a misspelled one such as PAGES#
        // fails here instead of passing as a variable.
        if (t.text.contains(QLatin1Char('#')))
            fail(QStringLiteral("无法识别的名称“%1”").arg(t.text));
        // Whether the variable exists is not known while parsing; ReportExpression::check compares
        // the name with the context.
        node->kind = Node::Variable;
        node->name = upper;
        node->spelled = t.text;
        return node;
    }

    QString m_text;
    QVector<Token> m_tokens;
    int m_pos = 0;
};

} // namespace

ReportExprPtr ReportExprParser::parse(const QString &text)
{
    // The parser lives for this one call. The returned tree holds its own values and can be kept
    // and evaluated many times.
    Parser parser(text);
    return parser.parseAll();
}
