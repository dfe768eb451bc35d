#pragma once

#include "ReportExpression.h"

#include <QString>
#include <QVariant>
#include <vector>

// One node of a parsed expression: built by the parser, walked by the evaluator.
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
