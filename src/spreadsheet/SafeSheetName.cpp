/*
 * Turns any text into a usable worksheet name: forbidden characters become underscores, outer
 * quotes and blanks go, and the length is limited to 31, so "'A/B'" becomes "A_B".
 */
#include "SafeSheetName.h"

namespace {

const int MaximumSheetNameLength = 31;

QString trimmedOfQuotes(QString text)
{
    text = text.trimmed();
    while (text.startsWith(QLatin1Char('\'')))
        text = text.mid(1).trimmed();
    while (text.endsWith(QLatin1Char('\'')))
        text = text.chopped(1).trimmed();
    return text;
}

} // namespace

QString SafeSheetName(const QString &name)
{
    QString result;
    result.reserve(name.size());
    for (const QChar ch : name) {
        const bool forbidden =
            QStringLiteral("[]:*?/\\").contains(ch) || ch.unicode() < 0x20 || ch.unicode() == 0x7F;
        result.append(forbidden ? QLatin1Char('_') : ch);
    }
    result = trimmedOfQuotes(result);
    if (result.size() > MaximumSheetNameLength) {
        int length = MaximumSheetNameLength;
        // Cutting here would split a surrogate pair, so the whole character is dropped.
        if (result.at(length - 1).isHighSurrogate())
            --length;
        // The cut can leave a quote or blank at the end, so trimming is repeated.
        result = trimmedOfQuotes(result.left(length));
    }
    return result.isEmpty() ? QStringLiteral("Sheet1") : result;
}
