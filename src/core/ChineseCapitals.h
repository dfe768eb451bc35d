#pragma once

#include <QString>

// Money amounts in Chinese financial capitals, offered to print templates.

// The amount with its place units, every digit of the rounded amount written out, zeros included
// ("壹仟零佰零拾零元零角零分"); "负" in front of a negative amount.
QString SmallToBig(double dSmall);
// The bare capital digits of the rounded amount, each followed by strBlankCount blanks; "负" in
// front of a negative amount.
QString SmallToBig2(double dSmall, int strBlankCount);
