#pragma once

#include "Decimal.h"
#include "RecordSet.h"
#include "StatisticsFilter.h"
#include "StatisticsKind.h"

#include <QVariantList>

#include <string>
#include <unordered_set>
#include <vector>

class DirectQuery;
class Tdm;

// The statistics over delivery notes. Every filter value is a bound parameter. Line-level results
// are read a page at a time; the aggregated results whole, once per run.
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
    // " WHERE ". Line kinds name BUSBILL "a", BUSBILL_2 "b" and ZLSPINFO "c"; the product
    // totals leave the category out (they choose it among the products).
    static Statement condition(StatisticsKind kind, const StatisticsFilter &filter);

    // A year with at most this many notes has its product totals read from the year's lines at
    // once; a larger one has its first pages read product by product (tests lower it to reach
    // that way on small data).
    void setFewNotes(qsizetype notes) { m_fewNotes = notes; }

    // The whole statement of a kind; for the product totals, the lines they add up.
    static Statement statement(StatisticsKind kind, const StatisticsFilter &filter);

private:
    RecordSet select(const Statement &statement);

public:
    // One row of the product totals: the period and the product texts of its first line.
    // (clang-tidy 14 takes the loop variable __i0 of the arrays' implicit copy for ours.)
    // NOLINTNEXTLINE(bugprone-reserved-identifier)
    struct ProductGroup
    {
        static constexpr int TextCount = 7;
        int period = 0;
        QString texts[TextCount];
        qsizetype trimmed[TextCount] = {}; // length without trailing blanks
        bool null[TextCount] = {};
        Decimal qty;
        Decimal money;
        bool hasQty = false;
        bool hasMoney = false;
    };

private:
    // The rows from `first` on (all of them for a count below 0) of the product totals: one row
    // per period and product texts of the lines, ordered by them.
    RecordSet productTotals(StatisticsKind kind, const StatisticsFilter &filter, qint64 first,
                            qint64 count);
    std::vector<ProductGroup> productGroups(DirectQuery &reader, StatisticsKind kind,
                                            const StatisticsFilter &filter,
                                            const std::unordered_set<std::string> &products);
    // The first groups of a stretch that is one period, at least `wanted` of them in their order
    // (all of them when it has fewer).
    std::vector<ProductGroup> leadingProductGroups(DirectQuery &reader, StatisticsKind kind,
                                                   const StatisticsFilter &filter,
                                                   const std::unordered_set<std::string> &products,
                                                   qint64 wanted);

    Tdm &m_dm;
    qsizetype m_fewNotes = 2000;
};
