#pragma once

#include "Decimal.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QtGlobal>

// A decimal written as a literal in a test. A literal that is no number stops the test program:
// a typo must not turn silently into zero and let a money check pass by accident.
inline Decimal dec(const char *text)
{
    const std::optional<Decimal> value = Decimal::parse(QString::fromUtf8(text));
    if (!value)
        qFatal("bad decimal literal in test: %s", text);
    return *value;
}

// An amount read back from the database or a model. NULL reads as zero, as the program shows it;
// anything else that is no number stops the test program.
inline Decimal dec(const QVariant &stored)
{
    if (stored.isNull() || !stored.isValid())
        return Decimal();
    const std::optional<Decimal> value = Decimal::fromVariant(stored);
    if (!value)
        qFatal("stored value is no decimal: %s", qPrintable(stored.toString()));
    return *value;
}

// Lets QCOMPARE show the values of two differing decimals.
inline char *toString(const Decimal &value)
{
    return qstrdup(value.toString().toUtf8().constData());
}
