/*
 * Drives the category tree window through its buttons and checks the outcome in the tree, in the
 * stored rows and in what the prompter recorded. Tests that look at the tree store categories
 * first and then load them, because the window shows what the table held when it was last read.
 * Answers, inputs and dialog functions are queued in the prompter before the click or call that
 * uses them up. The fixture, the data module and the window are built anew around each test, so no
 * rows, messages or selection carry over between tests.
 */
#include "AppFixture.h"
#include "ClassTree.h"
#include "Tdm.h"
#include "TestDataBuilder.h"
#include "TfrmClassSelect.h"

#include <QPushButton>
#include <QSqlQuery>
#include <QTreeWidget>

using Kind = Prompter::MessageKind;

// Qt Test runs the private slots as tests, with init before and cleanup after each data row. Slots
// ending in _data only supply rows, and the helpers above the slots are ordinary functions that
// are not run on their own.
class TestClassTree : public QObject
{
    Q_OBJECT

private:
    // The order of these three members matters: dm is built from parts of fx, and frm from dm and
    // the prompter in fx. Members are destroyed last to first, so even without cleanup the window
    // goes before the objects it was built on.
    std::unique_ptr<AppFixture> fx;
    std::unique_ptr<Tdm> dm;
    std::unique_ptr<TfrmClassSelect> frm;

    // Returns the ID of the new row. A parentId of 0 stores a top-level category, and a parent
    // that does not exist is stored as well, which the missing parent test needs.
    int addClass(const QString &table, int parentId, const QString &name)
    {
        return TestDataBuilder(*dm).category(table, name, parentId);
    }
    // Reads only the first column of the first row, so the SQL should yield a single number such
    // as COUNT(*). The values fill the ? placeholders in order.
    int count(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q = dm->exec(sql, values);
        q.next();
        return q.value(0).toInt();
    }
    // The stored rows as "parent name" in ID order: what the tree is built from.
    QStringList rows(const QString &table = QStringLiteral("ZLSPCLASS"))
    {
        QStringList out;
        // The table name is put into the text because a placeholder can stand for a value but not
        // for a table. The fixed order lets two snapshots be compared as plain lists.
        QSqlQuery q =
            dm->exec(QStringLiteral("SELECT PARENTID, CLASSNAME FROM %1 ORDER BY ID").arg(table));
        while (q.next())
            out << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString();
        return out;
    }
    // Searches all levels and returns the first exact match, or null. A load rebuilds the tree, so
    // the pointer must not be kept across one: look the node up again by name instead.
    QTreeWidgetItem *node(const QString &name)
    {
        const auto found = frm->tree()->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    void select(const QString &name)
    {
        QTreeWidgetItem *item = node(name);
        // A failed QVERIFY2 leaves only this helper, and the calling test goes on. The check still
        // keeps a null item from reaching setCurrentItem, where it would clear the selection.
        QVERIFY2(item, qPrintable(name));
        frm->tree()->setCurrentItem(item);
    }
    void click(const QString &button)
    {
        auto *b = frm->findChild<QPushButton *>(button);
        QVERIFY2(b, qPrintable(button));
        b->click();
    }
    // Looks at the last message only, so older ones may still be in the list. To show that a click
    // said nothing, a test has to check for an empty list instead.
    void expectNotice(const QString &text)
    {
        QVERIFY(!fx->prompter.messages.isEmpty());
        const auto &m = fx->prompter.messages.last();
        QCOMPARE(m.text, text);
        QCOMPARE(m.kind, Kind::Notice);
        QCOMPARE(m.caption, QStringLiteral("友情提示"));
    }

    // 饮料 ┬ 果汁 ─ 橙汁
    //      └ 茶
    // 零食
    int drinks = 0, juice = 0, orange = 0, tea = 0, snacks = 0;
    // Parents go in before their children, since a child needs its parent's ID. The IDs are kept
    // in the members, so tests compare with those and not with fixed numbers.
    void buildTree(const QString &table = QStringLiteral("ZLSPCLASS"))
    {
        drinks = addClass(table, 0, QStringLiteral("饮料"));
        juice = addClass(table, drinks, QStringLiteral("果汁"));
        snacks = addClass(table, 0, QStringLiteral("零食"));
        orange = addClass(table, juice, QStringLiteral("橙汁"));
        tea = addClass(table, drinks, QStringLiteral("茶"));
    }

private Q_SLOTS:
    void init()
    {
        fx = std::make_unique<AppFixture>();
        // The data module must have opened successfully before the window is built on it. If it
        // fails, the last prompter text says why.
        dm = std::make_unique<Tdm>(fx->session, *fx->settings);
        QVERIFY2(dm->DataModuleCreate(), qPrintable(fx->prompter.lastText()));
        frm = std::make_unique<TfrmClassSelect>(*dm, fx->prompter);
        // Drops whatever start-up recorded, so that tests can count messages and prompts from
        // zero.
        fx->prompter.clear();
    }
    void cleanup()
    {
        // Reverse order of creation: the window must be gone before dm, and dm before the session
        // and settings in fx.
        frm.reset();
        dm.reset();
        fx.reset();
    }

    void loadBuildsNestedTreeAndSelectsRoot()
    {
        buildTree();
        // The rows were stored under the upper-case name, while load gets a mixed-case spelling.
        // Both have to reach the same table.
        frm->load(QStringLiteral("ZlSpClass"));
        QTreeWidget *tree = frm->tree();
        // The only top-level item is a root that has no stored row. Categories with parent 0 hang
        // below it, in ID order.
        QCOMPARE(tree->topLevelItemCount(), 1);
        QTreeWidgetItem *root = tree->topLevelItem(0);
        QCOMPARE(root->text(0), QStringLiteral("所有类别"));
        QVERIFY(ClassTree::isRoot(root));
        QCOMPARE(tree->currentItem(), root);
        QCOMPARE(root->childCount(), 2);
        QCOMPARE(root->child(0)->text(0), QStringLiteral("饮料"));
        QCOMPARE(root->child(1)->text(0), QStringLiteral("零食"));
        // 橙汁 was stored after 零食 but still hangs below 果汁.
        QTreeWidgetItem *juiceNode = root->child(0)->child(0);
        QCOMPARE(juiceNode->text(0), QStringLiteral("果汁"));
        QCOMPARE(juiceNode->child(0)->text(0), QStringLiteral("橙汁"));
        QCOMPARE(ClassTree::classId(juiceNode->child(0)), orange);
        QVERIFY(juiceNode->isExpanded());
        QVERIFY(fx->prompter.messages.isEmpty());

        // A reload starts over and does not duplicate nodes.
        frm->load(QStringLiteral("ZlSpClass"));
        QCOMPARE(tree->topLevelItemCount(), 1);
        QCOMPARE(tree->currentItem(), tree->topLevelItem(0));
        QCOMPARE(tree->topLevelItem(0)->childCount(), 2);
    }

    void descendantIdsAreDepthFirst()
    {
        buildTree();
        frm->load(QStringLiteral("ZlSpClass"));
        // The list begins with the node's own ID and finishes one branch before the next. If the
        // IDs ran from 1 to 5 in order of storing, this would be "1,2,4,5", while a walk level by
        // level would give "1,2,5,4".
        const QString expected =
            QStringLiteral("%1,%2,%3,%4").arg(drinks).arg(juice).arg(orange).arg(tea);
        QCOMPARE(ClassTree::descendantIds(node(QStringLiteral("饮料"))), expected);
        QCOMPARE(ClassTree::descendantIds(node(QStringLiteral("零食"))), QString::number(snacks));
        // The root's ID is 0, the same value that top-level categories carry as PARENTID.
        QCOMPARE(ClassTree::classId(frm->tree()->topLevelItem(0)), 0);
    }

    void categoryText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("id");
        QTest::newRow("plain") << "12)饮料" << 12;
        // Only the first bracket ends the number, so a name may contain brackets itself.
        QTest::newRow("name with bracket") << "7)果汁)鲜榨" << 7;
        QTest::newRow("empty") << "" << 0;
        // Digits alone are not taken as an ID: without a bracket the result is 0, not 12.
        QTest::newRow("no bracket") << "12" << 0;
    }
    void categoryText()
    {
        QFETCH(QString, text);
        QFETCH(int, id);
        QCOMPARE(ClassTree::idOfCategoryText(text), id);
    }

    // Rows are read in ID order and 9999 matches no category, so loading stops at the second row.
    // 饮料, read before it, stays in the tree; 零食, read after it, never gets there. The root is
    // still selected.
    void missingParentShowsErrorAndKeepsWhatWasBuilt()
    {
        addClass(QStringLiteral("ZLSPCLASS"), 0, QStringLiteral("饮料"));
        addClass(QStringLiteral("ZLSPCLASS"), 9999, QStringLiteral("孤儿"));
        addClass(QStringLiteral("ZLSPCLASS"), 0, QStringLiteral("零食"));
        frm->load(QStringLiteral("ZLSPCLASS"));
        QCOMPARE(fx->prompter.messages.size(), 1);
        QCOMPARE(fx->prompter.messages.first().kind, Kind::Error);
        QCOMPARE(fx->prompter.messages.first().caption, QStringLiteral("错误提示"));
        QVERIFY(node(QStringLiteral("饮料")));
        QVERIFY(!node(QStringLiteral("零食")));
        QVERIFY(ClassTree::isRoot(frm->tree()->currentItem()));
    }

    void addSiblingAndChild_data()
    {
        QTest::addColumn<QString>("selected"); // "" selects the root
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("parent"); // name of the expected parent, "" for top level
        // btnSubAdd adds below the selected node, btnRootAdd beside it, that is, below its parent.
        // For 橙汁 the first gives the parent 橙汁 and the second 果汁.
        QTest::newRow("child of root is top level") << ""
                                                    << "btnSubAdd"
                                                    << "";
        QTest::newRow("sibling of top level is top level") << "零食"
                                                           << "btnRootAdd"
                                                           << "";
        QTest::newRow("sibling of nested") << "橙汁"
                                           << "btnRootAdd"
                                           << "果汁";
        QTest::newRow("child of nested") << "橙汁"
                                         << "btnSubAdd"
                                         << "橙汁";
    }
    void addSiblingAndChild()
    {
        QFETCH(QString, selected);
        QFETCH(QString, button);
        QFETCH(QString, parent);
        buildTree();
        frm->load(QStringLiteral("ZlSpClass"));
        if (!selected.isEmpty())
            select(selected);
        // Stored exactly as typed, quote and spaces included.
        const QString name = QStringLiteral(" 老王's \"特\" ");
        // Has to be queued before the click, because the prompt is answered while the click is
        // still running.
        fx->prompter.inputs.enqueue(name);
        click(button);
        QCOMPARE(fx->prompter.prompts,
                 QStringList(QStringLiteral("增加分类|请输入该分类下的不同名称分类：")));
        QVERIFY(fx->prompter.messages.isEmpty());
        // Looked up after the click, so the node comes from the reloaded tree. An empty parent
        // stands for PARENTID 0.
        const int parentId = parent.isEmpty() ? 0 : ClassTree::classId(node(parent));
        QCOMPARE(count("SELECT COUNT(*) FROM ZLSPCLASS WHERE CLASSNAME = ? AND PARENTID = ?",
                       {name, parentId}),
                 1);
        // The window reloads: the new node is there, and the root is selected again.
        QTreeWidgetItem *added = node(name);
        QVERIFY(added);
        QCOMPARE(added->parent()->text(0), parent.isEmpty() ? QStringLiteral("所有类别") : parent);
        QVERIFY(ClassTree::isRoot(frm->tree()->currentItem()));
    }

    void addRefusals()
    {
        buildTree();
        frm->load(QStringLiteral("ZlSpClass"));
        // This snapshot is compared at the end, so one check covers all the refused attempts in
        // between.
        const QStringList before = rows();

        // The root has no level of its own to add to.
        click(QStringLiteral("btnRootAdd"));
        expectNotice(QStringLiteral("当前选中的已经是项级分类。。。请新增该项的下级分类"));
        QVERIFY(fx->prompter.prompts.isEmpty());

        // A blank answer (or a cancelled box) adds nothing.
        select(QStringLiteral("茶"));
        fx->prompter.inputs.enqueue(QStringLiteral("   "));
        click(QStringLiteral("btnSubAdd"));
        select(QStringLiteral("茶"));
        // No input is queued this time; this is the cancelled box. Both clicks did ask, which the
        // count of two prompts confirms.
        click(QStringLiteral("btnRootAdd"));
        QCOMPARE(fx->prompter.prompts.size(), 2);

        fx->prompter.clear();
        for (const char *button : {"btnRootAdd", "btnSubAdd"}) {
            // No current item is a different case from the root being current, and it has its own
            // notice. The question for a name must not come up at all.
            frm->tree()->setCurrentItem(nullptr);
            click(QLatin1String(button));
            expectNotice(QStringLiteral("请选中一个分类再执行操作。"));
        }
        QVERIFY(fx->prompter.prompts.isEmpty());
        QCOMPARE(rows(), before);
    }

    void rename()
    {
        buildTree();
        frm->load(QStringLiteral("ZlSpClass"));
        const QStringList before = rows();

        click(QStringLiteral("BitBtn1"));
        expectNotice(QStringLiteral("顶级分类，不能再修改。。。"));
        frm->tree()->setCurrentItem(nullptr);
        click(QStringLiteral("BitBtn1"));
        expectNotice(QStringLiteral("请选择一个要修改的分类"));

        // The same name with spaces around it, and a blank answer, change nothing.
        fx->prompter.clear();
        // The answer is compared without its outer spaces: "  果汁 " counts as the old name and " "
        // as empty. Neither writes a row or shows a message.
        for (const QString &answer : {QStringLiteral("  果汁 "), QStringLiteral(" ")}) {
            select(QStringLiteral("果汁"));
            fx->prompter.inputs.enqueue(answer);
            click(QStringLiteral("BitBtn1"));
        }
        QCOMPARE(fx->prompter.prompts.first(), QStringLiteral("分类修改|请输入新的分类名称："));
        QVERIFY(fx->prompter.messages.isEmpty());
        QCOMPARE(rows(), before);

        select(QStringLiteral("果汁"));
        fx->prompter.inputs.enqueue(QStringLiteral("Joe's 果汁"));
        click(QStringLiteral("BitBtn1"));
        expectNotice(QStringLiteral("修改成功"));
        // Searching by the old ID shows that the row was changed in place and not replaced by a
        // new one.
        QCOMPARE(count("SELECT COUNT(*) FROM ZLSPCLASS WHERE ID = ? AND CLASSNAME = ?",
                       {juice, QStringLiteral("Joe's 果汁")}),
                 1);
        QCOMPARE(rows().size(), before.size());
        QVERIFY(node(QStringLiteral("Joe's 果汁")));
    }

    // Each row pairs a category table with the kind of record that is filed under it. The pair
    // must match, or the guard would find no record below 茶.
    void deleteGuards_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("tree"); // whose record is filed under the category
        QTest::newRow("products") << "ZlSpClass" << int(TestDataBuilder::Tree::Products);
        QTest::newRow("customers") << "ZlCustomClass" << int(TestDataBuilder::Tree::Customers);
        QTest::newRow("employees") << "ZLEMPLOYEECLASS" << int(TestDataBuilder::Tree::Employees);
    }
    void deleteGuards()
    {
        QFETCH(QString, table);
        QFETCH(int, tree);
        // The builder gets the upper-case name, while load below gets the spelling from the data
        // row.
        buildTree(table.toUpper());
        TestDataBuilder data(*dm);
        switch (TestDataBuilder::Tree(tree)) {
        case TestDataBuilder::Tree::Products:
            data.product().name("可乐").category(tea).add();
            break;
        case TestDataBuilder::Tree::Customers:
            data.customer().name("张三").category(tea).add();
            break;
        case TestDataBuilder::Tree::Employees:
            data.employee().name("李四").category(tea).add();
            break;
        }
        frm->load(table);
        const QStringList before = rows(table);
        const QString question = QStringLiteral("是否删除当前选中的类别？");

        // 否 keeps the category.
        select(QStringLiteral("零食"));
        // No answer is queued, which counts as 否. The question is then the last text recorded, as
        // no result follows it.
        click(QStringLiteral("btnNo"));
        QCOMPARE(fx->prompter.lastText(), question);

        const struct
        {
            const char *name;
            QString notice;
        } refused[] = {
            {"所有类别", QStringLiteral("顶级分类不能再删除。")},
            {"果汁",
             QStringLiteral("删除失败：该分类下已含有子类，请删除该分类下的子类后再删除该类。")},
            {"茶", QStringLiteral("该分类下有资料不能删除。")},
        };
        for (const auto &c : refused) {
            select(QString::fromUtf8(c.name));
            // Yes is queued for each attempt, so a refusal comes from the guard and not from a
            // declined question.
            fx->prompter.answers.enqueue(true);
            click(QStringLiteral("btnNo"));
            expectNotice(c.notice);
        }
        frm->tree()->setCurrentItem(nullptr);
        fx->prompter.answers.enqueue(true);
        click(QStringLiteral("btnNo"));
        expectNotice(QStringLiteral("请选中一个待删除的分类。"));
        QCOMPARE(rows(table), before);

        // A leaf without records goes; the records of its siblings stay.
        select(QStringLiteral("橙汁"));
        fx->prompter.answers.enqueue(true);
        click(QStringLiteral("btnNo"));
        expectNotice(QStringLiteral("删除成功。"));
        // The tree starts with five rows, so four are left here and three after 果汁 has gone as
        // well.
        QCOMPARE(rows(table).size(), before.size() - 1);
        QVERIFY(!node(QStringLiteral("橙汁")));
        // Now 果汁 has no children any more.
        select(QStringLiteral("果汁"));
        fx->prompter.answers.enqueue(true);
        click(QStringLiteral("btnNo"));
        expectNotice(QStringLiteral("删除成功。"));
        QCOMPARE(rows(table).size(), before.size() - 2);
    }

    // Another workstation deleted the category after this tree was loaded: renaming or deleting
    // it reports the failure instead of success.
    void goneCategoryIsReported()
    {
        const QString gone = QStringLiteral("该分类已被其他人删除。");
        for (const bool rename : {true, false}) {
            // Each round needs a category of its own, as the previous one was deleted. That is why
            // the table is empty at the end.
            const int id = addClass(QStringLiteral("ZLSPCLASS"), 0, QStringLiteral("零食"));
            frm->load(QStringLiteral("ZlSpClass"));
            // Deleting by SQL leaves the loaded tree as it was, so the node can still be selected
            // although its row is gone.
            dm->exec(QStringLiteral("DELETE FROM ZLSPCLASS WHERE ID = ?"), {id});
            fx->prompter.clear();
            select(QStringLiteral("零食"));
            if (rename) {
                fx->prompter.inputs.enqueue(QStringLiteral("点心"));
                click(QStringLiteral("BitBtn1"));
            } else {
                fx->prompter.answers.enqueue(true);
                click(QStringLiteral("btnNo"));
            }
            QVERIFY(!fx->prompter.messages.isEmpty());
            QCOMPARE(fx->prompter.messages.last().kind, Kind::Error);
            QVERIFY2(fx->prompter.lastText().contains(gone), qPrintable(fx->prompter.lastText()));
        }
        QCOMPARE(count("SELECT COUNT(*) FROM ZLSPCLASS"), 0);
    }

    void choose()
    {
        buildTree();
        frm->load(QStringLiteral("ZlSpClass"));
        click(QStringLiteral("btnYes"));
        expectNotice(QStringLiteral("最顶级类别为系统默认，不能选择。"));
        frm->tree()->setCurrentItem(nullptr);
        click(QStringLiteral("btnYes"));
        expectNotice(QStringLiteral("还没有选中类别，请点击列表中选中一个类别再点此按钮。"));
        // Neither refusal may leave a choice behind or accept the dialog.
        QCOMPARE(frm->GetClass(), QString());
        QCOMPARE(frm->result(), int(QDialog::Rejected));

        // Enter in the tree chooses like the button.
        select(QStringLiteral("橙汁"));
        QTest::keyClick(frm->tree(), Qt::Key_Return);
        // The chosen text has the form "ID)name", which idOfCategoryText can turn back into the
        // ID.
        QCOMPARE(frm->GetClass(), QString::number(orange) + QStringLiteral(")橙汁"));
        QCOMPARE(frm->result(), int(QDialog::Accepted));
    }

    void showMeClosedWithoutChoiceGivesEmptyText()
    {
        addClass(QStringLiteral("ZLCUSTOMCLASS"), 0, QStringLiteral("批发"));
        bool shown = false;
        // This function takes the place of the user while ShowMe runs the dialog, and what it
        // returns stands for the dialog's result. It captures local variables by reference, which
        // works because it runs before ShowMe returns.
        fx->prompter.dialogs.enqueue([&](QDialog &dialog) {
            shown = &dialog == frm.get() && dialog.windowTitle() == QStringLiteral("选择") &&
                    node(QStringLiteral("批发"));
            frm->findChild<QPushButton *>(QStringLiteral("btnYes"))->click(); // root: refused
            frm->reject();
            return frm->result();
        });
        frm->ShowMe(QStringLiteral("ZlCustomClass"));
        // Stays false if the function never ran, or if the dialog, its title or the loaded tree
        // was not as expected.
        QVERIFY(shown);
        QCOMPARE(fx->prompter.dialogsRun, 1);
        QCOMPARE(frm->GetClass(), QString());
    }
};

// Supplies main with a QApplication, which the widgets need. The moc file must be included below
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestClassTree)
#include "tst_classtree.moc"
