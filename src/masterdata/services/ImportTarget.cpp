/*
 * Describes for each kind of import the table to fill, the fields a user can map and the insert's
 * columns with the source of each value. The descriptions are static locals of of(), built at its
 * first call and shared by reference, so a caller may keep the reference. `columns` and `sources`
 * run in parallel: a source from 0 up is an index into `fields`, a negative one is a Fixed value
 * that ImportWriter::appendRow() resolves. ImportRowChecker relies on the code being field 0 and
 * the name field 1.
 */
#include "ImportTarget.h"

namespace {
using Type = ImportField::Type;
using T = ImportTarget;

// Splits at each single space, so a list continued on a second literal needs the space at the end
// of the first. A missing or doubled space would shift the columns against their sources.
QStringList names(const char *list)
{
    return QString::fromLatin1(list).split(QLatin1Char(' '));
}
} // namespace

const ImportTarget &ImportTarget::of(ImportKind kind)
{
    // The insert's order differs from the order of the fields: CLASSID stands before SPDW, so SPDW
    // is the eighth column but has source 6. A field added in the middle of the list moves every
    // later index in `sources`.
    static const ImportTarget products{
        QStringLiteral("ZLSPINFO"),
        {{QStringLiteral("SPCODE"), QStringLiteral("商品编码"), Type::Code},
         {QStringLiteral("SPNAME"), QStringLiteral("商品名称"), Type::Name},
         {QStringLiteral("SPPINPAI"), QStringLiteral("品牌"), Type::Text,
          QStringLiteral("品牌名称")},
         {QStringLiteral("SPCOLOR"), QStringLiteral("颜色")},
         {QStringLiteral("SPKG"), QStringLiteral("规格型号")},
         {QStringLiteral("SPSN"), QStringLiteral("商品条码"), Type::Text, QStringLiteral("条形码")},
         {QStringLiteral("SPDW"), QStringLiteral("计量单位")},
         {QStringLiteral("SPINPRICE"), QStringLiteral("成本单价"), Type::Price},
         {QStringLiteral("SPOUTPRICE"), QStringLiteral("送货单价"), Type::Price},
         {QStringLiteral("SPNOTE"), QStringLiteral("备注"), Type::Text, QStringLiteral("备注说明")},
         {QStringLiteral("SPFIELD1"), QStringLiteral("送货单价二"), Type::PriceText},
         {QStringLiteral("SPFIELD2"), QStringLiteral("送货单价三"), Type::PriceText}},
        names("SPCODE SPNAME SPPINPAI SPCOLOR SPKG SPSN CLASSID SPDW SPINPRICE SPOUTPRICE SPNOTE "
              "INPUTDATE LASTDATE OPERMAN SPSTATE SPLOW SPHI IMCODE SPFIELD1 SPFIELD2"),
        {0, 1,      2,      3,           4,        5,       T::ClassId, 6,           7,  8,
         9, T::Now, T::Now, T::Operator, T::State, T::Zero, T::Zero,    T::Initials, 10, 11},
        QStringLiteral("EXCEL文件中的商品名称字段为空，不能导入。请填好EXCEL列。")};
    // CUSMAN is the last field, index 11, yet its column comes after the fixed ones. YSMONEY and
    // YFMONEY start at zero for an imported customer.
    static const ImportTarget customers{
        QStringLiteral("ZLCUSTOM"),
        {{QStringLiteral("CUSCODE"), QStringLiteral("客户编码"), Type::Code},
         {QStringLiteral("CUSNAME"), QStringLiteral("客户名称"), Type::Name},
         {QStringLiteral("CUSADDR"), QStringLiteral("联系地址")},
         {QStringLiteral("CUSPHONE"), QStringLiteral("联系电话")},
         {QStringLiteral("CUSEMAIL"), QStringLiteral("电子邮箱")},
         {QStringLiteral("CUSURL"), QStringLiteral("网址")},
         {QStringLiteral("CUSFAX"), QStringLiteral("传真")},
         {QStringLiteral("CUSNOTE"), QStringLiteral("备注")},
         {QStringLiteral("CUSBANK"), QStringLiteral("开户行")},
         {QStringLiteral("CUSACCNO"), QStringLiteral("帐号")},
         {QStringLiteral("CUSTAXNO"), QStringLiteral("税号")},
         {QStringLiteral("CUSMAN"), QStringLiteral("联系人")}},
        names("CUSCODE CUSNAME CUSADDR CUSPHONE CUSEMAIL CUSURL CUSFAX CUSNOTE CUSBANK CUSACCNO "
              "CUSTAXNO CUSSTATE INPUTDATE LASTDATE OPERMAN YSMONEY YFMONEY CLASSID CUSMAN IMCODE"),
        {0,  1,        2,      3,      4,           5,       6,       7,          8,  9,
         10, T::State, T::Now, T::Now, T::Operator, T::Zero, T::Zero, T::ClassId, 11, T::Initials},
        QStringLiteral("EXCEL文件中的客户名称列为空，不能导入。请填好EXCEL的客户名称列。")};
    // EMPSEX cannot be mapped: it takes the writer's constant, the same for all rows. OPERMAN
    // precedes the two date columns here, unlike in the other tables, and the sources follow that
    // order.
    static const ImportTarget employees{
        QStringLiteral("ZLEMPLOYEE"),
        {{QStringLiteral("EMPCODE"), QStringLiteral("工号"), Type::Code},
         {QStringLiteral("EMPNAME"), QStringLiteral("姓名"), Type::Name},
         {QStringLiteral("EMPPHONE"), QStringLiteral("联系电话")},
         {QStringLiteral("EMPADDR"), QStringLiteral("联系地址")},
         {QStringLiteral("EMPINDATE"), QStringLiteral("入职日期"), Type::Date},
         {QStringLiteral("EMPNOTE"), QStringLiteral("备注")}},
        names("EMPCODE EMPNAME EMPSEX EMPPHONE EMPADDR EMPINDATE EMPNOTE EMPSTATE OPERMAN "
              "INPUTDATE LASTDATE CLASSID IMCODE"),
        {0, 1, T::Sex, 2, 3, 4, 5, T::State, T::Operator, T::Now, T::Now, T::ClassId, T::Initials},
        QStringLiteral("EXCEL文件中的姓名字段为空，不能导入。请填好EXCEL列。")};
    switch (kind) {
    case ImportKind::Customers:
        return customers;
    case ImportKind::Employees:
        return employees;
    default:
        return products;
    }
}
