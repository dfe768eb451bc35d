/*
 * Fills a QTreeWidget from a category table and carries out the add, rename and delete commands on
 * its current node. The widget is the only state: each stored category keeps its ID under IdRole,
 * and the commands read it back from there and pass it to ClassTreeService. The commands change
 * the table but not the widget, so the caller must run LoadClassTree again to show the result. An
 * AppError from the service is shown through Prompter and does not reach the caller, who therefore
 * gets no sign of failure.
 */
#include "ClassTree.h"

#include "AppError.h"
#include "ClassTreeService.h"
#include "Prompter.h"
#include "Tdm.h"

#include <QCoreApplication>
#include <QHash>
#include <QTreeWidget>
#include <QTreeWidgetItem>

namespace {

// The data of a node: its category ID. The root has none.
constexpr int IdRole = Qt::UserRole;

QTreeWidgetItem *selectedNode(QTreeWidget *tree)
{
    return tree ? tree->currentItem() : nullptr;
}

// Inserts a category named as typed (only a blank answer is refused) under the parent.
void insertClass(Tdm &dm, Prompter &prompter, const QString &table, int parentId)
{
    const QString name =
        prompter.inputText(QStringLiteral("增加分类"),
                           QStringLiteral("请输入该分类下的不同名称分类："), false, QString());
    if (name.trimmed().isEmpty())
        return;
    try {
        ClassTreeService(dm, table).add(parentId, name);
    } catch (const AppError &e) {
        prompter.ShowError(QStringLiteral("保存失败：") + e.fullText());
    }
}

} // namespace

void ClassTree::LoadClassTree(Tdm &dm, Prompter &prompter, const QString &table, QTreeWidget *tree)
{
    tree->setUpdatesEnabled(false);
    tree->clear();
    auto *root = new QTreeWidgetItem(tree, QStringList(rootText()));
    try {
        const QVector<ClassTreeRow> rows = ClassTreeService(dm, table).classes();
        // Finds the parent item by category ID, so one pass over the rows is enough. With rows (ID
        // 3, parent 0) and (ID 7, parent 3), 3 goes under the root and is stored here, then 7
        // looks up 3 and hangs below it.
        QHash<int, QTreeWidgetItem *> nodes;
        int count = 0;
        for (const ClassTreeRow &row : rows) {
            const int id = row.id;
            const int parentId = row.parentId;
            QTreeWidgetItem *parent = root;
            if (parentId != 0) {
                // value() gives a null pointer for an ID that is not in the hash, which the test
                // below relies on.
                parent = nodes.value(parentId);
                // Parents always have the smaller ID: a row naming a parent not read yet means
                // the table was changed by hand.
                if (!parent)
                    throw AppError(QStringLiteral("分类“%1”的上级分类（ID=%2）不存在。")
                                       .arg(row.name)
                                       .arg(parentId));
            }
            auto *node = new QTreeWidgetItem(parent, QStringList(row.name));
            node->setData(0, IdRole, id);
            nodes.insert(id, node);
            // A long tree keeps the program responsive while it loads.
            if (++count % 100 == 0)
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    } catch (const AppError &e) {
        // The nodes built before the failure stay in the tree, and the steps below still run:
        // updates must be switched on again in either case.
        prompter.ShowError(e.fullText());
    }
    tree->expandAll();
    tree->setUpdatesEnabled(true);
    // Selecting the root is what makes a list that owns the tree show all its rows.
    tree->setCurrentItem(root);
}

void ClassTree::AddSiblingClass(Tdm &dm, Prompter &prompter, const QString &table,
                                QTreeWidget *tree)
{
    QTreeWidgetItem *node = selectedNode(tree);
    if (!node || node->text(0).isEmpty()) {
        prompter.ShowNotice(QStringLiteral("请选中一个分类再执行操作。"));
        return;
    }
    // The root has no parent and classId(nullptr) is 0, so without this stop the new category
    // would be stored as a top-level one.
    if (isRoot(node)) {
        prompter.ShowNotice(QStringLiteral("当前选中的已经是项级分类。。。请新增该项的下级分类"));
        return;
    }
    // The sibling shares the current node's parent: next to 7 under 3 it gets parent 3. Next to a
    // top-level category the parent is the root, whose ID reads as 0, the value that marks
    // top-level rows.
    insertClass(dm, prompter, table, classId(node->parent()));
}

void ClassTree::AddChildClass(Tdm &dm, Prompter &prompter, const QString &table, QTreeWidget *tree)
{
    QTreeWidgetItem *node = selectedNode(tree);
    if (!node || node->text(0).isEmpty()) {
        prompter.ShowNotice(QStringLiteral("请选中一个分类再执行操作。"));
        return;
    }
    // The root is allowed here, unlike in the other commands: its ID 0 makes the new category a
    // top-level one.
    insertClass(dm, prompter, table, classId(node));
}

void ClassTree::RenameClass(Tdm &dm, Prompter &prompter, const QString &table, QTreeWidget *tree)
{
    QTreeWidgetItem *node = selectedNode(tree);
    if (!node) {
        prompter.ShowNotice(QStringLiteral("请选择一个要修改的分类"));
        return;
    }
    if (isRoot(node)) {
        prompter.ShowNotice(QStringLiteral("顶级分类，不能再修改。。。"));
        return;
    }
    const QString oldName = node->text(0);
    const QString name = prompter.inputText(QStringLiteral("分类修改"),
                                            QStringLiteral("请输入新的分类名称："), false, oldName);
    // Blanks at the ends do not count as a change, so "饮料 " for "饮料" ends without a write or a
    // message.
    if (name.trimmed().isEmpty() || name.trimmed() == oldName.trimmed())
        return;
    try {
        ClassTreeService(dm, table).rename(classId(node), name);
        prompter.ShowNotice(QStringLiteral("修改成功"));
    } catch (const AppError &e) {
        prompter.ShowError(QStringLiteral("保存失败：") + e.fullText());
    }
}

// Deletes without asking, so the caller has to get the user's consent first.
void ClassTree::DeleteClass(Tdm &dm, Prompter &prompter, const QString &table,
                            const QString &dataTable, QTreeWidget *tree)
{
    QTreeWidgetItem *node = selectedNode(tree);
    if (!node) {
        prompter.ShowNotice(QStringLiteral("请选中一个待删除的分类。"));
        return;
    }
    if (isRoot(node)) {
        prompter.ShowNotice(QStringLiteral("顶级分类不能再删除。"));
        return;
    }
    const int id = classId(node);
    try {
        // Refusals come back as results and get a notice each; an AppError is reported as an error
        // below.
        switch (ClassTreeService(dm, table).remove(id, dataTable)) {
        case ClassTreeService::RemoveResult::HasChildren:
            prompter.ShowNotice(
                QStringLiteral("删除失败：该分类下已含有子类，请删除该分类下的子类后再删除该类。"));
            return;
        case ClassTreeService::RemoveResult::HasRecords:
            prompter.ShowNotice(QStringLiteral("该分类下有资料不能删除。"));
            return;
        case ClassTreeService::RemoveResult::Removed:
            prompter.ShowNotice(QStringLiteral("删除成功。"));
            return;
        }
    } catch (const AppError &e) {
        prompter.ShowError(QStringLiteral("删除失败：") + e.fullText());
    }
}

// False for null, so callers test for a missing node separately. An item without a parent that
// does carry an ID is not the root either.
bool ClassTree::isRoot(const QTreeWidgetItem *item)
{
    return item && !item->parent() && !item->data(0, IdRole).isValid();
}

int ClassTree::classId(const QTreeWidgetItem *item)
{
    return item ? item->data(0, IdRole).toInt() : 0;
}

QString ClassTree::descendantIds(const QTreeWidgetItem *item)
{
    QStringList ids;
    for (int id : descendantIdList(item))
        ids << QString::number(id);
    return ids.join(QLatin1Char(','));
}

// Recursion ends at nodes without children. Started at the root, the list begins with 0, the
// root's own ID; for null it is empty.
QList<int> ClassTree::descendantIdList(const QTreeWidgetItem *item)
{
    if (!item)
        return {};
    QList<int> ids{classId(item)};
    for (int i = 0; i < item->childCount(); ++i)
        ids += descendantIdList(item->child(i));
    return ids;
}

QString ClassTree::categoryText(const QTreeWidgetItem *item)
{
    if (!item || isRoot(item))
        return QString();
    return QString::number(classId(item)) + QLatin1Char(')') + item->text(0);
}

int ClassTree::idOfCategoryText(const QString &text)
{
    // The first ")" ends the ID, so a name may contain more of them: "12)饮料(大)" gives 12. Text in
    // front of it that is not a number gives 0, as toInt() does on failure.
    const qsizetype at = text.indexOf(QLatin1Char(')'));
    if (at < 0)
        return 0;
    return text.left(at).trimmed().toInt();
}
