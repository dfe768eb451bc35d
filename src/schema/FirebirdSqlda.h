#pragma once
// What the statement paths on the Firebird client library share: the dialect, the date origin
// and descriptor areas that free themselves. Include only where <ibase.h> is on the include path.

#include <QByteArray>
#include <QVariantList>
#include <QtGlobal>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include <ibase.h>

static_assert(sizeof(ISC_STATUS) == sizeof(std::intptr_t), "status vector element");
static_assert(sizeof(isc_db_handle) == sizeof(unsigned int), "client handles are integers");

namespace FirebirdSqlda {
constexpr int Dialect = SQL_DIALECT_V6;
// ISC_DATE counts days from 17 November 1858.
constexpr qint64 JulianDayOfDateZero = 2400001;

struct Deleter
{
    void operator()(XSQLDA *d) const { std::free(d); }
};
using Sqlda = std::unique_ptr<XSQLDA, Deleter>;

// A descriptor area of n columns (at least one).
inline Sqlda newSqlda(int n)
{
    auto *d = static_cast<XSQLDA *>(std::calloc(1, XSQLDA_LENGTH(qMax(n, 1))));
    if (!d)
        throw std::bad_alloc();
    d->version = SQLDA_VERSION1;
    d->sqln = short(qMax(n, 1));
    return Sqlda(d);
}

// The statement binder of the client-library paths: puts each value into the parameter area in
// the type the engine described for it (integers, dates, stamps, booleans and scaled numbers as
// such, everything else as text the engine converts), NULL for an invalid or null value. Keeps
// the buffers the area points into for as long as it lives. Throws DirectTransaction::Failure
// when the count of values does not match the statement.
class Parameters
{
public:
    void bind(XSQLDA *in, const std::vector<XSQLVAR> &described, const QVariantList &values);

private:
    std::vector<QByteArray> m_data;
    std::vector<short> m_nulls;
};
} // namespace FirebirdSqlda
