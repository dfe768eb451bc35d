#include "TfrmSetCol.h"

#include "AppError.h"
#include "DataGrid.h"
#include "Prompter.h"
#include "Session.h"
#include "Tdm.h"
#include "Transaction.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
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
    m_tableName = tableName.trimmed().toUpper();
    m_allowRename = allowRename;
    m_btnRename->setVisible(allowRename);
    m_list->clear();
    if (!grid)
        return;
    for (const DataGrid::Column &c : grid->columns()) {
        auto *item = new QTreeWidgetItem(m_list);
        item->setCheckState(ColShown, c.visible ? Qt::Checked : Qt::Unchecked);
        item->setText(ColName, c.title);
        item->setText(ColField, c.field);
    }
}

void TfrmSetCol::ShowMe(DataGrid *grid, const QString &tableName, bool allowRename)
{
    if (!grid)
        return;
    load(grid, tableName, allowRename);
    exec();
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
    const QList<DataGrid::Column> columns = m_grid ? m_grid->columns() : QList<DataGrid::Column>();
    try {
        std::optional<Transaction> transaction;
        if (m_allowRename)
            transaction.emplace(m_dm.database());
        for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = m_list->topLevelItem(i);
            const QString name = item->text(ColName).trimmed();
            const QString field = item->text(ColField).trimmed();
            const bool shown = item->checkState(ColShown) == Qt::Checked;
            // A renamed row matches no column yet: its visibility waits for the next opening.
            for (const DataGrid::Column &c : columns) {
                if (c.title.trimmed() == name)
                    m_grid->setColumnVisible(c.field, shown);
            }
            if (!m_allowRename)
                continue;
            QSqlQuery found = m_dm.exec(
                QStringLiteral(
                    "SELECT COUNT(*) FROM SYSFIELDINFO WHERE FTABLENAME=? AND FFIELDNAME=?"),
                {m_tableName, field});
            const bool exists = found.next() && found.value(0).toInt() > 0;
            found.finish();
            if (exists)
                m_dm.exec(QStringLiteral("UPDATE SYSFIELDINFO SET SHOWNAME=? WHERE FTABLENAME=? "
                                         "AND FFIELDNAME=?"),
                          {name, m_tableName, field});
            else
                m_dm.exec(QStringLiteral("INSERT INTO SYSFIELDINFO (FTABLENAME, FFIELDNAME, "
                                         "SHOWNAME) VALUES (?, ?, ?)"),
                          {m_tableName, field, name});
        }
        if (transaction)
            transaction->commit();
    } catch (const AppError &e) {
        m_prompter.ShowError(QStringLiteral("保存失败，错误信息：") + e.fullText());
        return;
    }
    // The session's copy follows the table.
    if (m_allowRename) {
        QList<FieldCaption> &captions = m_dm.session().fieldCaptions;
        for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = m_list->topLevelItem(i);
            const QString field = item->text(ColField).trimmed();
            bool updated = false;
            for (FieldCaption &c : captions) {
                if (c.tableName.compare(m_tableName, Qt::CaseInsensitive) == 0 &&
                    c.fieldName.compare(field, Qt::CaseInsensitive) == 0) {
                    c.showName = item->text(ColName).trimmed();
                    updated = true;
                }
            }
            if (!updated)
                captions.append({m_tableName, field, item->text(ColName).trimmed()});
        }
    }
    m_prompter.ShowInfo(QStringLiteral("设置成功,下次进入该窗口后生效。"));
    accept();
}
