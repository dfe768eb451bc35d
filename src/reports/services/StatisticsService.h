#pragma once

#include "RecordSet.h"
#include "StatisticsFilter.h"
#include "StatisticsKind.h"

#include <QVariantList>

class Tdm;

// The statistics over delivery notes. Every filter value is a bound parameter. Line-level and
// product results are read a page at a time; the small aggregated results whole, once per run.
// Throws AppError carrying the database's message; shows nothing.
class StatisticsService
{
public:
    explicit StatisticsService(Tdm &dm);

    // The whole result of a kind.
    RecordSet run(StatisticsKind kind, const StatisticsFilter &filter);
    // One page (index from 0), in the database's order.
    RecordSet page(StatisticsKind kind, const StatisticsFilter &filter, int pageIndex,
                   int pageSize);

    // The statement and its values (for the benchmark and the tests).
    struct Statement
    {
        QString sql;
        QVariantList values;
    };
    // The condition on the period, the ticked filters and the audit state, starting with
    // " WHERE ". Line kinds name BUSBILL "a", BUSBILL_2 "b" and ZLSPINFO "c".
    static Statement condition(StatisticsKind kind, const StatisticsFilter &filter);

    // The whole statement of a kind.
    static Statement statement(StatisticsKind kind, const StatisticsFilter &filter);

private:
    RecordSet select(const Statement &statement);

    Tdm &m_dm;
};
