/*
 * Manages one lookup list, picked by its number, and lets the user choose a name from it. ShowME
 * loads the list and runs the window modally. Adding and changing go through TfrmEditType, whose
 * saved signal leads back to reload, while deleting calls LookupListService directly and then
 * reloads. FTableType is the shared state: load sets it, and later reloads and entry windows
 * depend on it. A choice leaves the name in FClassName and ends the dialog as accepted.
 */
#include "TfrmGroup.h"

#include "AppError.h"
#include "DataGrid.h"
#include "LookupListService.h"
#include "Prompter.h"
#include "RecordSetModel.h"
#include "TfrmEditType.h"

#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TfrmGroup::TfrmGroup(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmBase(parent), m_dm(dm), m_prompter(prompter)
{
    setObjectName(QStringLiteral("frmGroup"));
    m_model = new RecordSetModel(this);
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGrid"));
    m_grid->setModel(m_model);
    m_grid->setColumns({{QStringLiteral("TYPENAME"), QStringLiteral("名称")}});
    m_grid->setMinimumSize(320, 360);
    connect(m_grid, &DataGrid::rowDoubleClicked, this, [this] { choose(); });

    m_grid->setEmptyText(QStringLiteral("暂无数据显示"));

    QPushButton *btnAdd = addButton(QStringLiteral("btnAdd"), QStringLiteral("新增(&A)"));
    QPushButton *btnMod = addButton(QStringLiteral("btnMod"), QStringLiteral("修改(&M)"));
    QPushButton *btnDel = addButton(QStringLiteral("btnDel"), QStringLiteral("删除(&D)"));
    QPushButton *btnClose = addButton(QStringLiteral("btnClose"), QStringLiteral("关闭(&C)"));
    QPushButton *bitBtn1 = addButton(QStringLiteral("BitBtn1"), QStringLiteral("选择(&S)"));
    connect(btnAdd, &QPushButton::clicked, this, &TfrmGroup::addEntry);
    connect(btnMod, &QPushButton::clicked, this, &TfrmGroup::modifyEntry);
    connect(btnDel, &QPushButton::clicked, this, &TfrmGroup::deleteEntry);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(bitBtn1, &QPushButton::clicked, this, &TfrmGroup::choose);

    auto *body = new QVBoxLayout;
    body->addWidget(m_grid, 1);
    setBodyAndButtons(body, {btnAdd, btnMod, btnDel, btnClose, bitBtn1});
}

QString TfrmGroup::captionOf(int tableType)
{
    switch (tableType) {
    case 1:
        return QStringLiteral("商品颜色管理");
    case 2:
        return QStringLiteral("商品品牌管理");
    case 3:
        return QStringLiteral("规格型号管理");
    case 4:
        return QStringLiteral("出库类型管理");
    case 5:
        return QStringLiteral("入库类型管理");
    case 6:
        return QStringLiteral("计量单位管理");
    case 7:
        return QStringLiteral("结算方式管理");
    case 8:
        return QStringLiteral("送货方式管理");
    case 9:
        return QStringLiteral("送货车号管理");
    // A number without a caption is not an error: load then leaves the window title as it was.
    default:
        return QString();
    }
}

void TfrmGroup::ShowME(int tableType)
{
    load(tableType);
    m_prompter.runDialog(*this);
}

void TfrmGroup::load(int tableType)
{
    FTableType = tableType;
    const QString caption = captionOf(tableType);
    if (!caption.isEmpty())
        setWindowTitle(caption);
    // With -1 there is no entry to look for, so reload falls back on the row number.
    reload(-1);
}

void TfrmGroup::reload(int currentId)
{
    // Read before the load, while it still refers to the old rows.
    const int row = m_grid->currentRow();
    try {
        LookupListService(m_dm).load(*m_model, FTableType);
    } catch (const AppError &e) {
        m_model->clear();
        m_prompter.ShowError(e.fullText());
        return;
    }
    // After a change the list stays on the entry just saved, or near the one deleted.
    const int found =
        currentId > 0 ? m_model->findRow(QStringLiteral("ID"), QString::number(currentId)) : -1;
    // Example: if the last of five rows (row 4) was deleted, four remain and min(4, 3) gives row
    // 3, the new last one. With no row current before, max(-1, 0) gives the first row; an emptied
    // list gives min(0, -1) = -1, no row.
    m_grid->setCurrentRow(found >= 0 ? found : qMin(qMax(row, 0), m_model->rowCount() - 1));
}

// Returns 0 when the list is closed or no valid row is current; deleteEntry stops on that value.
int TfrmGroup::currentId() const
{
    const int row = m_grid->currentRow();
    if (!m_model->isOpen() || row < 0 || row >= m_model->rowCount())
        return 0;
    return m_model->value(row, QStringLiteral("ID")).toInt();
}

void TfrmGroup::addEntry()
{
    try {
        TfrmEditType edit(m_dm, m_prompter, this);
        edit.FType = FTableType;
        // Connected before AddRecord, because edit lives only until the end of this block and a
        // save made during the call must already reach reload.
        connect(&edit, &TfrmEditType::saved, this, &TfrmGroup::reload);
        edit.AddRecord();
    } catch (const AppError &e) {
        m_prompter.ShowError(QStringLiteral("打开窗体失败。") + e.fullText());
    }
}

void TfrmGroup::modifyEntry()
{
    if (!m_model->isOpen() || m_model->isEmpty()) {
        m_prompter.ShowWarning(QStringLiteral("当前没有数据。"));
        return;
    }
    try {
        TfrmEditType edit(m_dm, m_prompter, this);
        edit.FType = FTableType;
        connect(&edit, &TfrmEditType::saved, this, &TfrmGroup::reload);
        edit.EditRecord(QString::number(currentId()));
    } catch (const AppError &e) {
        m_prompter.ShowError(QStringLiteral("打开窗体失败。") + e.fullText());
    }
}

void TfrmGroup::deleteEntry()
{
    if (!m_prompter.AskYesNo(QStringLiteral("确定要删除选中的项目吗？")))
        return;
    const int id = currentId();
    if (id == 0)
        return;
    try {
        LookupListService(m_dm).remove(id);
    } catch (const AppError &e) {
        // After a failed deletion the rows on screen stay as they are; only a successful one leads
        // to the reload.
        m_prompter.ShowError(e.fullText());
        return;
    }
    reload(-1);
}

void TfrmGroup::choose()
{
    const int row = m_grid->currentRow();
    if (!m_model->isOpen() || row < 0 || row >= m_model->rowCount())
        return;
    // A row whose name is blank cannot be chosen, and the window stays open.
    const QString name = m_model->value(row, QStringLiteral("TYPENAME")).toString().trimmed();
    if (name.isEmpty())
        return;
    // Stored before accept, which passes through done and empties the model.
    FClassName = name;
    accept();
}

void TfrmGroup::done(int result)
{
    // QDialog's accept and reject both arrive here, so a window that is used again needs another
    // load before it has rows to show.
    m_model->clear();
    TfrmBase::done(result);
}
