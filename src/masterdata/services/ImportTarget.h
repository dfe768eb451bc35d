#pragma once

#include "ImportField.h"

#include <QList>
#include <QString>
#include <QStringList>

// The table an import fills and how: the fields a worksheet column can feed, the insert's columns
// and where each of its values comes from.
struct ImportTarget
{
    // Values of the insert that are the same for every row, or derived from a mapped value.
    enum Fixed
    {
        ClassId = -1,
        State = -2,
        Now = -3,
        Operator = -4,
        Zero = -5,
        Initials = -6,
        Sex = -7
    };

    QString table;
    QList<ImportField> fields;
    // The insert's columns, and per column the index of a field of `fields` or a Fixed value.
    QStringList columns;
    QList<int> sources;
    // The message of a row without a name.
    QString nameMissing;

    static const ImportTarget &of(ImportKind kind);
};
