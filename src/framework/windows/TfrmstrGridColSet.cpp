/*
 * Lets the user show and hide the columns of a plain table view. load lists the titled columns,
 * ticked when visible, and save finds the columns again by their header text and applies the ticks
 * directly to the view. Both start at column 1, so column 0 is neither listed nor changed.
 */
#include "TfrmstrGridColSet.h"

#include "Prompter.h"

#include <QAbstractItemModel>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// A view without a model gives an empty text instead of a null dereference.
QString headerText(const QTableView *grid, int column)
{
    return grid->model() ? grid->model()->headerData(column, Qt::Horizontal).toString() : QString();
}
} // namespace

TfrmstrGridColSet::TfrmstrGridColSet(Prompter &prompter, QWidget *parent)
    : TfrmBase(parent), m_prompter(prompter)
{
    setObjectName(QStringLiteral("TfrmstrGridColSet"));
    setWindowTitle(QStringLiteral("表格列设置"));
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lvCol"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("列名")});
    QPushButton *btnSave = addButton(QStringLiteral("btnSave"), QStringLiteral("保存设置"));
    connect(btnSave, &QPushButton::clicked, this, &TfrmstrGridColSet::save);
    auto *body = new QVBoxLayout;
    body->addWidget(m_list);
    setBodyAndButtons(body, {btnSave});
    resize(300, 420);
}

void TfrmstrGridColSet::load(QTableView *grid)
{
    m_grid = grid;
    m_list->clear();
    if (!grid)
        return;
    for (int c = 1; c < (grid->model() ? grid->model()->columnCount() : 0); ++c) {
        const QString title = headerText(grid, c);
        // A column without a title could not be found again by save, so it is left out and keeps
        // its state.
        if (title.trimmed().isEmpty())
            continue;
        auto *item = new QTreeWidgetItem(m_list);
        item->setText(0, title.trimmed());
        item->setCheckState(0, grid->isColumnHidden(c) ? Qt::Unchecked : Qt::Checked);
    }
}

void TfrmstrGridColSet::ShowME(QTableView *grid)
{
    if (!grid)
        return;
    load(grid);
    m_prompter.runDialog(*this);
}

void TfrmstrGridColSet::save()
{
    if (!m_grid || !m_prompter.AskYesNo(QStringLiteral("确定要设置当前表格列参数吗？")))
        return;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = m_list->topLevelItem(i);
        const bool shown = item->checkState(0) == Qt::Checked;
        for (int c = 1; c < (m_grid->model() ? m_grid->model()->columnCount() : 0); ++c) {
            // Rows and columns are linked by text because their numbers drift apart: with titles
            // in columns 1 and 3 and a blank in 2, row 1 stands for column 3. The header is
            // trimmed because load stored it trimmed.
            if (headerText(m_grid, c).trimmed() != item->text(0))
                continue;
            if (!shown) {
                m_grid->setColumnHidden(c, true);
            } else if (m_grid->isColumnHidden(c)) {
                // Just a column that was hidden gets ShownWidth; one already visible keeps the
                // width it has.
                m_grid->setColumnHidden(c, false);
                m_grid->setColumnWidth(c, ShownWidth);
            }
        }
    }
    m_prompter.ShowInfo(QStringLiteral("设置成功。"));
    accept();
}
