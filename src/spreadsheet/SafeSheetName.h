#pragma once

#include <QString>

// A sheet name every spreadsheet program accepts, made from a window caption: the characters
// [ ] : * ? / \ and control characters become "_", surrounding blanks and apostrophes go, the
// name is cut to 31 characters (never inside a surrogate pair), and an empty result is "Sheet1".
QString SafeSheetName(const QString &name);
