#pragma once

#include "Decimal.h"
#include "ReportInput.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>
#include <optional>
#include <stdexcept>

// The expressions of templates: parsed once into a tree, evaluated many times.
//
// Names may be Chinese. Data fields: 主表."BILLCODE", 主表.BILLCODE, 从表.SPMONEY. Variables
// and system values by name (CompanyName, SumRow, Page, TotalPages, Row#, Date, Now). Operators
// + - * / % (numbers), & (text), = <> < > <= >=, and/or/not; "+" joins texts when one side is
// text. Functions IIF, Format, FormatDate, Round, Len, Left, Right, Mid, Trim, IsNull, the totals
// SUM/COUNT/AVG/MIN/MAX(expr[, all|page]) and the program's functions, all without regard to
// case. Numbers are Decimal (exact) until they are formatted.

struct ReportExprNode;
using ReportExprPtr = std::shared_ptr<const ReportExprNode>;

// A failure while evaluating (division by zero, a program function that threw, ...).
class ReportEvalError : public std::runtime_error
{
public:
    explicit ReportEvalError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// Where an expression is evaluated: the current rows, page numbers and the run's names.
struct ReportEvalContext
{
    const ReportInput *input = nullptr;
    QHash<QString, QVariant> variables;       // upper-case names
    QHash<QString, ReportFunction> functions; // upper-case names
    int detailRow = -1;   // current 从表 row; -1 outside the detail band or on a blank row
    int rowNumber = 0;    // Row#; 0 prints nothing (blank rows without numbers)
    int page = 1;         // 1-based
    int totalPages = 1;   // 0 while the page count is still unknown
    int pageFirstRow = 0; // 从表 rows [pageFirstRow, pageEndRow) are on the current page
    int pageEndRow = 0;
    QDateTime now;
    // Report totals, computed once per aggregate node.
    std::shared_ptr<QHash<const ReportExprNode *, QVariant>> totals =
        std::make_shared<QHash<const ReportExprNode *, QVariant>>();
};

class ReportExpression
{
public:
    // A bare expression ("SumRow - 1"). Returns nullptr and sets *error on a syntax error.
    static ReportExprPtr parse(const QString &text, QString *error);
    static QVariant evaluate(const ReportExprNode &node, const ReportEvalContext &context);

    // Names the expression refers to that the run does not know (unknown variables and
    // functions, wrong argument counts), as Chinese messages. Unknown fields go to *warnings.
    static QStringList check(const ReportExprNode &node, const ReportEvalContext &context,
                             QStringList *warnings);
    // Whether the expression reads 从表 fields outside a total (blank rows print it empty), or
    // reads the page count (the report is laid out again once the count is known).
    static bool usesDetailFields(const ReportExprNode &node);
    static bool usesTotalPages(const ReportExprNode &node);

    // Value helpers shared with the layout.
    static bool isNumber(const QVariant &value);
    static std::optional<Decimal> toDecimal(const QVariant &value);
    static QString toText(const QVariant &value);
    static bool toBool(const QVariant &value);
};
