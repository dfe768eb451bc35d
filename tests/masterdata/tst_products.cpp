/*
 * Tests the product list and the product entry window, together with the rule, shared by products,
 * customers and employees, that a record needs an existing category. A typical test stores
 * products through TestDataBuilder, sets the session options, opens a window, queues the user's
 * answers in fx->prompter and then presses the real buttons. Options and products have to be in
 * place before the window is opened or prepared, since that is when it reads them. Results are
 * checked in the tables and, where the list matters, in the rows it shows.
 */
#include "AppError.h"
#include "AppFixture.h"
#include "CustomerService.h"
#include "DataGrid.h"
#include "EmployeeService.h"
#include "MasterDataService.h"
#include "ProductService.h"
#include "RecordSetModel.h"
#include "Tdm.h"
#include "TestDataBuilder.h"
#include "TfrmClassSelect.h"
#include "TfrmEditCustom.h"
#include "TfrmEditEmployee.h"
#include "TfrmEditSp.h"
#include "TfrmZlSp.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using Kind = Prompter::MessageKind;

// init() and cleanup() also run around each data row, so the tests can use the same codes, P1, P2
// and so on, again and again.
class TestProducts : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<AppFixture> fx;
    // Built from fx's session and settings, and therefore released before fx.
    std::unique_ptr<Tdm> dm;

    // Returns the ID of the new category, the value found in CLASSID. Parent 0 puts it at the top
    // of the tree.
    int addClass(const QString &name, int parent = 0)
    {
        return TestDataBuilder(*dm).category(TestDataBuilder::Tree::Products, name, parent);
    }
    // Goes through the builder and not ProductService, which refuses classId 0. Tests that do not
    // care about categories can therefore leave the default.
    void addProduct(const QString &code, const QString &name, int classId = 0, bool state = true,
                    const QString &model = QString())
    {
        TestDataBuilder::ProductDraft p = TestDataBuilder(*dm)
                                              .product(code)
                                              .name(name)
                                              .category(classId)
                                              .model(model)
                                              .noInitials();
        if (!state)
            p.disabled();
        p.add();
    }
    // A pending note with one line of the product.
    void addBillLine(const QString &code) { TestDataBuilder(*dm).note().line(code, "1").add(); }
    QString column(const QString &code, const QString &field)
    {
        QSqlQuery q = dm->exec("SELECT " + field + " FROM ZLSPINFO WHERE SPCODE=?", {code});
        return q.next() ? q.value(0).toString() : QStringLiteral("<none>");
    }
    // Collects the first column of all rows as text. It also serves for numbers: a COUNT query
    // gives a list with one entry, such as "2".
    QStringList codes(const QString &sql)
    {
        QStringList out;
        QSqlQuery q = dm->exec(sql);
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    // Reads the codes from the list's model, which holds the page on screen and not the whole
    // table.
    QStringList shown(TfrmZlSp &list)
    {
        QStringList out;
        for (int row = 0; row < list.model()->rowCount(); ++row)
            out << list.model()->text(row, "SPCODE");
        return out;
    }
    // Call it after the products are stored and the page size is set. Messages from opening the
    // list are dropped, so a test sees what its own steps caused.
    std::unique_ptr<TfrmZlSp> openList()
    {
        auto list = std::make_unique<TfrmZlSp>(*dm, fx->prompter);
        list->show();
        fx->prompter.clear();
        return list;
    }
    void select(TfrmZlSp &list, const QStringList &selected)
    {
        // Switches batch selection on, also when the list of codes is empty. Rows such as "batch
        // nothing chosen" depend on that.
        list.findChild<QCheckBox *>("CheckBox1")->setChecked(true);
        for (const QString &code : selected) {
            const int row = list.model()->findRow("SPCODE", code);
            // The Select flag adds to what is already selected, so the codes pile up, and Rows
            // extends the one cell to its whole row. A code that is not on the page gives an
            // invalid index and selects nothing.
            list.grid()->view()->selectionModel()->select(list.model()->index(row, 0),
                                                          QItemSelectionModel::Select |
                                                              QItemSelectionModel::Rows);
        }
    }
    // The text has to match the menu entry exactly. Without a match the result is nullptr, and
    // batchActsOnSelectionOrPage() triggers the result without testing it.
    QAction *batchAction(TfrmZlSp &list, const QString &text)
    {
        for (QAction *a : list.moreMenu()->findChildren<QAction *>())
            if (a->text() == text)
                return a;
        return nullptr;
    }
    void typeProduct(TfrmEditSp &e, const QString &code, const QString &name, int classId,
                     const QString &model = QString())
    {
        e.findChild<QLineEdit *>("edtCode")->setText(code);
        e.findChild<QLineEdit *>("edtName")->setText(name);
        // The category field holds "ID)name", for example "5)饮料" for ID 5. setText() is used
        // because the field takes no typing, as categoryIsOnlyPicked() shows.
        e.findChild<QLineEdit *>("cbbCls")->setText(QString::number(classId) + ")饮料");
        e.findChild<QLineEdit *>("edtKG")->setText(model);
    }
    void expectLast(Kind kind, const QString &text)
    {
        // A failed check returns from this helper and not from the calling test. The failure is
        // recorded all the same, and the early return keeps last() from being called on an empty
        // list.
        QVERIFY(!fx->prompter.messages.isEmpty());
        QCOMPARE(fx->prompter.messages.last().text, text);
        QCOMPARE(fx->prompter.messages.last().kind, kind);
    }

private Q_SLOTS:
    void init()
    {
        fx = std::make_unique<AppFixture>();
        dm = std::make_unique<Tdm>(fx->session, *fx->settings);
        QVERIFY2(dm->DataModuleCreate(), qPrintable(fx->prompter.lastText()));
        fx->session.CurrentUserName = "张三";
        // Codes are typed by hand unless a test turns the numbering on, as automaticCode() does.
        fx->session.AutoSpCode = 0;
        fx->prompter.clear();
    }
    void cleanup()
    {
        // First the data module, then the fixture it was built from.
        dm.reset();
        fx.reset();
    }

    // Qt hands an input method's composed text even to a read-only field: products, customers and
    // employees were saved with category 0. The category fields take only what the tree gives,
    // and the services refuse a blank or deleted category for all three.
    void categoryIsOnlyPicked()
    {
        TfrmEditSp product(*dm, fx->prompter);
        TfrmEditCustom customer(*dm, fx->prompter);
        TfrmEditEmployee employee(*dm, fx->prompter);
        // The field has another object name in the product window than in the other two, so each
        // window is paired with its own.
        const QList<QPair<QDialog *, const char *>> fields = {
            {&product, "cbbCls"}, {&customer, "edtClass"}, {&employee, "edtClass"}};
        for (const auto &f : fields) {
            f.first->show();
            auto *field = f.first->findChild<QLineEdit *>(f.second);
            QVERIFY(field);
            field->setFocus();
            // With the attribute off, the platform's input method is not offered for the field.
            // The event below is sent straight to it, to show that composed text is ignored even
            // if it does arrive.
            QVERIFY(!field->testAttribute(Qt::WA_InputMethodEnabled));
            QInputMethodEvent committed;
            committed.setCommitString(QStringLiteral("五金"));
            // sendEvent() delivers at once, so the text can be checked without running the event
            // loop. The keys "12" then test ordinary typing, digits being what a category ID
            // begins with.
            QApplication::sendEvent(field, &committed);
            QTest::keyClicks(field, "12");
            QCOMPARE(field->text(), QString());
        }
    }

    void servicesRefuseMissingCategory_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("blank"); // category 0, else a deleted category
        // Three kinds of record with two faults each make six rows.
        for (const char *kind : {"product", "customer", "employee"}) {
            QTest::addRow("%s, blank", kind) << QString::fromLatin1(kind) << true;
            QTest::addRow("%s, deleted", kind) << QString::fromLatin1(kind) << false;
        }
    }
    void servicesRefuseMissingCategory()
    {
        QFETCH(QString, kind);
        QFETCH(bool, blank);
        const TestDataBuilder::Tree tree = kind == "product"    ? TestDataBuilder::Tree::Products
                                           : kind == "customer" ? TestDataBuilder::Tree::Customers
                                                                : TestDataBuilder::Tree::Employees;
        // "kept" is the category a valid record gets. "gone" is created and then deleted, so its
        // ID is one that really was in use and now points at nothing.
        const int kept = TestDataBuilder(*dm).category(tree, "保留");
        const int gone = TestDataBuilder(*dm).category(tree, "已删除");
        const QString table = kind == "product"    ? "ZLSPCLASS"
                              : kind == "customer" ? "ZLCUSTOMCLASS"
                                                   : "ZLEMPLOYEECLASS";
        dm->exec("DELETE FROM " + table + " WHERE ID=?", {gone});
        const int wrong = blank ? 0 : gone;
        // A deleted category gives one message shared by the three services, while a blank one
        // gives each service's own.
        const QString expected = !blank               ? MasterDataService::CategoryGone
                                 : kind == "product"  ? ProductService::NoCategory
                                 : kind == "customer" ? CustomerService::NoCategory
                                                      : EmployeeService::NoDepartment;
        // New with the wrong category, then a stored one changed to it.
        auto save = [&](int classId, bool isNew) {
            // Fills in the code, the name and the category. The records differ in nothing else, so
            // a refusal can be put down to the category.
            if (kind == "product") {
                ProductRecord p;
                p.SpCode = "X1";
                p.SpName = "甲";
                p.CLASSID = classId;
                isNew ? ProductService(*dm).saveNew(p) : ProductService(*dm).saveChange(p);
            } else if (kind == "customer") {
                CustomerRecord r;
                r.code = "X1";
                r.name = "甲";
                r.classId = classId;
                isNew ? CustomerService(*dm).saveNew(r, "张三")
                      : CustomerService(*dm).saveChange(r, "张三");
            } else {
                EmployeeRecord r;
                r.code = "X1";
                r.name = "甲";
                r.classId = classId;
                isNew ? EmployeeService(*dm).saveNew(r, "张三")
                      : EmployeeService(*dm).saveChange("X1", r, "张三");
            }
        };
        const QString stored = kind == "product"    ? "SELECT CLASSID FROM ZLSPINFO"
                               : kind == "customer" ? "SELECT CLASSID FROM ZLCUSTOM"
                                                    : "SELECT CLASSID FROM ZLEMPLOYEE";
        // The order matters. The first pass tries a new record, finds the table still empty and
        // then stores a valid one; the second pass needs that record to try the change on.
        for (bool isNew : {true, false}) {
            try {
                save(wrong, isNew);
                // QFAIL records the failure and returns from the test. It throws nothing, so the
                // catch below does not swallow it.
                QFAIL("saved without a category");
            } catch (const AppError &e) {
                QCOMPARE(e.message(), expected);
            }
            if (isNew) {
                QCOMPARE(codes(stored), QStringList());
                save(kept, true);
            }
        }
        // One record with its first category: the refused change has altered nothing.
        QCOMPARE(codes(stored), QStringList{QString::number(kept)});
    }

    void deleteGuards_data()
    {
        // "batch" chooses between the selected rows and the current row, "remaining" is what both
        // the table and the list must hold afterwards. A single deletion needs exactly one code in
        // "chosen".
        QTest::addColumn<bool>("batch");
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("remaining");
        QTest::newRow("single unused")
            << false << QStringList{"P2"} << "" << QStringList{"P1", "P3"};
        QTest::newRow("single used") << false << QStringList{"P1"}
                                     << "该商品已经开始使用，不能删除，如不使用请修改为停用状态。"
                                     << QStringList{"P1", "P2", "P3"};
        // One used product keeps the whole batch, not only itself.
        QTest::newRow("batch with one used")
            << true << QStringList{"P1", "P2"} << "所选商品已经在单据中录入使用，不能删除"
            << QStringList{"P1", "P2", "P3"};
        QTest::newRow("batch unused") << true << QStringList{"P2", "P3"} << "" << QStringList{"P1"};
        QTest::newRow("batch nothing chosen")
            << true << QStringList{} << "请选择需要删除的商品。" << QStringList{"P1", "P2", "P3"};
    }
    void deleteGuards()
    {
        QFETCH(bool, batch);
        QFETCH(QStringList, chosen);
        QFETCH(QString, message);
        QFETCH(QStringList, remaining);
        addProduct("P1", "甲");
        addProduct("P2", "乙");
        addProduct("P3", "丙");
        // The note line is what makes P1 a used product; P2 and P3 stay unused.
        addBillLine("P1");
        auto list = openList();
        if (batch)
            select(*list, chosen);
        else
            list->grid()->setCurrentRow(list->model()->findRow("SPCODE", chosen.first()));
        fx->prompter.clear();
        fx->prompter.answers << true;
        // The same button serves both ways of deleting. Whether batch selection is on decides
        // which products it takes and which text refuses them.
        list->findChild<QToolButton *>("btnDel")->click();
        if (!message.isEmpty())
            QCOMPARE(fx->prompter.lastText(), message);
        QCOMPARE(codes("SELECT SPCODE FROM ZLSPINFO ORDER BY SPCODE"), remaining);
        // The list must agree with the table without being opened again.
        QCOMPARE(shown(*list), remaining);
    }

    // "lineCode" is the code expected on the note lines afterwards. " P9 " is typed with blanks
    // and must arrive as "P9"; in the other rows the lines stay with P1.
    void codeChangeCascades_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("lineCode");
        QTest::newRow("free code") << " P9 "
                                   << "编码修改成功，刷新商品资料窗口将会看到已修改的编码。"
                                   << "P9";
        QTest::newRow("taken code") << "P2"
                                    << "系统已存在该编码，请输入另一个。"
                                    << "P1";
        QTest::newRow("blank answer") << ""
                                      << ""
                                      << "P1";
    }
    void codeChangeCascades()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, lineCode);
        addProduct("P1", "甲");
        addProduct("P2", "乙");
        addBillLine("P1");
        // A second note with the same product, so the change has to reach every line and not just
        // the first it finds.
        addBillLine("P1");
        TfrmEditSp entry(*dm, fx->prompter);
        QSignalSpy saved(&entry, &TfrmEditSp::saved);
        QVERIFY(entry.prepareEdit("P1"));
        // isHidden() and not isVisible(): the window is never shown here, and a child of a window
        // that is not shown is not visible in any case.
        QVERIFY(!entry.findChild<QPushButton *>("btnEditCode")->isHidden());
        fx->prompter.inputs << typed;
        entry.findChild<QPushButton *>("btnEditCode")->click();
        // The prompter records an input question as title and label joined by "|".
        QCOMPARE(fx->prompter.prompts.last(), QString("编码修改|请输入一个新的编码"));
        QCOMPARE(fx->prompter.lastText(), message);
        QCOMPARE(codes("SELECT SPCODE FROM BUSBILL_2"), QStringList({lineCode, lineCode}));
        // After a change, the product itself is found under P9 with its old name. After a refusal
        // it is still under P1.
        QCOMPARE(column(lineCode, "SPNAME"), QString("甲"));
        // The signal goes out once for a real change and not at all for a refused or blank one.
        QCOMPARE(saved.count(), lineCode == "P9" ? 1 : 0);
    }

    // The new code taken by another workstation between the check and the update: the product
    // update fails on the unique code, and the lines already moved must move back.
    void codeChangeRollsBack()
    {
        addProduct("P1", "甲");
        addProduct("P2", "乙");
        addBillLine("P1");
        // The service is called directly, past the window's own test for a taken code, which
        // imitates the other workstation getting in between.
        ProductService service(*dm);
        QVERIFY_THROWS_EXCEPTION(AppError, service.changeCode("P1", "P2"));
        QCOMPARE(codes("SELECT SPCODE FROM BUSBILL_2"), QStringList{"P1"});
        // Both products keep their names: P1 was not moved and P2 was not overwritten.
        QCOMPARE(column("P1", "SPNAME"), QString("甲"));
        QCOMPARE(column("P2", "SPNAME"), QString("乙"));
    }

    void batchActsOnSelectionOrPage_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("batch");
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QStringList>("changed");
        QTest::addColumn<QString>("message");
        // The two texts are menu entries that batchAction() looks up, and "分类" in the second is
        // what sends the test down the category branch.
        const QString disable = "批量停用当前表格中的商品";
        const QString category = "批量设置当前表格的商品分类";
        // Without batch selection only the page on screen changes, not the whole table.
        QTest::newRow("state, page")
            << disable << false << QStringList{} << QStringList{"P1", "P2"} << "已设置成功";
        QTest::newRow("state, selection")
            << disable << true << QStringList{"P2"} << QStringList{"P2"} << "修改成功";
        QTest::newRow("state, nothing chosen")
            << disable << true << QStringList{} << QStringList{} << "请选择需要操作的商品。";
        QTest::newRow("category, page")
            << category << false << QStringList{} << QStringList{"P1", "P2"} << "已设置成功";
        QTest::newRow("category, selection")
            << category << true << QStringList{"P1"} << QStringList{"P1"} << "修改成功";
    }
    void batchActsOnSelectionOrPage()
    {
        QFETCH(QString, command);
        QFETCH(bool, batch);
        QFETCH(QStringList, chosen);
        QFETCH(QStringList, changed);
        QFETCH(QString, message);
        // The products are stored with category 0, so after the command those with this ID are
        // exactly the ones it changed.
        const int target = addClass("饮料");
        for (const QString code : {"P1", "P2", "P3"})
            addProduct(code, "商品" + code);
        // Set before the list opens. With two products to a page, P3 falls on the second, and a
        // command that ran over the whole table would show up as P3 in the result.
        fx->session.iPageSize = 2;
        auto list = openList();
        QCOMPARE(shown(*list), QStringList({"P1", "P2"}));
        if (batch)
            select(*list, chosen);
        fx->prompter.clear();
        fx->prompter.answers << true;
        const bool byCategory = command.contains("分类");
        if (byCategory) {
            // The category command opens a picker. The handler stands in for the user and picks
            // "饮料", searching at every level of the tree; a dialog of another type is closed with
            // 0, which is QDialog::Rejected.
            fx->prompter.dialogs.enqueue([](QDialog &dialog) {
                auto *picker = qobject_cast<TfrmClassSelect *>(&dialog);
                if (!picker)
                    return 0;
                const auto found = picker->tree()->findItems("饮料", Qt::MatchRecursive);
                if (!found.isEmpty())
                    picker->tree()->setCurrentItem(found.first());
                picker->choose();
                return picker->result();
            });
        }
        batchAction(*list, command)->trigger();
        QCOMPARE(fx->prompter.lastText(), message);
        const QString sql =
            byCategory
                ? QString("SELECT SPCODE FROM ZLSPINFO WHERE CLASSID=%1 ORDER BY 1").arg(target)
                : QString("SELECT SPCODE FROM ZLSPINFO WHERE SPSTATE=FALSE "
                          "ORDER BY 1");
        QCOMPARE(codes(sql), changed);
    }

    void duplicateNameAndSpec_data()
    {
        // The first two columns are the session's SameSpName and SameSpKg options; 1 turns the
        // refusal on.
        QTest::addColumn<int>("sameName");
        QTest::addColumn<int>("sameSpec");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("same name allowed") << 0 << 0 << false << "可乐"
                                           << ""
                                           << "";
        QTest::newRow("same name refused") << 1 << 0 << false << "可乐"
                                           << ""
                                           << "已存在相同商品名称， 不能录入。";
        QTest::newRow("same model refused") << 0 << 1 << false << "雪碧"
                                            << "500ml"
                                            << "已存在相同商品规格， 不能录入。";
        QTest::newRow("blank model never compared") << 0 << 1 << false << "雪碧"
                                                    << ""
                                                    << "";
        // Saving a change never runs the name or model test.
        QTest::newRow("edit keeps own name") << 1 << 1 << true << "可乐"
                                             << "500ml"
                                             << "";
    }
    void duplicateNameAndSpec()
    {
        QFETCH(int, sameName);
        QFETCH(int, sameSpec);
        QFETCH(bool, edit);
        QFETCH(QString, name);
        QFETCH(QString, model);
        QFETCH(QString, refusal);
        const int cls = addClass("饮料");
        // P1 holds the name and the model that the rows collide with. P2 has the same name
        // already, which is possible because the builder does not apply the options.
        addProduct("P1", "可乐", cls, true, "500ml");
        addProduct("P2", "可乐", cls, true, "");
        fx->session.SameSpName = sameName;
        fx->session.SameSpKg = sameSpec;
        TfrmEditSp entry(*dm, fx->prompter);
        // A change is made to the stored P2, an addition uses the free code P3. In "edit keeps own
        // name" P2 is given P1's name and model with both options on and must still be saved.
        const QString code = edit ? "P2" : "P3";
        if (edit)
            QVERIFY(entry.prepareEdit(code));
        else
            entry.prepareAdd();
        typeProduct(entry, code, name, cls, model);
        entry.findChild<QPushButton *>("btnSave")->click();
        if (refusal.isEmpty()) {
            QCOMPARE(column(code, "SPNAME"), name);
        } else {
            expectLast(Kind::Warning, refusal);
            QCOMPARE(column(code, "SPNAME"), QString("<none>"));
        }
    }

    void automaticCode_data()
    {
        QTest::addColumn<QString>("existing");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("checked");
        // S00001 and S00007 are stored and S00008 is offered: the number follows the highest code,
        // and the gap from 2 to 6 is not filled.
        QTest::newRow("next number") << "S00007"
                                     << "S00008" << true;
        // A hand-typed code spoils the numbering: the user types this code; the setting stays
        // on, so the numbering resumes once the odd code is corrected.
        QTest::newRow("hand-typed SP100") << "SP100"
                                          << "" << false;
    }
    void automaticCode()
    {
        QFETCH(QString, existing);
        QFETCH(QString, code);
        QFETCH(bool, checked);
        addProduct("S00001", "甲");
        addProduct(existing, "乙");
        // Overrides the 0 from init(), and has to do so before prepareAdd(), which works out the
        // code.
        fx->session.AutoSpCode = 1;
        TfrmEditSp entry(*dm, fx->prompter);
        entry.prepareAdd();
        auto *edtCode = entry.findChild<QLineEdit *>("edtCode");
        QCOMPARE(edtCode->text(), code);
        // A generated code is locked. The field opens for typing when no code could be made.
        QCOMPARE(edtCode->isEnabled(), code.isEmpty());
        QCOMPARE(entry.findChild<QCheckBox *>("btnAutoCode")->isChecked(), checked);
        // The check box may show the numbering as off for this product, but neither the session
        // nor the saved setting may follow it.
        QCOMPARE(fx->session.AutoSpCode, 1);
        QCOMPARE(fx->settings->readInteger(Settings::Key::AutoSpCode), 1);
        if (code.isEmpty()) {
            // The complete list is compared, so the user is told once and nothing else is said.
            QCOMPARE(fx->prompter.texts(),
                     QStringList{"获取自动编码规则失效，请去掉自动编码选项并手工输入编码即可。"});
        }
    }

    void savesPricesAndPinyin_data()
    {
        // "priceSet" is the price format: "0.00" means two decimals, "0.000" three. field1 is the
        // typed second price as stored, field2 a price left alone.
        QTest::addColumn<QString>("priceSet");
        QTest::addColumn<QString>("typedPrice2");
        QTest::addColumn<QString>("field1");
        QTest::addColumn<QString>("field2");
        QTest::newRow("empty prices") << "0.00"
                                      << ""
                                      << "0.00"
                                      << "0.00";
        // Of the keys "-1a2.5" the minus sign and the letter are dropped, leaving 12.5, which is
        // stored with two decimals as "12.50".
        QTest::newRow("typed with keys") << "0.00"
                                         << "-1a2.5"
                                         << "12.50"
                                         << "0.00";
        QTest::newRow("three places") << "0.000"
                                      << "3"
                                      << "3.000"
                                      << "0.000";
    }
    void savesPricesAndPinyin()
    {
        QFETCH(QString, priceSet);
        QFETCH(QString, typedPrice2);
        QFETCH(QString, field1);
        QFETCH(QString, field2);
        // Set before the window is made, so that its price fields work with this format.
        fx->session.PriceSet = priceSet;
        const int cls = addClass("饮料");
        TfrmEditSp entry(*dm, fx->prompter);
        entry.prepareAdd();
        typeProduct(entry, "P1", "可口可乐", cls);
        // Setting the name has already filled the code field with the first letters of the pinyin,
        // K-K-K-L for 可口可乐, without a save.
        QCOMPARE(entry.findChild<QLineEdit *>("edtIMCode")->text(), QString("KKKL"));
        // Typed key by key, because setText() would get round the check on single keys that the
        // row "typed with keys" is about.
        QTest::keyClicks(entry.findChild<QLineEdit *>("edtOutPrice2"), typedPrice2);
        entry.findChild<QPushButton *>("btnSave")->click();
        QCOMPARE(fx->prompter.lastText(), QString("保存成功，可继续录入下笔记录。"));
        QCOMPARE(column("P1", "SPINPRICE").toDouble(), 0.0);
        QCOMPARE(column("P1", "SPOUTPRICE").toDouble(), 0.0);
        // SPFIELD1 and SPFIELD2 are compared as text, since the number of decimals matters. The
        // prices above are compared as numbers, where 0 and 0.00 are the same.
        QCOMPARE(column("P1", "SPFIELD1"), field1);
        QCOMPARE(column("P1", "SPFIELD2"), field2);
        QCOMPARE(column("P1", "IMCODE"), QString("KKKL"));
        QCOMPARE(column("P1", "CLASSID"), QString::number(cls));
        QCOMPARE(column("P1", "SPSTATE"), QString("true"));
        QCOMPARE(column("P1", "OPERMAN"), QString("张三"));
        QCOMPARE(column("P1", "SPLOW").toDouble(), 0.0);
        // The window is ready for the next product and keeps the picked category.
        QCOMPARE(entry.findChild<QLineEdit *>("edtName")->text(), QString());
        QCOMPARE(entry.findChild<QLineEdit *>("cbbCls")->text(), QString::number(cls) + ")饮料");

        // Opens the saved product in a second window, to show that the price and the "ID)name"
        // form of the category come back as they were.
        TfrmEditSp again(*dm, fx->prompter);
        QVERIFY(again.prepareEdit("P1"));
        QCOMPARE(again.findChild<QLineEdit *>("edtOutPrice2")->text(), field1);
        QCOMPARE(again.findChild<QLineEdit *>("cbbCls")->text(), QString::number(cls) + ")饮料");
    }

    void disabledStateAsksEachSave()
    {
        const int cls = addClass("饮料");
        TfrmEditSp entry(*dm, fx->prompter);
        entry.prepareAdd();
        typeProduct(entry, "P1", "可乐", cls);
        entry.findChild<QComboBox *>("cbbState")->setCurrentText("停用");
        entry.findChild<QPushButton *>("btnSave")->click(); // answered 否
        // No answer was queued, which counts as 否, so nothing may have been stored.
        QCOMPARE(column("P1", "SPNAME"), QString("<none>"));
        typeProduct(entry, "P1", "可乐", cls);
        fx->prompter.answers << true;
        // The state is not chosen again before this save: "停用" is still set from the first
        // attempt, and the question has to come back regardless.
        entry.findChild<QPushButton *>("btnSave")->click();
        QCOMPARE(column("P1", "SPSTATE"), QString("false"));
        // Two saves, two questions: neither the earlier refusal nor the unchanged state spares the
        // user the second.
        QCOMPARE(fx->prompter.texts().count(
                     "是否真的要停用该商品资料？停用后将不能在业务单据中使用本商品资料，继续吗？"),
                 2);
    }

    void categoryFilterWithDescendants()
    {
        // 饮料 contains 碳酸, which contains 可乐类, while 零食 stands apart. Each category has one
        // product, and P3, at the deepest level, is the disabled one.
        const int a = addClass("饮料");
        const int b = addClass("碳酸", a);
        const int c = addClass("可乐类", b);
        const int d = addClass("零食");
        addProduct("P1", "甲", a);
        addProduct("P2", "乙", b);
        addProduct("P3", "丙", c, false);
        addProduct("P4", "丁", d);
        auto list = openList();
        QCOMPARE(shown(*list), QStringList({"P1", "P2", "P3", "P4"}));
        // Disabled products are grey.
        QCOMPARE(list->model()->data(list->model()->index(2, 0), Qt::ForegroundRole),
                 QVariant(QColor(128, 128, 128)));
        QTreeWidget *tree = list->classTree();
        tree->setCurrentItem(tree->findItems("饮料", Qt::MatchRecursive).first());
        // P3 lies two levels below the chosen category, so the filter has to follow the tree all
        // the way down and not just to the children.
        QCOMPARE(shown(*list), QStringList({"P1", "P2", "P3"}));
        tree->setCurrentItem(tree->findItems("碳酸", Qt::MatchRecursive).first());
        QCOMPARE(shown(*list), QStringList({"P2", "P3"}));
        list->findChild<QCheckBox *>("btnState")->setChecked(true);
        // Hiding the disabled products also lifts the category filter: P4 from 零食 is back although
        // 碳酸 was chosen before.
        QCOMPARE(shown(*list), QStringList({"P1", "P2", "P4"}));
        QCOMPARE(fx->settings->readInteger(Settings::Key::SpState), 1);
        tree->setCurrentItem(tree->findItems("饮料", Qt::MatchRecursive).first());
        // Choosing a category keeps the state filter on: P3 belongs to 饮料 but is disabled and
        // stays out.
        QCOMPARE(shown(*list), QStringList({"P1", "P2"}));
    }

    void searchWithQuote_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("found");
        // The quote is part of the name looked for. It has to reach the query as plain text and
        // finds P2, whose name goes on after "O'Brien".
        QTest::newRow("quote") << "O'Brien" << QStringList{"P2"};
        QTest::newRow("injection") << "'; DROP TABLE ZLSPINFO; --" << QStringList{};
    }
    void searchWithQuote()
    {
        QFETCH(QString, value);
        QFETCH(QStringList, found);
        addProduct("P1", "可乐");
        addProduct("P2", "O'Brien 啤酒");
        auto list = openList();
        auto *field = list->fieldBox();
        // The field is chosen by its caption, so the test does not depend on the order of the
        // entries.
        field->setCurrentIndex(field->findText("商品名称"));
        list->findChild<QLineEdit *>("edtKey")->setText(value);
        list->search();
        QCOMPARE(shown(*list), found);
        // A statement upset by the quote would show up as an error message. Finding nothing is not
        // reported to the user either.
        QCOMPARE(fx->prompter.messages.size(), 0);
        // Both products are still there, so the key was searched for and not run as part of the
        // statement.
        QCOMPARE(codes("SELECT COUNT(*) FROM ZLSPINFO"), QStringList{"2"});
    }

    // A change saved in the entry window shows in the list at once, on the same product.
    void savedChangeShowsInList()
    {
        const int cls = addClass("饮料");
        addProduct("P1", "甲", cls);
        addProduct("P2", "乙", cls);
        auto list = openList();
        // Row 1 is P2. Taking a row other than the first lets the last check notice a list that
        // jumps back to the top when it reloads.
        list->grid()->setCurrentRow(1);
        // Set by the handler once the right window has opened. Without it, a different dialog
        // would just be rejected and the cause of the failure would stay unclear.
        bool ran = false;
        fx->prompter.dialogs.enqueue([&](QDialog &dialog) {
            auto *entry = qobject_cast<TfrmEditSp *>(&dialog);
            if (!entry)
                return int(QDialog::Rejected);
            ran = true;
            entry->findChild<QLineEdit *>("edtName")->setText("乙改");
            entry->findChild<QPushButton *>("btnSave")->click();
            // Hands the window's own result back to the list, as if the user had closed it by
            // saving.
            return entry->result();
        });
        list->findChild<QToolButton *>("btnMod")->click();
        QVERIFY(ran);
        QCOMPARE(list->model()->text(1, "SPNAME"), QString("乙改"));
        QCOMPARE(list->grid()->currentRow(), 1);
    }

    // The entry window as the list opens it for each command: the code is typed only for a new
    // product (automatic codes off), "修改编码" is offered only while changing, and a product that
    // is gone is said once and not shown.
    void entryModes()
    {
        addProduct("P1", "甲");
        fx->session.AutoSpCode = 0;
        // Looks a widget up as a plain QWidget, which is enough to ask whether it is enabled or
        // hidden, whatever its type.
        auto field = [](TfrmEditSp &entry, const char *name) {
            return entry.findChild<QWidget *>(QString::fromLatin1(name));
        };
        {
            // Every mode gets its own block and so a new window; nothing set by one prepare call
            // can leak into the next.
            TfrmEditSp entry(*dm, fx->prompter);
            QVERIFY(entry.prepareEdit("P1"));
            QCOMPARE(entry.FOpt, otEdit);
            QCOMPARE(entry.findChild<QLineEdit *>("edtName")->text(), QString("甲"));
            // While changing, the code field is locked and btnEditCode is the way to a new code,
            // the one codeChangeCascades() uses.
            QVERIFY(!field(entry, "edtCode")->isEnabled());
            QVERIFY(!field(entry, "btnEditCode")->isHidden());
        }
        {
            TfrmEditSp entry(*dm, fx->prompter);
            entry.prepareAdd();
            QCOMPARE(entry.FOpt, otAdd);
            QVERIFY(field(entry, "edtCode")->isEnabled());
            QVERIFY(field(entry, "btnEditCode")->isHidden());
        }
        {
            TfrmEditSp entry(*dm, fx->prompter);
            QVERIFY(entry.prepareView("P1"));
            QCOMPARE(entry.FOpt, otView);
            QCOMPARE(entry.findChild<QLineEdit *>("edtName")->text(), QString("甲"));
            QVERIFY(field(entry, "btnEditCode")->isHidden());
        }
        fx->prompter.clear();
        TfrmEditSp entry(*dm, fx->prompter);
        // P9 was never stored, so prepareEdit() reports failure and the caller knows not to show
        // the window. The message list was cleared just before, which lets the next line check for
        // exactly one text.
        QVERIFY(!entry.prepareEdit("P9"));
        QCOMPARE(fx->prompter.texts(), QStringList{"该商品资料不存在，可能已被删除。"});
    }
};

// Starts the tests with a QApplication, which the widgets need.
QTEST_MAIN(TestProducts)
#include "tst_products.moc"
