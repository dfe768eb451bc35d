#pragma once

#include "ReportExpression.h"

#include <QString>
#include <QVector>

// A text with [expressions] inside; "[[" is a literal "[". Also the form of the expression
// attributes (visible, data, rowsPerPage): a text without brackets there is one bare expression.
class ReportTextTemplate
{
public:
    struct Part
    {
        QString literal;
        ReportExprPtr expression; // null for a literal part
        QString source;           // the expression's text, for messages
    };

    // Returns false and sets *error on a syntax error.
    bool parse(const QString &text, QString *error);
    // For expression attributes: bracketed text, or one bare expression.
    bool parseExpressionAttribute(const QString &text, QString *error);

    bool isEmpty() const { return m_parts.isEmpty(); }
    const QVector<Part> &parts() const { return m_parts; }
    // The single expression of a text that is exactly "[expr]" (or a bare expression); else null.
    ReportExprPtr single() const;
    // The typed value: a single expression's value, otherwise the joined text.
    QVariant value(const ReportEvalContext &context) const;

private:
    QVector<Part> m_parts;
};
