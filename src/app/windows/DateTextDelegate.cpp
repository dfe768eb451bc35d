/*
 * Picks the text by the type stored in the cell; values that are neither QDate nor QDateTime keep
 * the default display.
 */
#include "DateTextDelegate.h"

#include "DateFormats.h"

#include <QDate>

QString DateTextDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    if (value.typeId() == QMetaType::QDate)
        return DateText(value.toDate());
    if (value.typeId() == QMetaType::QDateTime)
        return DateTimeText(value.toDateTime());
    return QStyledItemDelegate::displayText(value, locale);
}
