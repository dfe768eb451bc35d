/*
 * Describes a statistics window as plain data, so that such windows differ by values and not by
 * code. A window class fills one definition in its static windowSpec() and hands it to the
 * TfrmStatisticsBase constructor. The inline functions at the end build ready-made filter entries,
 * singly or as lists, which a window appends with << in the order it wants. They return fresh
 * values, so a window can alter its copy without touching another's.
 */
#pragma once

#include "StatisticsFilter.h"
#include "StatisticsKind.h"

#include <QList>
#include <QString>
#include <QStringList>

// What sets one statistics window apart from the others: its texts, filters, columns and the
// statistics it shows.
struct StatisticsWindowDefinition
{
    enum class Format
    {
        Plain,
        Count,
        Price,
        Money
    };
    // Windows fill this by position as {field, title, format, sum}, so the member order must stay.
    // With the last two left out, a column is plain and not summed.
    struct Column
    {
        QString field;
        QString title;
        Format format = Format::Plain;
        bool sum = false;
    };
    // Where a filter box takes its text from.
    enum class Picker
    {
        Customer,
        Employee,
        MoneyType,
        ShType,
        Product, // one attribute of the chosen product (productField)
        Category
    };
    // The functions below initialise this by position too. A new member belongs at the end with a
    // default, or the initialisers shift or stop compiling.
    struct Filter
    {
        StatisticsField field;
        QString checkName;
        QString caption;
        QString boxName;
        Picker picker;
        QString productField; // for Picker::Product
        bool typingAllowed = true;
    };
    enum class AuditChoice
    {
        None,
        Buttons, // "统计已审核单据" / "统计未审核单据" / "统计全部单据", a click reruns
        List // "审核状态": "未审核" / "已审核", no audit condition until one is chosen
    };
    enum class Presets
    {
        None,
        Months,
        Years
    };

    QString objectName;
    QString caption;
    // A window that forgets to set its kind silently becomes a delivery detail window.
    StatisticsKind kind = StatisticsKind::DeliveryDetail;
    QString moduleName; // empty: no permissions applied
    QString errorPrefix;
    QList<Column> columns;
    QList<Filter> filters;
    AuditChoice audit = AuditChoice::None;
    Presets presets = Presets::None;
    bool startWithYear = false;
    QString note;
    QStringList captionTables;
    int printKind = -1; // report kind; -1 hides "打印"
    bool viewShown = false;
};

// The filters the windows share, with their designed names.
namespace StatisticsFilters {
inline StatisticsWindowDefinition::Filter customer(bool typingAllowed = true)
{
    return {StatisticsField::Customer,
            QStringLiteral("btnUnit"),
            QStringLiteral("客户名称"),
            QStringLiteral("cbbUnit"),
            StatisticsWindowDefinition::Picker::Customer,
            QString(),
            typingAllowed};
}
// The caption can be replaced, but the field and the control names stay the same, so code that
// finds the controls by name is unaffected.
inline StatisticsWindowDefinition::Filter handler(const QString &caption = QStringLiteral("经手人"))
{
    return {StatisticsField::Handler,
            QStringLiteral("btnMan"),
            caption,
            QStringLiteral("cbbMan"),
            StatisticsWindowDefinition::Picker::Employee,
            QString(),
            true};
}
inline QList<StatisticsWindowDefinition::Filter> methods()
{
    return {{StatisticsField::MoneyType, QStringLiteral("btnMoneyType"), QStringLiteral("结算方式"),
             QStringLiteral("cbbMoneyType"), StatisticsWindowDefinition::Picker::MoneyType,
             QString(), true},
            {StatisticsField::ShType, QStringLiteral("btnShType"), QStringLiteral("送货方式"),
             QStringLiteral("cbbShType"), StatisticsWindowDefinition::Picker::ShType, QString(),
             true}};
}
// Product code, name, size (规格), brand, colour, barcode and category.
inline QList<StatisticsWindowDefinition::Filter> product()
{
    using P = StatisticsWindowDefinition::Picker;
    // The control and field names are plain ASCII, so Latin-1 decoding suffices. The captions are
    // Chinese and need UTF-8; read as Latin-1, each byte would become a character of its own.
    auto attribute = [](StatisticsField field, const char *check, const char *caption,
                        const char *box, const char *productField) {
        return StatisticsWindowDefinition::Filter{field,
                                                  QString::fromLatin1(check),
                                                  QString::fromUtf8(caption),
                                                  QString::fromLatin1(box),
                                                  P::Product,
                                                  QString::fromLatin1(productField),
                                                  true};
    };
    // Six entries share Picker::Product and differ in the attribute they take, such as SPCODE or
    // SPNAME. The category is written out because it has its own picker, no product field and no
    // typing.
    return {attribute(StatisticsField::SpCode, "btnSpCode", "货品编码", "cbbSpCode", "SPCODE"),
            attribute(StatisticsField::SpName, "btnSpName", "货品名称", "cbbSpName", "SPNAME"),
            attribute(StatisticsField::SpKg, "btnSpKg", "货品规格", "cbbkg", "SPKG"),
            attribute(StatisticsField::SpPinPai, "btnPinPai", "品牌名称", "cbbPinPai", "SPPINPAI"),
            attribute(StatisticsField::SpColor, "btnColor", "颜色名称", "cbbColor", "SPCOLOR"),
            attribute(StatisticsField::SpSn, "btnSn", "条形码", "cbbSn", "SPSN"),
            {StatisticsField::Category, QStringLiteral("btnClass"), QStringLiteral("商品类别"),
             QStringLiteral("cbbClass"), P::Category, QString(), false}};
}
} // namespace StatisticsFilters
