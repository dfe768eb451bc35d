#pragma once

#include <QList>
#include <QString>

class Prompter;
class QTreeWidget;
class QTreeWidgetItem;
class Tdm;

// The category trees of products, customers and employees (ZlSpClass, ZlCustomClass,
// ZlEmployeeClass): a fixed root "所有类别" above the stored categories. Every node but the root
// carries its category ID (Qt::UserRole) and its name.
class ClassTree
{
public:
    static QString rootText() { return QStringLiteral("所有类别"); }

    // Builds the tree from the table (ordered by ID), expands it and selects the root.
    static void LoadClassTree(Tdm &dm, Prompter &prompter, const QString &table, QTreeWidget *tree);
    static void AddSiblingClass(Tdm &dm, Prompter &prompter, const QString &table,
                                QTreeWidget *tree);
    static void AddChildClass(Tdm &dm, Prompter &prompter, const QString &table, QTreeWidget *tree);
    static void RenameClass(Tdm &dm, Prompter &prompter, const QString &table, QTreeWidget *tree);
    static void DeleteClass(Tdm &dm, Prompter &prompter, const QString &table,
                            const QString &dataTable, QTreeWidget *tree);

    static bool isRoot(const QTreeWidgetItem *item);
    // The category ID of a node (0 for the root or none).
    static int classId(const QTreeWidgetItem *item);
    // The node's ID followed by the IDs of all its descendants, depth first: "3,7,9".
    static QString descendantIds(const QTreeWidgetItem *item);
    static QList<int> descendantIdList(const QTreeWidgetItem *item);
    // The text a chosen category travels as: ID + ")" + name.
    static QString categoryText(const QTreeWidgetItem *item);
    // The ID at the front of a category text ("12)饮料" -> 12); 0 when there is none.
    static int idOfCategoryText(const QString &text);
};
