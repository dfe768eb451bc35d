/*
 * Supplies the product picker, which differs from its siblings by allowing several rows and by
 * accepting rows from a caller's own statement. ShowSpInfo calls prepare to load the tree, the
 * list and the column layout, then runs the dialog. A caller with its own rows sets bIsSnScan and
 * calls openRows before ShowSpInfo, and prepare then leaves that list alone.
 */
#include "TfrmSelectSp.h"

#include "TfrmEditSp.h"

#include "ClassTree.h"
#include "DataGrid.h"
#include "Decimal.h"
#include "GridLayoutStore.h"
#include "Prompter.h"
#include "RecordSetModel.h"
#include "Session.h"
#include "Tdm.h"

#include <QLabel>
#include <QSignalBlocker>
#include <QTableView>
#include <QTreeWidget>

namespace {
TfrmSelectBase::Config config()
{
    TfrmSelectBase::Config c;
    c.objectName = QStringLiteral("TfrmSelectSp");
    c.addRight = QStringLiteral("mmSpInfo");
    c.title = QStringLiteral("商品选择");
    c.kind = PickerListService::Kind::Product;
    c.emptyMessage = QStringLiteral("没有商品信息。");
    c.classTable = QStringLiteral("ZlSpClass");
    c.keywordName = QStringLiteral("edtSpKey");
    c.placeholder = QStringLiteral("输入编码、名称、规格、条码、拼音码等关键字按回车键搜索");
    c.errorCaption = QStringLiteral("错误提示");
    c.columns = {{QStringLiteral("SPCODE"), QStringLiteral("商品编码")},
                 {QStringLiteral("SPNAME"), QStringLiteral("商品名称")},
                 {QStringLiteral("SPKG"), QStringLiteral("规格型号")},
                 {QStringLiteral("SPCOLOR"), QStringLiteral("颜色")},
                 {QStringLiteral("SPPINPAI"), QStringLiteral("品牌名称")},
                 {QStringLiteral("SPDW"), QStringLiteral("计量单位")},
                 {QStringLiteral("SPOUTPRICE"), QStringLiteral("送货单价")},
                 {QStringLiteral("SPSN"), QStringLiteral("条形码")},
                 {QStringLiteral("IMCODE"), QStringLiteral("拼音码")},
                 {QStringLiteral("SPNOTE"), QStringLiteral("备注说明")}};
    c.multiSelect = true;
    c.treeReactsToClick = true;
    c.showsWait = true;
    return c;
}
} // namespace

TfrmSelectSp::TfrmSelectSp(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmSelectBase(dm, prompter, config(), parent)
{
    // "新增" adds a product on the spot; the caller says whether the operator may (setAddAllowed).
    setAddRecordAction([this] {
        TfrmEditSp entry(m_dm, m_prompter, this);
        entry.AddRecord();
    });
    grid()->setEmptyText(QStringLiteral("无商品数据"));
    // The price format is taken from the session once, at construction; a later change of PriceSet
    // does not reach a dialog that already exists.
    model()->setDecimalFormat(QStringLiteral("SPOUTPRICE"), dm.session().PriceSet);
}

void TfrmSelectSp::setAddAllowed(bool allowed)
{
    // The button is updated at once, so this may be called at any time after construction.
    m_addAllowed = allowed;
    updateAddButton();
}

void TfrmSelectSp::prepare(const QString &billType)
{
    FBillType = billType;
    m_loaded = true;
    {
        // The root is selected after loading: the list below shows every product in use.
        const QSignalBlocker blocker(tree());
        // With signals blocked, selecting the root triggers no handler connected to the tree. The
        // blocker ends with this scope, so the tree reacts normally again before the refresh
        // below.
        ClassTree::LoadClassTree(m_dm, m_prompter, m_config.classTable, tree());
    }
    // A refresh here would replace the rows the caller listed through openRows. Without the flag
    // this is the first listing.
    if (!bIsSnScan)
        RefreshRecord();
    GridLayoutStore::GetDBGridCol(m_dm.session().AppPath, QStringLiteral("frmSelectSp"), grid());
}

void TfrmSelectSp::openRows(const QString &sql, const QVariantList &values)
{
    // A later category or keyword refresh goes back to the products in use.
    m_list.listStatement(sql, values);
    // The statement has to be handed to m_list first, since openList takes no arguments and works
    // from what is stored there.
    openList();
}

void TfrmSelectSp::ShowSpInfo(const QString &billType)
{
    prepare(billType);
    m_prompter.runDialog(*this);
}
