/*
 * Supplies display words in two ways: a switch turns a band or object kind into its word, and the
 * option lists are read by position. A list's order must therefore match the numeric values of its
 * enum, as the header pairs them.
 */
#include "DesignerCaptions.h"

QString DesignerCaptions::bandKind(ReportBandKind kind)
{
    switch (kind) {
    case ReportBandKind::Background:
        return QStringLiteral("背景");
    case ReportBandKind::PageHeader:
        return QStringLiteral("页眉");
    case ReportBandKind::Title:
        return QStringLiteral("标题");
    case ReportBandKind::ColumnHeader:
        return QStringLiteral("列头");
    case ReportBandKind::Detail:
        return QStringLiteral("明细");
    case ReportBandKind::Summary:
        return QStringLiteral("汇总");
    case ReportBandKind::PageFooter:
        return QStringLiteral("页脚");
    }
    // Reached just for a value outside the enum. The switch has no default, so compilers can warn
    // when a new kind lacks a case.
    return QString();
}

QString DesignerCaptions::objectKind(ReportObjectKind kind)
{
    switch (kind) {
    case ReportObjectKind::Text:
        return QStringLiteral("文本");
    case ReportObjectKind::Line:
        return QStringLiteral("直线");
    case ReportObjectKind::Rect:
        return QStringLiteral("矩形");
    case ReportObjectKind::Image:
        return QStringLiteral("图片");
    case ReportObjectKind::Barcode:
        return QStringLiteral("条码");
    }
    return QString();
}

// A new band kind has to be added here as well as in bandKind().
QVector<ReportBandKind> DesignerCaptions::bandKinds()
{
    return {ReportBandKind::Background,   ReportBandKind::PageHeader, ReportBandKind::Title,
            ReportBandKind::ColumnHeader, ReportBandKind::Detail,     ReportBandKind::Summary,
            ReportBandKind::PageFooter};
}

// The position is the value: entry 1 is "末页补齐", and inserting an entry shifts the meaning of those
// after it.
QStringList DesignerCaptions::fillModes()
{
    return {QStringLiteral("不补空行"), QStringLiteral("末页补齐"), QStringLiteral("每页补齐"),
            QStringLiteral("补到页尾")};
}

QStringList DesignerCaptions::fillNumberings()
{
    return {QStringLiteral("空行续编行号"), QStringLiteral("空行不编号")};
}

QStringList DesignerCaptions::printOns()
{
    return {QStringLiteral("每页"), QStringLiteral("首页"), QStringLiteral("末页"),
            QStringLiteral("除末页外")};
}

QStringList DesignerCaptions::overflows()
{
    return {QStringLiteral("截断"), QStringLiteral("缩小字体"), QStringLiteral("省略号"),
            QStringLiteral("自动增高")};
}
