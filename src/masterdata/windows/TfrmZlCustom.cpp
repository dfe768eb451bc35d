/*
 * Sets up the customer list on top of TfrmMasterDataList: the constructor hands the base its
 * tables, key column and messages, then defines the columns, cell texts and row colours. Loading
 * goes through RefreshRecord, which composes one SQL text and passes it to openList. Deleting and
 * writing the pinyin initials each use a short-lived CustomerService on the shared Tdm, while the
 * import runs in its own window and ends with loadTree. Messages and dialogs go through the
 * Prompter.
 */
#include "TfrmZlCustom.h"

#include "AppError.h"
#include "CustomerService.h"
#include "DataGrid.h"
#include "Decimal.h"
#include "Prompter.h"
#include "RecordSetModel.h"
#include "Session.h"
#include "Tdm.h"
#include "TextHelpers.h"
#include "TfrmEditCustom.h"
#include "TfrmExcelToCustom.h"

#include <QToolButton>

// The strings in braces are bound by position, so a swapped pair would still compile but mix up
// table, key column and messages.
TfrmZlCustom::TfrmZlCustom(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmMasterDataList(
          dm, prompter,
          {QStringLiteral("ZlCustomClass"), QStringLiteral("ZLCUSTOM"), QStringLiteral("CUSCODE"),
           QStringLiteral("mmCustom"), QStringLiteral("刷新类别"),
           QStringLiteral("右键可进行类别的操作：新增、修改等"), QString(),
           QStringLiteral("当前没有客户资料记录。"), QStringLiteral("当前没有客户记录。")},
          parent)
{
    setObjectName(QStringLiteral("TfrmZlCustom"));
    setWindowTitle(QStringLiteral("客户资料管理"));
    // Called here because a virtual call made while the base constructor runs could not reach this
    // class's FillSearchFields.
    fillSearchFieldList();

    btnPrint->setText(QStringLiteral("导入"));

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
    // The lambda outlives the constructor, so it holds its own copy of the format. A later change
    // of MoneySet does not reach a window that is already built.
    const QString moneySet = dm.session().MoneySet;
    auto money = [moneySet](const QVariant &v) {
        const std::optional<Decimal> d = Decimal::fromVariant(v);
        return d ? d->format(moneySet) : QString();
    };
    model()->setFieldFormat(QStringLiteral("YSMONEY"), money);
    model()->setFieldFormat(QStringLiteral("YFMONEY"), money);
    // Three outcomes: null gives an empty cell, true "启用", false "停用".
    model()->setFieldFormat(QStringLiteral("CUSSTATE"), [](const QVariant &v) {
        return v.isNull()   ? QString()
               : v.toBool() ? QStringLiteral("启用")
                            : QStringLiteral("停用");
    });
    // Disabled customers are drawn grey.
    model()->setRowColour([](const RecordSetModel &m, int row) {
        // A null state converts to false, so such a row is grey while its state cell stays empty.
        return m.value(row, QStringLiteral("CUSSTATE")).toBool() ? QColor(Qt::black)
                                                                 : QColor(128, 128, 128);
    });
}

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

// The condition must bring its own WHERE and a leading space, because it is appended as it stands.
// A blank one becomes " WHERE 1=1", giving baseSql() + " WHERE 1=1" + " ORDER BY CUSCODE ASC" on
// the first load.
void TfrmZlCustom::RefreshRecord(const QString &condition)
{
    const QString where = condition.trimmed().isEmpty() ? QStringLiteral(" WHERE 1=1") : condition;
    const QString current = listSql().isEmpty() ? CustomerService::baseSql() : listSql();
    // Lives until the method returns, so it spans the whole of openList.
    WaitScope wait(m_prompter);
    openList(StripWhereClause(current) + where + QStringLiteral(" ORDER BY CUSCODE ASC"));
}

TfrmMasterDataEntry *TfrmZlCustom::newEntryWindow()
{
    return new TfrmEditCustom(m_dm, m_prompter, this);
}

void TfrmZlCustom::DelRecord()
{
    if (!hasRows()) {
        m_prompter.ShowWarning(QStringLiteral("当前没有客户记录。"));
        return;
    }
    CustomerService service(m_dm);
    // The first text is the refusal for a customer in use, the second the question put to the
    // user.
    deleteCurrent(service, currentCode(),
                  QStringLiteral("该客户已经开始使用，不能删除，如不使用请修改为停用状态。"),
                  QStringLiteral("是否真的要删除当前选中的客户信息。"));
}

void TfrmZlCustom::generateInitials()
{
    if (!hasRows()) {
        m_prompter.ShowWarning(QStringLiteral("当前没有往来单位记录。"));
        return;
    }
    try {
        CustomerService(m_dm).writeInitials(pageCodesAndNames(QStringLiteral("CUSNAME")));
    } catch (const AppError &e) {
        // On failure the page is not reloaded; the current row still goes back to the first one,
        // as it does after success.
        m_prompter.ShowInfo(QStringLiteral("错误:") + e.fullText());
        grid()->setCurrentRow(0);
        return;
    }
    // Reloaded before the message, so the new initials are already in the list when the user reads
    // it.
    reloadPage();
    m_prompter.ShowInfo(QStringLiteral("生成拼音简码成功"));
    grid()->setCurrentRow(0);
}

void TfrmZlCustom::PrintRecord()
{
    {
        // The block destroys the import window before the tree is loaded. The outcome of the
        // dialog is not looked at, so loadTree runs even if nothing was imported.
        TfrmExcelToCustom window(m_dm, m_prompter, this);
        m_prompter.runDialog(window);
    }
    loadTree();
}
