#include "DocumentNumbering.h"

#include "AppError.h"
#include "DateFormats.h"

#include <optional>

namespace {
bool anyBlank(std::initializer_list<QString> texts)
{
    for (const QString &t : texts) {
        if (t.trimmed().isEmpty())
            return true;
    }
    return false;
}

// The running number after the largest stored code: the five characters at `position` of it
// plus one, at least five digits wide ("00001" when nothing is stored). Nothing when those
// characters are not a number.
std::optional<QString> nextSerial(const QString &maxNo, int position)
{
    qint64 serial = 0;
    if (!maxNo.isEmpty()) {
        bool ok = false;
        serial = maxNo.mid(position, 5).toLongLong(&ok);
        if (!ok)
            return std::nullopt;
    }
    return QString::number(serial + 1).rightJustified(5, QLatin1Char('0'));
}
} // namespace

QString DocumentNumbering::maxCodeSql(const QString &table, const QString &field)
{
    // STARTING WITH keeps the index walk to the codes of the stem even with the stem bound as a
    // parameter; LIKE with a bound pattern walks the whole index, which made the first code of
    // each day read every note ever stored.
    return QStringLiteral("SELECT MAX(%1) AS MAXNO FROM %2 WHERE %1 STARTING WITH ?")
        .arg(field.trimmed(), table.trimmed());
}

QString DocumentNumbering::billCode(const QString &table, const QString &field,
                                    const QString &prefix, const MaxCodeReader &readMax) const
{
    if (anyBlank({table, field, prefix}))
        return QString();
    const QString stem = prefix.trimmed() + CompactDateText(m_today());
    const QString maxNo = readMax(maxCodeSql(table, field), stem).trimmed();
    const std::optional<QString> serial = nextSerial(maxNo, 12);
    if (!serial)
        throw AppError(QStringLiteral("单据编号“%1”的流水号不是数字。").arg(maxNo));
    return stem + QLatin1Char('-') + *serial;
}

QString DocumentNumbering::autoCode(const QString &table, const QString &field,
                                    const QString &prefix, const MaxCodeReader &readMax)
{
    if (anyBlank({table, field, prefix}))
        return QString();
    const QString stem = prefix.trimmed();
    QString maxNo;
    try {
        maxNo = readMax(maxCodeSql(table, field), stem).trimmed();
    } catch (const AppError &e) {
        // A failing database is told like a code that is not numeric: the user types the code.
        throw AppError(autoCodeFailed(), e.detail());
    }
    if (const std::optional<QString> serial = nextSerial(maxNo, 1))
        return stem + *serial;
    throw AppError(autoCodeFailed(), maxNo);
}

QString DocumentNumbering::autoCodeFailed()
{
    return QStringLiteral("获取自动编码规则失效，请去掉自动编码选项并手工输入编码即可。");
}
