/*
 * Resolves the readable captions that stand beside the database column names. forFields takes the
 * column names of one data set and asks the user's captions first, table by table. What it does
 * not find there it looks up through builtIn, in a fixed hash of upper-case names. A field that
 * neither source knows gets no entry, so the caller can tell a missing caption from an empty one.
 * The hash is built on the first call and does not change afterwards; no other state is kept
 * between calls.
 */
#include "ReportFieldCaptions.h"

#include <QHash>

// The keys below must be upper case, because the lookup raises the field name first: a key added
// in lower case would not be found. Captions are not unique, BILLMAN and SKMAN both give 经手人, so a
// caption cannot serve as a key back to its column.
QString ReportFieldCaptions::builtIn(const QString &field)
{
    // The columns of notes, lines, receipts, statistics and labels that templates print.
    static const QHash<QString, QString> names = {
        {QStringLiteral("BILLCODE"), QStringLiteral("单据编号")},
        {QStringLiteral("DDATE"), QStringLiteral("业务日期")},
        {QStringLiteral("BILLMAN"), QStringLiteral("经手人")},
        {QStringLiteral("CUSCODE"), QStringLiteral("客户编码")},
        {QStringLiteral("CUSNAME"), QStringLiteral("客户名称")},
        {QStringLiteral("CUSADDR"), QStringLiteral("联系地址")},
        {QStringLiteral("CUSPHONE"), QStringLiteral("联系电话")},
        {QStringLiteral("CUSMAN"), QStringLiteral("联系人")},
        {QStringLiteral("DBILLCODE"), QStringLiteral("订单号")},
        {QStringLiteral("BILLMONEY"), QStringLiteral("合计金额")},
        {QStringLiteral("BILLQTY"), QStringLiteral("合计数量")},
        {QStringLiteral("YHMONEY"), QStringLiteral("优惠金额")},
        {QStringLiteral("YSMONEY"), QStringLiteral("应收金额")},
        {QStringLiteral("GETEDMONEY"), QStringLiteral("收款金额")},
        {QStringLiteral("BILLNOTE"), QStringLiteral("摘要说明")},
        {QStringLiteral("ISSH"), QStringLiteral("审核")},
        {QStringLiteral("ISPRINT"), QStringLiteral("已打印")},
        {QStringLiteral("OPERMAN"), QStringLiteral("制单人")},
        {QStringLiteral("INPUTDATE"), QStringLiteral("录入时间")},
        {QStringLiteral("LASTDATE"), QStringLiteral("修改时间")},
        {QStringLiteral("FPCODE"), QStringLiteral("发票号码")},
        {QStringLiteral("SHMAN"), QStringLiteral("审核人")},
        {QStringLiteral("MONEYTYPE"), QStringLiteral("结算方式")},
        {QStringLiteral("SHTYPE"), QStringLiteral("送货方式")},
        {QStringLiteral("WLMONEY"), QStringLiteral("运输费用")},
        {QStringLiteral("BILLTYPE"), QStringLiteral("单据类型")},
        {QStringLiteral("ISOVER"), QStringLiteral("已结算")},
        {QStringLiteral("MYBILLCODE"), QStringLiteral("自定义单号")},
        {QStringLiteral("CARNO"), QStringLiteral("送货车号")},
        {QStringLiteral("SPCODE"), QStringLiteral("商品编码")},
        {QStringLiteral("SPNAME"), QStringLiteral("商品名称")},
        {QStringLiteral("SPKG"), QStringLiteral("规格型号")},
        {QStringLiteral("SPDW"), QStringLiteral("单位")},
        {QStringLiteral("SPPINPAI"), QStringLiteral("品牌")},
        {QStringLiteral("SPCOLOR"), QStringLiteral("颜色")},
        {QStringLiteral("SPSN"), QStringLiteral("条形码")},
        {QStringLiteral("SPPRICE"), QStringLiteral("单价")},
        {QStringLiteral("SPQTY"), QStringLiteral("数量")},
        {QStringLiteral("JK"), QStringLiteral("折扣")},
        {QStringLiteral("JKPRICE"), QStringLiteral("折后价")},
        {QStringLiteral("SPMONEY"), QStringLiteral("金额")},
        {QStringLiteral("SH"), QStringLiteral("序号")},
        {QStringLiteral("SPNOTE"), QStringLiteral("备注")},
        {QStringLiteral("SPINPRICE"), QStringLiteral("进价")},
        {QStringLiteral("SPINMONEY"), QStringLiteral("成本金额")},
        {QStringLiteral("SKMAN"), QStringLiteral("经手人")},
        {QStringLiteral("UNITCODE"), QStringLiteral("客户编码")},
        {QStringLiteral("UNITNAME"), QStringLiteral("客户名称")},
        {QStringLiteral("BUSBILLCODE"), QStringLiteral("送货单号")},
        {QStringLiteral("SPOUTPRICE"), QStringLiteral("销售价")},
        {QStringLiteral("SPPRINTQTY"), QStringLiteral("标签数量")},
        {QStringLiteral("FIELD1"), QStringLiteral("备用字段1")},
        {QStringLiteral("FIELD2"), QStringLiteral("备用字段2")},
        {QStringLiteral("FIELD3"), QStringLiteral("备用字段3")},
        {QStringLiteral("FIELD4"), QStringLiteral("备用字段4")},
        {QStringLiteral("FIELD5"), QStringLiteral("备用字段5")},
        {QStringLiteral("SKFIELD1"), QStringLiteral("备用字段1")},
        {QStringLiteral("SKFIELD2"), QStringLiteral("备用字段2")},
        {QStringLiteral("SKFIELD3"), QStringLiteral("备用字段3")},
        {QStringLiteral("SKFIELD4"), QStringLiteral("备用字段4")},
        {QStringLiteral("SKFIELD5"), QStringLiteral("备用字段5")}};
    // QHash::value returns an empty QString for an unknown name, which forFields takes as "no
    // caption".
    return names.value(field.toUpper());
}

// The order of `tables` outranks the order of `user`: with tables A, B and a user list that holds
// B's caption before A's, the one of A wins. An empty `tables` skips the search and leaves the
// system's names only.
QMap<QString, QString> ReportFieldCaptions::forFields(const QStringList &fields,
                                                      const QStringList &tables,
                                                      const QList<FieldCaption> &user)
{
    QMap<QString, QString> out;
    for (const QString &field : fields) {
        QString caption;
        for (const QString &table : tables) {
            for (const FieldCaption &c : user) {
                // A caption of blanks counts as none, so the search goes on and the system's name
                // can still apply.
                if (c.tableName.compare(table, Qt::CaseInsensitive) == 0 &&
                    c.fieldName.compare(field, Qt::CaseInsensitive) == 0 &&
                    !c.showName.trimmed().isEmpty()) {
                    caption = c.showName.trimmed();
                    break;
                }
            }
            // The break above leaves only the loop over the user's captions; this one stops the
            // later tables from replacing the match.
            if (!caption.isEmpty())
                break;
        }
        if (caption.isEmpty())
            caption = builtIn(field);
        // The key is the field as the caller spelled it, not the upper-case form, so look it up
        // with the same spelling. A field listed twice ends as one entry.
        if (!caption.isEmpty())
            out.insert(field, caption);
    }
    return out;
}
