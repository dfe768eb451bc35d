/*
 * Doubles inner quotes before wrapping, so the outer pair stays single.
 */
#include "SqlQuote.h"

QString QuotedStr(const QString &value)
{
    QString inner = value;
    inner.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}
