#pragma once

// The statistics a window can ask for.
enum class StatisticsKind
{
    DeliveryDetail, // one row per delivery note line
    Receivables,    // per customer: audited notes not fully paid
    ProductByDay,   // per day and product as written on the lines
    ProductByMonth,
    ProductByYear,
    BillsByDay, // note headers per day
    BillsByMonth,
    BillsByYear,
    CustomerTotals, // note headers per customer
    HandlerTotals,  // note headers per handler
    BillProfit,     // per audited note: receivable minus the cost of its lines
    LineProfit      // per line of an audited note
};

// Results that may run to many thousand rows (lines, products per period, notes) are read a page
// at a time from the database; the small totals are computed whole once and paged in memory.
inline bool pagedInDatabase(StatisticsKind kind)
{
    switch (kind) {
    case StatisticsKind::DeliveryDetail:
    case StatisticsKind::LineProfit:
    case StatisticsKind::ProductByDay:
    case StatisticsKind::ProductByMonth:
    case StatisticsKind::ProductByYear:
    case StatisticsKind::BillProfit:
        return true;
    default:
        return false;
    }
}
