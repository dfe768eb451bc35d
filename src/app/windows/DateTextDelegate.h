#pragma once

#include <QStyledItemDelegate>

// Shows dates in grids as "yyyy-mm-dd", whatever the system's locale says.
class DateTextDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant &value, const QLocale &locale) const override;
};
