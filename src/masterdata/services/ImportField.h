#pragma once

#include <QString>

// What the import of a worksheet fills: products, customers or employees.
enum class ImportKind
{
    Products,
    Customers,
    Employees
};

// A column of the table that a worksheet column can feed.
struct ImportField
{
    enum class Type
    {
        Code,      // required, trimmed, unique
        Name,      // required, trimmed; gives the pinyin initials
        Text,      // optional, trimmed, empty when not mapped
        Price,     // a number, 0 when not mapped or empty
        PriceText, // a number stored as text, "0" when not mapped or empty
        Date       // a date, today when not mapped or empty
    };
    ImportField(const QString &column_, const QString &caption_, Type type_ = Type::Text,
                const QString &exportTitle_ = QString())
        : column(column_), caption(caption_), type(type_), exportTitle(exportTitle_)
    {}

    QString column;  // the table's column, upper case: the field's identifier
    QString caption; // what the user calls it
    Type type = Type::Text;
    // The title the product list's own export gives the column, when it differs.
    QString exportTitle;
};
