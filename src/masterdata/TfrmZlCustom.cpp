/*
 * Shows the customer list beside a tree of categories and starts the add, edit, view, delete and
 * initials commands on it. Selecting a tree node leads through classChanged to RefreshRecord,
 * which builds the SQL text and hands it to openList; the model and grid then show the rows. The
 * constructor sets up widgets, columns and cell formats, while FormShow does the loading that
 * needs the session and the database. Edit windows report back through their saved signal, and
 * showSaved then reloads the page and selects the stored row. Commands on an existing customer
 * first check hasRows, because currentCode assumes there is a row to read.
 */
#include "TfrmZlCustom.h"

#include "AppError.h"
#include "ClassTree.h"
#include "CustomerService.h"
#include "DataGrid.h"
#include "Decimal.h"
#include "FieldCaptions.h"
#include "GridLayoutStore.h"
#include "Permissions.h"
#include "Prompter.h"
#include "RecordSetModel.h"
#include "Session.h"
#include "Tdm.h"
#include "TextHelpers.h"
#include "TfrmClassSelect.h"
#include "TfrmEditCustom.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrmZlCustom::TfrmZlCustom(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmBaseBaseInfoLeftManager(dm, prompter, parent)
{
    setObjectName(QStringLiteral("TfrmZlCustom"));
    setWindowTitle(QStringLiteral("客户资料管理"));

    tvClass = new QTreeWidget(leftPanel());
    tvClass->setObjectName(QStringLiteral("tvClass"));
    tvClass->setHeaderHidden(true);
    tvClass->setToolTip(QStringLiteral("右键可进行类别的操作：新增、修改等"));
    tvClass->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is a child of the tree and is destroyed with it, so the raw pointer captured by the
    // popup lambda below stays valid as long as the tree can send the signal.
    auto *treeMenu = new QMenu(tvClass);
    treeMenu->addAction(QStringLiteral("刷新类别"), this, &TfrmZlCustom::loadTree);
    connect(tvClass, &QWidget::customContextMenuRequested, this,
            [this, treeMenu](const QPoint &at) { treeMenu->popup(tvClass->mapToGlobal(at)); });
    // Connected before any category is loaded, so a current item set during loadTree also reaches
    // classChanged and refreshes the list.
    connect(tvClass, &QTreeWidget::currentItemChanged, this, &TfrmZlCustom::classChanged);
    auto *left = new QVBoxLayout(leftPanel());
    left->setContentsMargins(0, 0, 0, 0);
    left->addWidget(tvClass);
    leftPanel()->show();

    BitBtn1 = new QPushButton(QStringLiteral("生成拼音简码"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // Inside a dialog, an auto-default button can be pressed by Enter; turning this off keeps
    // Enter in a search field from starting the bulk update.
    BitBtn1->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmZlCustom::generateInitials);
    // Inserts before the strip's last item: with 5 items the index is 4, and the former last item
    // moves to 5.
    searchStrip()->insertWidget(searchStrip()->count() - 1, BitBtn1);
    // The base fills the field list while it is being built, before this list's fields exist.
    for (const TFieldObj &field : FillSearchFields())
        cbbField->addItem(field.FChName, field.FEnName);
    // A combo box selects its first entry when filled from empty; -1 leaves the search field
    // unchosen until the user picks one.
    cbbField->setCurrentIndex(-1);

    connect(btnClass, &QToolButton::clicked, this, [this] {
        TfrmClassSelect classes(m_dm, m_prompter, this);
        // The tree is reloaded once ShowMe returns, whatever was done in the category window, so
        // changed categories show up here.
        classes.ShowMe(QStringLiteral("ZlCustomClass"));
        loadTree();
    });
    btnPrint->setText(QStringLiteral("导入"));
    // The customer import window does not exist yet: the button stays off until it does.
    btnPrint->setEnabled(false);
    btnPrint->setToolTip(QStringLiteral("导入功能尚未提供"));

    grid()->setColumns({
        {QStringLiteral("CUSCODE"), QStringLiteral("客户编码")},
        {QStringLiteral("CUSNAME"), QStringLiteral("客户名称")},
        {QStringLiteral("CUSMAN"), QStringLiteral("联系人")},
        {QStringLiteral("CUSPHONE"), QStringLiteral("联系电话")},
        {QStringLiteral("CUSADDR"), QStringLiteral("联系地址")},
        {QStringLiteral("CUSFAX"), QStringLiteral("传真号码")},
        {QStringLiteral("CUSEMAIL"), QStringLiteral("电子邮箱")},
        {QStringLiteral("CUSURL"), QStringLiteral("公司网址")},
        {QStringLiteral("CUSBANK"), QStringLiteral("开户行")},
        {QStringLiteral("CUSACCNO"), QStringLiteral("帐号")},
        {QStringLiteral("CUSTAXNO"), QStringLiteral("税号")},
        {QStringLiteral("CUSFIELD1"), QStringLiteral("价格来源")},
        {QStringLiteral("YSMONEY"), QStringLiteral("应收金额")},
        {QStringLiteral("YFMONEY"), QStringLiteral("应付金额")},
        {QStringLiteral("CUSSTATE"), QStringLiteral("使用状态")},
        {QStringLiteral("IMCODE"), QStringLiteral("拼音简码")},
        {QStringLiteral("CUSNOTE"), QStringLiteral("备注说明")},
        {QStringLiteral("INPUTDATE"), QStringLiteral("录入时间")},
        {QStringLiteral("LASTDATE"), QStringLiteral("修改时间")},
        {QStringLiteral("OPERMAN"), QStringLiteral("操作员")},
    });
    // The format is copied into the lambda, so the formatter does not depend on the session
    // object, and a later change of MoneySet does not reach this window.
    const QString moneySet = dm.session().MoneySet;
    auto money = [moneySet](const QVariant &v) {
        // A value that cannot be read as a decimal gives an empty cell, not a zero.
        const std::optional<Decimal> d = Decimal::fromVariant(v);
        return d ? d->format(moneySet) : QString();
    };
    model()->setFieldFormat(QStringLiteral("YSMONEY"), money);
    model()->setFieldFormat(QStringLiteral("YFMONEY"), money);
    // Null is tested before toBool because a null variant converts to false and would otherwise
    // read as 停用.
    model()->setFieldFormat(QStringLiteral("CUSSTATE"), [](const QVariant &v) {
        return v.isNull()   ? QString()
               : v.toBool() ? QStringLiteral("启用")
                            : QStringLiteral("停用");
    });
    // Disabled customers are drawn grey.
    model()->setRowColour([](const RecordSetModel &m, int row) {
        // A null state also converts to false here, so such a row is grey although its state cell
        // is blank.
        return m.value(row, QStringLiteral("CUSSTATE")).toBool() ? QColor(Qt::black)
                                                                 : QColor(128, 128, 128);
    });
}

void TfrmZlCustom::FormShow()
{
    // The order matters for the grid: the stored layout is applied first and the field captions
    // are worked out on the result. Permissions come last, when the widgets are in place.
    loadTree();
    GridLayoutStore::GetDBGridCol(m_dm.session().AppPath, layoutName(), grid());
    FieldCaptions::GetFieldInfo(m_dm.session().fieldCaptions, grid(), QStringLiteral("ZLCUSTOM"));
    Permissions::ModuleIfTrue(m_dm, QStringLiteral("mmCustom"), this);
}

void TfrmZlCustom::loadTree()
{
    ClassTree::LoadClassTree(m_dm, m_prompter, QStringLiteral("ZlCustomClass"), tvClass);
}

// Pairs the column name with its title. The constructor shows the title in the combo box and keeps
// the column name as item data.
QList<TFieldObj> TfrmZlCustom::FillSearchFields() const
{
    return {
        {QStringLiteral("CusCode"), QStringLiteral("客户编码")},
        {QStringLiteral("CusName"), QStringLiteral("客户名称")},
        {QStringLiteral("CusMan"), QStringLiteral("联系人")},
        {QStringLiteral("CusAddr"), QStringLiteral("联系地址")},
        {QStringLiteral("CusPhone"), QStringLiteral("联系电话")},
        {QStringLiteral("CusEmail"), QStringLiteral("电子邮箱")},
        {QStringLiteral("CusUrl"), QStringLiteral("公司网址")},
        {QStringLiteral("CusFax"), QStringLiteral("传真号码")},
        {QStringLiteral("CusBank"), QStringLiteral("开户行")},
        {QStringLiteral("CusAccNo"), QStringLiteral("帐号")},
        {QStringLiteral("CusTaxNo"), QStringLiteral("税号")},
        {QStringLiteral("IMCode"), QStringLiteral("拼音简码")},
        {QStringLiteral("CUSNOTE"), QStringLiteral("备注说明")},
    };
}

// The condition must be blank or a complete clause with its leading space and WHERE, since it is
// appended as it stands. For example, " WHERE ClassID IN(3,7)" ends up directly before " ORDER BY
// CUSCODE ASC".
void TfrmZlCustom::RefreshRecord(const QString &condition)
{
    const QString where = condition.trimmed().isEmpty() ? QStringLiteral(" WHERE 1=1") : condition;
    // After the first load the current statement is reused, so its old condition and ordering have
    // to be stripped before new ones are added; otherwise the clauses would pile up.
    const QString current = listSql().isEmpty() ? CustomerService::baseSql() : listSql();
    WaitScope wait(m_prompter);
    openList(StripWhereClause(current) + where + QStringLiteral(" ORDER BY CUSCODE ASC"));
}

void TfrmZlCustom::classChanged()
{
    // The current item is null when the tree is being emptied; the list then keeps its rows until
    // a node is selected.
    QTreeWidgetItem *node = tvClass->currentItem();
    if (!node)
        return;
    // The root stands for all customers and sets no filter. Any other node filters by the ids from
    // descendantIds, which must form a list that fits inside IN(), such as 3,7.
    if (ClassTree::isRoot(node))
        RefreshRecord(QString());
    else
        RefreshRecord(QStringLiteral(" WHERE ClassID IN(") + ClassTree::descendantIds(node) +
                      QLatin1Char(')'));
}

bool TfrmZlCustom::hasRows() const
{
    return model()->isOpen() && !model()->isEmpty();
}

QString TfrmZlCustom::currentCode() const
{
    // With no selection the grid's row is below zero and the first row is used instead, so callers
    // must have made sure that one exists.
    const int row = qMax(0, grid()->currentRow());
    return model()->text(row, QStringLiteral("CUSCODE"));
}

void TfrmZlCustom::showSaved(const QString &code)
{
    // Reload first, then search by code: a new or changed record can shift the row positions. If
    // the code is not among the loaded rows, the selection is left alone.
    reloadPage();
    const int row = model()->findRow(QStringLiteral("CUSCODE"), code);
    if (row >= 0)
        grid()->setCurrentRow(row);
}

void TfrmZlCustom::AddRecord()
{
    try {
        // The window lives on the stack, so the connection to showSaved ends with it. Saves are
        // reported while it is still open, which lets the list follow several additions in a row.
        TfrmEditCustom edit(m_dm, m_prompter, this);
        edit.setCaptionGrid(grid());
        connect(&edit, &TfrmEditCustom::saved, this, &TfrmZlCustom::showSaved);
        edit.AddRecord();
    } catch (const AppError &e) {
        m_prompter.ShowError(QStringLiteral("打开窗体失败。") + e.fullText());
    }
}

void TfrmZlCustom::EditRecord()
{
    if (!hasRows()) {
        m_prompter.ShowWarning(QStringLiteral("当前没有客户资料记录。"));
        return;
    }
    try {
        TfrmEditCustom edit(m_dm, m_prompter, this);
        edit.setCaptionGrid(grid());
        connect(&edit, &TfrmEditCustom::saved, this, &TfrmZlCustom::showSaved);
        edit.EditRecord(currentCode());
    } catch (const AppError &e) {
        m_prompter.ShowError(QStringLiteral("打开窗体失败。") + e.fullText());
    }
}

void TfrmZlCustom::ViewRecord()
{
    if (!hasRows()) {
        m_prompter.ShowWarning(QStringLiteral("当前没有客户记录。"));
        return;
    }
    try {
        // The saved signal is not connected, as viewing stores nothing that the list would have to
        // reload.
        TfrmEditCustom view(m_dm, m_prompter, this);
        view.setCaptionGrid(grid());
        view.ViewRecord(currentCode());
    } catch (const AppError &e) {
        m_prompter.ShowError(QStringLiteral("打开窗体失败。") + e.fullText());
    }
}

void TfrmZlCustom::DelRecord()
{
    if (!hasRows()) {
        m_prompter.ShowWarning(QStringLiteral("当前没有客户记录。"));
        return;
    }
    // The code is read once, before any question is shown, so the check and the removal work on
    // the same customer.
    const QString code = currentCode();
    CustomerService service(m_dm);
    try {
        // The usage check comes before the question, so the user is not asked to confirm a
        // deletion that would be refused.
        if (service.isUsed(code)) {
            m_prompter.ShowWarning(
                QStringLiteral("该客户已经开始使用，不能删除，如不使用请修改为停用状态。"));
            return;
        }
        if (!m_prompter.AskYesNo(QStringLiteral("是否真的要删除当前选中的客户信息。")))
            return;
        service.remove(code);
    } catch (const AppError &e) {
        m_prompter.ShowError(QStringLiteral("删除失败。错误信息：") + e.fullText());
        return;
    }
    // Reached after a successful removal; the refused, declined and failed cases have returned
    // above and leave the page as it was.
    reloadPage();
}

void TfrmZlCustom::generateInitials()
{
    if (!hasRows()) {
        m_prompter.ShowWarning(QStringLiteral("当前没有往来单位记录。"));
        return;
    }
    // Collects code and name of the rows loaded in the model, not just the selected one. Customers
    // outside the loaded rows are not touched.
    QList<QPair<QString, QString>> rows;
    for (int row = 0; row < model()->rowCount(); ++row)
        rows.append({model()->text(row, QStringLiteral("CUSCODE")),
                     model()->value(row, QStringLiteral("CUSNAME")).toString()});
    try {
        CustomerService(m_dm).writeInitials(rows);
    } catch (const AppError &e) {
        m_prompter.ShowInfo(QStringLiteral("错误:") + e.fullText());
        grid()->setCurrentRow(0);
        return;
    }
    // Reloading brings the new initials into the grid before success is reported. Both outcomes
    // end with the first row selected.
    reloadPage();
    m_prompter.ShowInfo(QStringLiteral("生成拼音简码成功"));
    grid()->setCurrentRow(0);
}
