#include "FieldCaptions.h"

#include "DataGrid.h"
#include "Session.h"

#include <QRegularExpression>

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

QString FieldCaptions::readableName(const QString &field)
{
    const QString name = field.trimmed().toUpper();
    if (name == QStringLiteral("NOGET"))
        return QStringLiteral("未收金额");
    if (name == QStringLiteral("NOGETMONEY"))
        return QStringLiteral("未收总金额");
    static const QRegularExpression spare(QStringLiteral("^(?:SP|CUS|SK)?FIELD([1-5])$"));
    const QRegularExpressionMatch m = spare.match(name);
    if (m.hasMatch())
        return QStringLiteral("备用字段") + m.captured(1);
    return field;
}
