#pragma once

#include "RecordSet.h"
#include "StatisticsFilter.h"
#include "StatisticsKind.h"

#include <QStringList>

// The statistics statements in their plain textbook form: the whole condition as quoted text and
// every text column in the GROUP BY. Slow on big account sets, but obviously right; the benchmark
// times the service against them and the tests check that both give the same rows.
class PlainStatisticsSql
{
public:
    static QString sql(StatisticsKind kind, const StatisticsFilter &filter);

    // The rows of both sets as sorted lines of the given fields' texts, to compare as multisets
    // (numbers by value, so 1.5000 equals 1.5).
    static QStringList canonicalRows(const RecordSet &rows, const QStringList &fields);
    // The fields both statements give for a kind.
    static QStringList comparedFields(StatisticsKind kind);
};
