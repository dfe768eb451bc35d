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
    // What a column without a stored caption is called where users see column names: the spare
    // columns (FIELD1–5, SPFIELD3–5, CUSFIELD2–5, SKFIELD1–5) are "备用字段1"…, the worked-out
    // open amount NOGET is "未收金额"; any other column keeps its name.
    static QString readableName(const QString &field);
};
