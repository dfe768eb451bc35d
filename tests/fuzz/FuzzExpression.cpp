// Expressions and text with [..] parts come from templates: any text must parse or be refused,
// and a parsed expression must evaluate or fail with ReportEvalError.
#include "ReportExpression.h"
#include "ReportTextTemplate.h"

#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    ReportEvalContext context;
    context.variables.insert(QStringLiteral("SUMROW"), 10);
    context.variables.insert(QStringLiteral("COMPANYNAME"), QStringLiteral("栖川"));
    QString error;
    if (ReportExprPtr node = ReportExpression::parse(text, &error)) {
        try {
            ReportExpression::evaluate(*node, context);
        } catch (const ReportEvalError &) {
        }
    }
    ReportTextTemplate textTemplate;
    textTemplate.parse(text, &error);
    return 0;
}
