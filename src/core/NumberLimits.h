#pragma once

#include "Decimal.h"

// The largest values a user may enter or import. Decimal counts ten-thousandths in 64 bits (about
// 9.2×10^14); with a line's amount kept at most 10^8, the sum of nine million lines (a very busy
// shop's decade) still fits, so no total of a bill, a month or a year can overflow. Values beyond
// these are refused with a message, never cut or rounded.
namespace NumberLimits {
// 数量: up to 9,999,999.9999 of a unit.
inline constexpr Decimal MaxQuantity = Decimal::fromRaw(99'999'999'999LL);
// 单价 and the product's prices: up to 99,999,999.9999.
inline constexpr Decimal MaxPrice = Decimal::fromRaw(999'999'999'999LL);
// One line's amount, a bill's discount, freight, receivable and a receipt: up to 99,999,999.99.
inline constexpr Decimal MaxAmount = Decimal::fromRaw(999'999'999'900LL);

// Whether |value| lies within the limit.
inline bool within(const Decimal &value, const Decimal &limit)
{
    return value <= limit && -value <= limit;
}
} // namespace NumberLimits
