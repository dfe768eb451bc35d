/*
 * Cuts the text of an expression into tokens in one pass from left to right. The character at hand
 * decides between number, quoted text, name and operator; the branch then reads to the end of that
 * token, and white space only separates. Checking stops at characters and quotes: 1.2.3 passes
 * here as one number and is left for the parser to judge.
 */
#include "ReportExprLexer.h"

#include "ReportExpression.h"

#include <QStringList>

namespace {

using Token = ReportExprToken;

bool isNameChar(QChar c)
{
    // Letters include Chinese characters, so 主表 is a name; # is allowed for names such as PAGE#.
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('#');
}

} // namespace

QVector<ReportExprToken> ReportExprLexer::tokenize(const QString &text)
{
    QVector<Token> tokens;
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        const QChar c = text.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Token t;
        t.position = i;
        // Digits are tested before names, so a name cannot start with one. A leading dot starts a
        // number only at the beginning or after an operator: .5 and 2*.5 are numbers, while the
        // dot after a name stays an operator between data set and field.
        if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && text.at(i + 1).isDigit() &&
                            (tokens.isEmpty() || tokens.last().type == Token::Operator))) {
            int j = i;
            while (j < n && (text.at(j).isDigit() || text.at(j) == QLatin1Char('.')))
                ++j;
            t.type = Token::Number;
            t.text = text.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            int j = i + 1;
            QString s;
            bool closed = false;
            while (j < n) {
                if (text.at(j) == c) {
                    // A doubled quote stands for one quote inside the text: 'it''s' gives it's.
                    // The other kind of quote needs no doubling.
                    if (j + 1 < n && text.at(j + 1) == c) {
                        s += c;
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                s += text.at(j++);
            }
            if (!closed)
                throw ReportEvalError(QStringLiteral("文字缺少结束的引号"));
            t.type = Token::String;
            t.text = s;
            i = j;
        } else if (isNameChar(c)) {
            int j = i;
            while (j < n && isNameChar(text.at(j)))
                ++j;
            t.type = Token::Identifier;
            t.text = text.mid(i, j - i);
            i = j;
        } else {
            static const QStringList two = {QStringLiteral("<="), QStringLiteral(">="),
                                            QStringLiteral("<>"), QStringLiteral("!="),
                                            QStringLiteral("=="), QStringLiteral("&&"),
                                            QStringLiteral("||")};
            // Pairs are tried before single characters, otherwise <= would split into < and =. At
            // the last character mid returns just that one, which matches no pair.
            const QString pair = text.mid(i, 2);
            t.type = Token::Operator;
            if (two.contains(pair)) {
                t.text = pair;
                i += 2;
            } else if (QStringLiteral("+-*/%&=<>(),.").contains(c)) {
                t.text = c;
                ++i;
            } else {
                throw ReportEvalError(QStringLiteral("无法识别的字符“%1”").arg(c));
            }
        }
        tokens.append(t);
    }
    // The parser needs this End token: its reads beyond the end are clamped to the last token.
    Token end;
    end.position = n;
    tokens.append(end);
    return tokens;
}
