/*
 * Drives a paged list window with a category tree beside it, where the tree's current node decides
 * which records are listed. FormShow() fills the tree, and the selection this causes runs
 * classChanged(), which turns the node into a condition for RefreshRecord(); later reloads of the
 * tree take the same path. Adding, editing and viewing get their window from entryWindow(), which
 * ties its saved signal to showSaved(). Deleting and opening an entry window turn an AppError into
 * a message here, so it does not leave those actions.
 */
#include "TfrmMasterDataList.h"

#include "AppError.h"
#include "ClassTree.h"
#include "DataGrid.h"
#include "FieldCaptions.h"
#include "GridLayoutStore.h"
#include "MasterDataService.h"
#include "Permissions.h"
#include "Prompter.h"
#include "RecordSetModel.h"
#include "Session.h"
#include "Tdm.h"
#include "TfrmClassSelect.h"
#include "TfrmMasterDataEntry.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>

TfrmMasterDataList::TfrmMasterDataList(Tdm &dm, Prompter &prompter, const Config &config,
                                       QWidget *parent)
    : TfrmBaseBaseInfoLeftManager(dm, prompter, parent), m_config(config)
{
    tvClass = new QTreeWidget(leftPanel());
    tvClass->setObjectName(QStringLiteral("tvClass"));
    tvClass->setHeaderHidden(true);
    if (!m_config.treeToolTip.isEmpty())
        tvClass->setToolTip(m_config.treeToolTip);
    tvClass->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *treeMenu = new QMenu(tvClass);
    if (!m_config.treeMenuName.isEmpty())
        treeMenu->setObjectName(m_config.treeMenuName);
    // The menu is a child of the tree and goes with it. Refreshing the categories also lists the
    // records again, because the reload changes the current node.
    treeMenu->addAction(m_config.refreshClassCaption, this, &TfrmMasterDataList::loadTree)
        ->setObjectName(QStringLiteral("mmRefreshClass"));
    connect(tvClass, &QWidget::customContextMenuRequested, this,
            [this, treeMenu](const QPoint &at) { treeMenu->popup(tvClass->mapToGlobal(at)); });
    // Connected before the tree is first filled, so the root selected by that load already brings
    // up the records.
    connect(tvClass, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *item) { classChanged(item); });
    auto *left = new QVBoxLayout(leftPanel());
    left->setContentsMargins(0, 0, 0, 0);
    left->addWidget(tvClass);
    leftPanel()->show();

    BitBtn1 = new QPushButton(QStringLiteral("生成拼音简码"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { generateInitials(); });
    // Inserted one place before the end, so the item the base put last in the strip stays last.
    searchStrip()->insertWidget(searchStrip()->count() - 1, BitBtn1);

    connect(btnClass, &QToolButton::clicked, this, &TfrmMasterDataList::classifyCategories);
}

void TfrmMasterDataList::fillSearchFieldList()
{
    for (const TFieldObj &field : FillSearchFields())
        cbbField->addItem(field.FChName, field.FEnName);
    // Adding the first entry to an empty combo box makes it current; -1 takes that back, so no
    // field counts as chosen until the user picks one.
    cbbField->setCurrentIndex(-1);
}

void TfrmMasterDataList::FormShow()
{
    // Loading selects the root, which shows every record: the first load of the list.
    loadTree();
    GridLayoutStore::GetDBGridCol(m_dm.session().AppPath, layoutName(), grid());
    FieldCaptions::GetFieldInfo(m_dm.session().fieldCaptions, grid(), m_config.captionTable);
    Permissions::ModuleIfTrue(m_dm, m_config.moduleName, this);
}

void TfrmMasterDataList::loadTree()
{
    ClassTree::LoadClassTree(m_dm, m_prompter, m_config.classTable, tvClass);
}

void TfrmMasterDataList::classifyCategories()
{
    TfrmClassSelect classes(m_dm, m_prompter, this);
    classes.ShowMe(m_config.classTable);
    // Reloaded however the category window was closed, since categories may have been changed in
    // it either way. The list returns to the root with it.
    loadTree();
}

void TfrmMasterDataList::classChanged(QTreeWidgetItem *node)
{
    // Emptying the tree also reports a change, to no node at all; the list is left alone until a
    // real node becomes current.
    if (!node)
        return;
    // The root passes an empty condition, which restricts nothing. Any other node passes the ids
    // gathered from its branch, so records filed deeper down are listed too.
    if (ClassTree::isRoot(node))
        RefreshRecord(QString());
    else
        RefreshRecord(MasterDataService::categoryCondition(ClassTree::descendantIdList(node)));
}

bool TfrmMasterDataList::hasRows() const
{
    return model()->isOpen() && !model()->isEmpty();
}

QString TfrmMasterDataList::currentCode() const
{
    // Without a current row the grid's -1 becomes 0, the first row. An empty list has no row 0
    // either: EditRecord() and ViewRecord() check hasRows() beforehand, while deleteCurrent()
    // leaves that check to its caller.
    const int row = qMax(0, grid()->currentRow());
    return model()->text(row, m_config.codeField);
}

void TfrmMasterDataList::deleteCurrent(MasterDataService &service, const QString &usedValue,
                                       const QString &usedWarning, const QString &question)
{
    // Read before the question is shown, so the record removed is the one that was current when
    // the action began.
    const QString code = currentCode();
    try {
        // A record in use is refused before the user is asked, so nobody confirms a deletion that
        // cannot happen. Both early returns leave the page as it is.
        if (service.isUsed(usedValue)) {
            m_prompter.ShowWarning(usedWarning);
            return;
        }
        if (!m_prompter.AskYesNo(question))
            return;
        service.remove(code);
    } catch (const AppError &e) {
        m_prompter.ShowError(QStringLiteral("删除失败。错误信息：") + e.fullText());
        return;
    }
    reloadPage();
}

QList<QPair<QString, QString>> TfrmMasterDataList::pageCodesAndNames(const QString &nameField) const
{
    QList<QPair<QString, QString>> rows;
    for (int row = 0; row < model()->rowCount(); ++row)
        rows.append(
            {model()->text(row, m_config.codeField), model()->value(row, nameField).toString()});
    return rows;
}

void TfrmMasterDataList::showSaved(const QString &code)
{
    reloadPage();
    // The saved record may not be on the reloaded page, for example when it sorts onto another
    // one. findRow() then gives a negative row and the grid keeps the position the reload left.
    const int row = model()->findRow(m_config.codeField, code);
    if (row >= 0)
        grid()->setCurrentRow(row);
}

TfrmMasterDataEntry *TfrmMasterDataList::entryWindow()
{
    // The caller owns the returned window and wraps it in a unique_ptr, which destroys it when the
    // action ends. Being connected before it is shown, the list can follow each save while the
    // window is still open.
    TfrmMasterDataEntry *entry = newEntryWindow();
    entry->setCaptionGrid(grid());
    connect(entry, &TfrmMasterDataEntry::saved, this, &TfrmMasterDataList::showSaved);
    return entry;
}

void TfrmMasterDataList::AddRecord()
{
    try {
        std::unique_ptr<TfrmMasterDataEntry> entry(entryWindow());
        entry->AddRecord();
    } catch (const AppError &e) {
        m_prompter.ShowError(QStringLiteral("打开窗体失败。") + e.fullText());
    }
}

void TfrmMasterDataList::EditRecord()
{
    if (!hasRows()) {
        m_prompter.ShowWarning(m_config.noRowsToEdit);
        return;
    }
    try {
        std::unique_ptr<TfrmMasterDataEntry> entry(entryWindow());
        entry->EditRecord(currentCode());
    } catch (const AppError &e) {
        m_prompter.ShowError(QStringLiteral("打开窗体失败。") + e.fullText());
    }
}

void TfrmMasterDataList::ViewRecord()
{
    if (!hasRows()) {
        m_prompter.ShowWarning(m_config.noRowsToView);
        return;
    }
    try {
        std::unique_ptr<TfrmMasterDataEntry> entry(entryWindow());
        entry->ViewRecord(currentCode());
    } catch (const AppError &e) {
        m_prompter.ShowError(QStringLiteral("打开窗体失败。") + e.fullText());
    }
}
