/*
 * One scan serves both uses: without a grid it stops at the first match and returns it, with a
 * grid it titles each match and returns an empty string.
 */
#include "FieldCaptions.h"

#include "DataGrid.h"
#include "Session.h"

QString FieldCaptions::GetFieldInfo(const QList<FieldCaption> &captions, DataGrid *grid,
                                    const QString &tableName, const QString &fieldName)
{
    for (const FieldCaption &c : captions) {
        if (c.tableName.compare(tableName.trimmed(), Qt::CaseInsensitive) != 0)
            continue;
        // A nonzero compare means different names; an empty field name skips this test.
        if (!fieldName.isEmpty() && c.fieldName.compare(fieldName.trimmed(), Qt::CaseInsensitive))
            continue;
        if (!grid)
            return c.showName.trimmed();
        grid->setColumnTitle(c.fieldName, c.showName.trimmed());
    }
    return QString();
}
