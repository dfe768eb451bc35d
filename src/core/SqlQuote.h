#pragma once

#include <QString>

// The one way a value becomes an SQL string literal where a condition is built as text: the value
// in single quotes, each single quote inside doubled, so that a quote typed by the user ends
// nothing. Prefer bound parameters wherever the statement's shape allows them.
QString QuotedStr(const QString &value);
