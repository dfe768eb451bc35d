/*
 * Lets the user choose which columns of a grid show and, where allowed, rename their captions.
 * load copies the grid's columns into a tree, renameCurrent and checkAll change that tree alone,
 * and save carries the ticks to the grid and the names to FieldCaptionService. Leaving the dialog
 * without saving therefore changes nothing in the grid. The grid is held by a plain pointer and
 * has to outlive the dialog's use of it.
 */
#include "TfrmSetCol.h"

#include "AppError.h"
#include "DataGrid.h"
#include "FieldCaptionService.h"
#include "FieldCaptions.h"
#include "Prompter.h"
#include "Tdm.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Positions in the tree. ColField is hidden from the user but holds the field name by which save
// identifies a column.
enum ListColumn
{
    ColShown = 0,
    ColName = 1,
    ColField = 2
};
}

TfrmSetCol::TfrmSetCol(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmBase(parent), m_dm(dm), m_prompter(prompter)
{
    setObjectName(QStringLiteral("TfrmSetCol"));
    setWindowTitle(QStringLiteral("表格列设置"));

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lvCol"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels(
        {QStringLiteral("是否显示"), QStringLiteral("列名"), QStringLiteral("系统字段")});
    m_list->setColumnHidden(ColField, true);
    m_list->header()->resizeSection(ColShown, 80);

    m_btnRename = addButton(QStringLiteral("btnRename"), QStringLiteral("更改名称"));
    QPushButton *btnAll = addButton(QStringLiteral("btnAll"), QStringLiteral("全选"));
    QPushButton *btnNone = addButton(QStringLiteral("btnNone"), QStringLiteral("全不选"));
    QPushButton *btnSave = addButton(QStringLiteral("btnSave"), QStringLiteral("保存设置(&S)"));
    connect(m_btnRename, &QPushButton::clicked, this, &TfrmSetCol::renameCurrent);
    connect(btnAll, &QPushButton::clicked, this, [this] { checkAll(true); });
    connect(btnNone, &QPushButton::clicked, this, [this] { checkAll(false); });
    connect(btnSave, &QPushButton::clicked, this, &TfrmSetCol::save);

    auto *body = new QVBoxLayout;
    body->addWidget(m_list);
    setBodyAndButtons(body, {m_btnRename, btnAll, btnNone, btnSave});
    resize(420, 460);
}

void TfrmSetCol::load(DataGrid *grid, const QString &tableName, bool allowRename)
{
    m_grid = grid;
    // This is the key the captions are saved under, so " bill " and "BILL" mean the same table.
    m_tableName = tableName.trimmed().toUpper();
    m_allowRename = allowRename;
    m_btnRename->setVisible(allowRename);
    m_list->clear();
    if (!grid)
        return;
    for (const DataGrid::Column &c : grid->columns()) {
        auto *item = new QTreeWidgetItem(m_list);
        item->setCheckState(ColShown, c.visible ? Qt::Checked : Qt::Unchecked);
        // A column without a caption of its own is listed by a readable name, not "FIELD1".
        const bool uncaptioned =
            c.title.trimmed().isEmpty() ||
            c.title.trimmed().compare(c.field.trimmed(), Qt::CaseInsensitive) == 0;
        // A title that equals the field name apart from case and outer blanks counts as no
        // caption: title "Qty" on field "QTY" is listed by readableName.
        const QString shownName = uncaptioned ? FieldCaptions::readableName(c.field) : c.title;
        item->setText(ColName, shownName);
        // The name as loaded is kept beside the visible text, so that save can tell a renamed row
        // by comparing the two.
        item->setData(ColName, Qt::UserRole, shownName);
        item->setText(ColField, c.field);
    }
}

void TfrmSetCol::ShowMe(DataGrid *grid, const QString &tableName, bool allowRename)
{
    if (!grid)
        return;
    load(grid, tableName, allowRename);
    m_prompter.runDialog(*this);
}

void TfrmSetCol::renameCurrent()
{
    QTreeWidgetItem *item = m_list->currentItem();
    if (!item) {
        m_prompter.ShowInfo(QStringLiteral("请选择表格中需要修改的名称。"));
        return;
    }
    const QString name = m_prompter.inputText(
        QStringLiteral("更改名称"), QStringLiteral("请输入列名："), false, item->text(ColName));
    // An empty or blank answer leaves the old name in place. The new name stays in the tree until
    // save.
    if (!name.trimmed().isEmpty())
        item->setText(ColName, name.trimmed());
}

void TfrmSetCol::checkAll(bool checked)
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        m_list->topLevelItem(i)->setCheckState(ColShown, checked ? Qt::Checked : Qt::Unchecked);
}

void TfrmSetCol::save()
{
    if (!m_prompter.AskYesNo(QStringLiteral("确定要设置当前的列参数吗？")))
        return;
    // The loop walks a copy, so setColumnVisible may change the grid's own columns meanwhile.
    // Without a grid the copy is empty and m_grid is not dereferenced below.
    const QList<DataGrid::Column> columns = m_grid ? m_grid->columns() : QList<DataGrid::Column>();
    QList<FieldCaptionService::Caption> captions;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = m_list->topLevelItem(i);
        const QString name = item->text(ColName).trimmed();
        const bool shown = item->checkState(ColShown) == Qt::Checked;
        // A renamed row matches no column yet: its visibility waits for the next opening.
        const bool renamed = item->text(ColName) != item->data(ColName, Qt::UserRole).toString();
        for (const DataGrid::Column &c : columns) {
            // The match by field is needed for columns listed by a readable name, since that text
            // differs from the title in the grid. A renamed row is left with the match by title.
            if (c.title.trimmed() == name ||
                (!renamed &&
                 c.field.compare(item->text(ColField).trimmed(), Qt::CaseInsensitive) == 0))
                m_grid->setColumnVisible(c.field, shown);
        }
        // Each row is collected, renamed or not, so where renaming is allowed a readable name
        // filled in by load is stored as that column's caption too.
        captions.append({item->text(ColField).trimmed(), name});
    }
    // The visibility has already been applied to the grid here. If storing the captions fails,
    // that part stays, and the dialog remains open with the names entered so the user can try
    // again.
    if (m_allowRename) {
        try {
            FieldCaptionService(m_dm).save(m_tableName, captions);
        } catch (const AppError &e) {
            m_prompter.ShowError(QStringLiteral("保存失败，错误信息：") + e.fullText());
            return;
        }
    }
    m_prompter.ShowInfo(QStringLiteral("设置成功,下次进入该窗口后生效。"));
    accept();
}
