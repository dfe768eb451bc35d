#pragma once

#include <QDate>
#include <QMap>
#include <QString>

// A filter box of a statistics window.
enum class StatisticsField
{
    Customer,  // customer name as written on the note
    Handler,   // handler of the note
    MoneyType, // settlement method
    ShType,    // delivery method
    SpCode,    // product attributes as written on the line
    SpName,
    SpKg,
    SpPinPai,
    SpColor,
    SpSn,
    Category // "id)name" of a product category; the category itself, not its sub-categories
};

enum class AuditFilter
{
    All,
    Audited,
    Unaudited
};

// What a statistics window asks for: the period (both ends included), the texts of the ticked
// filter boxes (a blank text filters nothing) and the audit state.
struct StatisticsFilter
{
    QDate begin;
    QDate end;
    QMap<StatisticsField, QString> fields;
    AuditFilter audit = AuditFilter::All;
};
