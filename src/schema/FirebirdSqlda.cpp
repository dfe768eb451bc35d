#include "FirebirdSqlda.h"

#include "DirectTransaction.h"

#include <QDate>
#include <QDateTime>
#include <QVariant>

#include <cstring>

namespace {
bool isText(short type)
{
    return type == SQL_TEXT || type == SQL_VARYING;
}

// The number written as text (digits with an optional sign and decimal point) as an integer
// scaled by 10^-scale; false when the text is no such number, has more decimals than the scale
// keeps, or is too large.
bool scaledValue(const QString &text, int scale, ISC_INT64 &result)
{
    const int decimals = -scale;
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    quint64 value = 0;
    int digits = 0;
    int fraction = -1;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('.') && fraction < 0) {
            fraction = 0;
            continue;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        if (fraction >= 0 && ++fraction > decimals)
            return false;
        if (value > (quint64(1) << 59))
            return false;
        value = value * 10 + quint64(c.unicode() - '0');
        ++digits;
    }
    if (digits == 0)
        return false;
    for (int k = qMax(fraction, 0); k < decimals; ++k) {
        if (value > (quint64(1) << 59))
            return false;
        value *= 10;
    }
    result = negative ? -ISC_INT64(value) : ISC_INT64(value);
    return true;
}
} // namespace

namespace FirebirdSqlda {
void Parameters::bind(XSQLDA *in, const std::vector<XSQLVAR> &described, const QVariantList &values)
{
    const int count = in->sqld;
    if (values.size() != count)
        throw DirectTransaction::Failure(
            QStringLiteral("参数个数不符：需要 %1 个，给出 %2 个。").arg(count).arg(values.size()),
            0, 0);
    // Every value gets its own buffer; the engine converts a value to the parameter's type.
    m_data.assign(static_cast<size_t>(count), QByteArray());
    m_nulls.assign(static_cast<size_t>(count), 0);
    std::vector<QByteArray> &data = m_data;
    std::vector<short> &nulls = m_nulls;
    // NULLs go in with the type the engine described, so that the message keeps one layout
    // from execute to execute.
    static const char noData[32768 + 8] = {};
    for (int i = 0; i < count; ++i) {
        XSQLVAR &v = in->sqlvar[i];
        const XSQLVAR &d = described[size_t(i)];
        v = d;
        v.sqlind = &nulls[size_t(i)];
        const QVariant &value = values[i];
        const int typeId = value.typeId();
        const bool isNull = !value.isValid() || value.isNull() ||
                            (typeId == QMetaType::QDate && !value.toDate().isValid()) ||
                            (typeId == QMetaType::QDateTime && !value.toDateTime().isValid());
        QByteArray &buffer = data[size_t(i)];
        if (isNull) {
            nulls[size_t(i)] = -1;
            v.sqltype = short(d.sqltype | 1);
            v.sqldata = const_cast<char *>(noData);
            continue;
        }
        switch (typeId) {
        case QMetaType::Bool:
            if ((d.sqltype & ~1) == SQL_BOOLEAN) {
                buffer = QByteArray(1, value.toBool() ? 1 : 0);
                v.sqltype = SQL_BOOLEAN + 1;
                v.sqllen = 1;
                break;
            }
            [[fallthrough]];
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::LongLong: {
            const ISC_INT64 n = value.toLongLong();
            buffer = QByteArray(reinterpret_cast<const char *>(&n), sizeof n);
            v.sqltype = SQL_INT64 + 1;
            v.sqlscale = 0;
            v.sqllen = sizeof n;
            break;
        }
        case QMetaType::QDate: {
            const ISC_DATE date = ISC_DATE(value.toDate().toJulianDay() - JulianDayOfDateZero);
            buffer = QByteArray(reinterpret_cast<const char *>(&date), sizeof date);
            v.sqltype = SQL_TYPE_DATE + 1;
            v.sqllen = sizeof date;
            break;
        }
        case QMetaType::QDateTime: {
            const QDateTime t = value.toDateTime();
            ISC_TIMESTAMP stamp;
            stamp.timestamp_date = ISC_DATE(t.date().toJulianDay() - JulianDayOfDateZero);
            stamp.timestamp_time = ISC_TIME(t.time().msecsSinceStartOfDay() * 10);
            buffer = QByteArray(reinterpret_cast<const char *>(&stamp), sizeof stamp);
            v.sqltype = SQL_TIMESTAMP + 1;
            v.sqllen = sizeof stamp;
            break;
        }
        default: {
            // A scaled number given as its exact text goes in as the scaled integer the column
            // stores; reading it is then left to nobody.
            const short type = short(d.sqltype & ~1);
            ISC_INT64 scaled = 0;
            if ((type == SQL_INT64 || type == SQL_LONG || type == SQL_SHORT) &&
                typeId == QMetaType::QString && scaledValue(value.toString(), d.sqlscale, scaled)) {
                buffer = QByteArray(reinterpret_cast<const char *>(&scaled), sizeof scaled);
                v.sqltype = SQL_INT64 + 1;
                v.sqllen = sizeof scaled;
                break;
            }
            // Texts, and other numbers given as text: the engine reads them into the
            // parameter's type. A text longer than its column is refused by the engine.
            const QByteArray utf8 = typeId == QMetaType::Double
                                        ? QByteArray::number(value.toDouble(), 'g', 17)
                                        : value.toString().toUtf8();
            if (utf8.size() > 32765)
                throw DirectTransaction::Failure(QStringLiteral("文字太长。"), 0, 0);
            const quint16 length = quint16(utf8.size());
            // Each text goes in at its own length, for the engine to check against its column:
            // passing it at the column's full length instead makes messages of hundreds of
            // kilobytes for a block of lines, and copying those costs more than the checks.
            buffer = QByteArray(2 + utf8.size(), Qt::Uninitialized);
            std::memcpy(buffer.data(), &length, 2);
            std::memcpy(buffer.data() + 2, utf8.constData(), size_t(utf8.size()));
            v.sqltype = SQL_VARYING + 1;
            v.sqlscale = 0;
            if (!isText(short(d.sqltype & ~1)))
                v.sqlsubtype = 0;
            v.sqllen = short(utf8.size());
            break;
        }
        }
        v.sqldata = buffer.data();
    }
}
} // namespace FirebirdSqlda
