#pragma once

#include <QList>
#include <QString>

class DataGrid;
struct FieldCaption;

// The user's own column captions (SYSFIELDINFO, held in the session).
class FieldCaptions
{
public:
    // With a grid: every column of the table that has a stored caption gets it as its title.
    // Without a grid: the stored caption of the field (or of the table's first row), or "".
    static QString GetFieldInfo(const QList<FieldCaption> &captions, DataGrid *grid,
                                const QString &tableName, const QString &fieldName = QString());
};
