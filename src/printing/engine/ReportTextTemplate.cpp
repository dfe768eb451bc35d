/*
 * Splits a text with expressions in square brackets into parts, each a literal or a parsed
 * expression, and later evaluates them against a context. The two parse methods refill m_parts,
 * and value() only reads it, so parsing comes first. A failed parse leaves no parts.
 */
#include "ReportTextTemplate.h"

#include "ReportExprNode.h"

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
        // A doubled bracket stands for one literal "[", so an expression cannot itself begin with
        // a bracket.
        if (i + 1 < n && text.at(i + 1) == QLatin1Char('[')) {
            literal += QLatin1Char('[');
            i += 2;
            continue;
        }
        // Find the matching "]", skipping quoted texts and nested brackets.
        int depth = 0;
        // Starts on the opening bracket, which brings depth to 1. In [f("]")] the quoted bracket
        // is skipped and the last one matches.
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
        // For A[b], i is 1 and j is 3, so the source is "b" and reading goes on at 4.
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
    // A bracket anywhere selects the template form; otherwise the whole text is one expression,
    // and a blank one gives no parts.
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
    // Null for a lone literal too, so value() then joins text.
    return m_parts.size() == 1 ? m_parts.front().expression : nullptr;
}

QVariant ReportTextTemplate::value(const ReportEvalContext &context) const
{
    // A lone expression keeps the type of its result, such as a number; "No. [x]" always gives a
    // string.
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
