#pragma once

#include <QString>
#include <QVector>

struct ReportExprToken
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

// Splits an expression into numbers, quoted texts, names and operators, ending with an End
// token. Throws ReportEvalError on an unknown character or a text without its closing quote.
class ReportExprLexer
{
public:
    static QVector<ReportExprToken> tokenize(const QString &text);
};
