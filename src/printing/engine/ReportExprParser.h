#pragma once

#include "ReportExpression.h"

#include <QString>

// Builds the tree of an expression by recursive descent over the lexer's tokens. Throws
// ReportEvalError on a syntax error.
class ReportExprParser
{
public:
    static ReportExprPtr parse(const QString &text);
};
