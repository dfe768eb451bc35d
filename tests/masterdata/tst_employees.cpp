/*
 * Runs the employee list and its entry window against an account set and checks both the prompts
 * shown and the rows stored. init() opens the account set and creates the category that the test
 * employees belong to. Tests that need stored employees add them before openList(), so that the
 * grid loads them. Entry window steps are handed to inEntryWindow() before the call that opens the
 * window, and m_entryRan then proves that they ran. Notes refer to an employee by name, which is
 * why renaming and deleting are tested together.
 */
#include "DataGrid.h"
#include "MasterDataListTest.h"
#include "RecordSetModel.h"
#include "Tdm.h"
#include "TestDataBuilder.h"
#include "TfrmEditEmployee.h"
#include "TfrmZlEmployee.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <functional>

using Kind = Prompter::MessageKind;

class TestEmployees : public MasterDataListTest<TfrmZlEmployee, TfrmEditEmployee>
{
    Q_OBJECT

public:
    TestEmployees() : MasterDataListTest("EMPCODE") {}

private:
    // Id of the category made in init(). addEmployee() puts it into each draft, so it must be set
    // before any employee is added.
    int m_class = 0;

    // Stored without pinyin initials, as records of older versions are.
    void addEmployee(const QString &code, const QString &name, bool state = true)
    {
        // initialsForTheCurrentPageOnly() depends on the missing initials: the "-" it expects for
        // the third employee comes from an IMCODE that is still null.
        TestDataBuilder::EmployeeDraft e = TestDataBuilder(*dm)
                                               .employee(code)
                                               .name(name)
                                               .sex("男性")
                                               .category(m_class)
                                               .noInitials();
        if (!state)
            e.disabled();
        e.add();
    }
    // A pending note or receipt naming the handler.
    void addNote(const QString &billMan)
    {
        TestDataBuilder(*dm).note().handler(billMan).amount("10").add();
    }
    void addReceipt(const QString &skMan)
    {
        TestDataBuilder(*dm).receipt(QString()).handler(skMan).amount("10").add();
    }
    void openList()
    {
        frm = std::make_unique<TfrmZlEmployee>(*dm, fx->prompter);
        frm->show();
        // Drops whatever opening the list reported, so that a test can take messages.first() as
        // the answer to its own click.
        fx->prompter.clear();
    }
    // Edits the employee of that row, runs the steps and saves.
    void editRow(int row, const std::function<void(TfrmEditEmployee &)> &steps)
    {
        // The row must be current before btnMod is clicked, because the click carries no row of
        // its own.
        frm->grid()->setCurrentRow(row);
        // Registered before the click that opens the window. The steps are captured by copy, and
        // the save click follows them, so callers only fill in fields.
        inEntryWindow([&, steps](TfrmEditEmployee &w) {
            steps(w);
            click(&w, "btnSave");
        });
        click(frm.get(), "btnMod");
        // A failed check here leaves only this helper; the calling test goes on with its next
        // line.
        QVERIFY(m_entryRan);
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY2(openAccountSet(), qPrintable(fx->prompter.lastText()));
        fx->session.CurrentUserName = "admin";
        m_class = TestDataBuilder(*dm).category(TestDataBuilder::Tree::Employees, "业务部");
        fx->prompter.clear();
    }
    void cleanup() { closeAll(); }

    void addThroughTheWindow()
    {
        // The stored setting and the session's field are set together so that both say the same
        // before the list opens.
        fx->settings->writeInteger(Settings::Key::AutoEmpCode, 1);
        fx->session.AutoEmpCode = 1;
        openList();
        inEntryWindow([&](TfrmEditEmployee &w) {
            QCOMPARE(w.codeEdit()->text(), QStringLiteral("E00001"));
            QCOMPARE(child<QComboBox>(&w, "cbbSex")->currentText(), QStringLiteral("男性"));
            QCOMPARE(child<QComboBox>(&w, "cbbState")->currentText(), QStringLiteral("在职"));
            QCOMPARE(child<QDateEdit>(&w, "dDate")->date(), QDate::currentDate());
            child<QLineEdit>(&w, "edtName")->setText("李小红");
            click(&w, "btnSave");
            // The refused save must not use up the number: the next click still stores E00001, and
            // only then does the window offer E00002.
            expectLast(Kind::Warning, "请选择所属分类。", "系统警告");
            // The category is entered as id, bracket and name. With id 5 the text is "5)业务部", and
            // the query below expects 5 in CLASSID.
            child<QLineEdit>(&w, "edtClass")->setText(QString("%1)业务部").arg(m_class));
            child<QComboBox>(&w, "cbbSex")->setCurrentText("女性");
            // Leaving is saved without a question.
            child<QComboBox>(&w, "cbbState")->setCurrentText("离职");
            child<QDateEdit>(&w, "dDate")->setDate(QDate(2023, 4, 5));
            click(&w, "btnSave");
            expectLast(Kind::Info, "保存成功，可继续录入下笔记录。", "友情提示");
            QCOMPARE(w.codeEdit()->text(), QStringLiteral("E00002"));
        });
        click(frm.get(), "btnAdd");
        QVERIFY(m_entryRan);
        // Joining the columns checks six values in one comparison. A null in any of them makes the
        // whole text null, so a column left unfilled fails too. LXH was not typed; it comes from
        // the name 李小红.
        QCOMPARE(value("SELECT EMPNAME || '|' || EMPSEX || '|' || IIF(EMPSTATE, 'on', 'no') || "
                       "'|' || EMPINDATE || '|' || IMCODE || '|' || CLASSID FROM ZLEMPLOYEE "
                       "WHERE EMPCODE='E00001'"),
                 QStringLiteral("李小红|女性|no|2023-04-05|LXH|%1").arg(m_class));
        QCOMPARE(shownCodes(), QStringList("E00001"));
        // An employee who has left stays in the list but is drawn in grey.
        QCOMPARE(frm->model()->data(frm->model()->index(0, 0), Qt::ForegroundRole).value<QColor>(),
                 QColor(128, 128, 128));
    }

    void automaticCodeStepsAsideWhenNoneCanBeMade()
    {
        // The only stored code has no digits after its E, so there is no number to count up from.
        // The window must then untick automatic coding and open the code box for typing.
        addEmployee("EABC", "旧工号");
        fx->settings->writeInteger(Settings::Key::AutoEmpCode, 1);
        fx->session.AutoEmpCode = 1;
        TfrmEditEmployee w(*dm, fx->prompter);
        inEntryWindow([&](TfrmEditEmployee &) {
            QVERIFY(!child<QCheckBox>(&w, "btnAutoCode")->isChecked());
            QVERIFY(w.codeEdit()->isEnabled());
        });
        w.AddRecord();
        QVERIFY(m_entryRan);
        QVERIFY(fx->prompter.texts().contains(
            "获取自动编码规则失效，请去掉自动编码选项并手工输入编码即可。"));
        // Only this record is typed by hand: the setting stays on for the next start.
        QCOMPARE(fx->session.AutoEmpCode, 1);
        QCOMPARE(fx->settings->readInteger(Settings::Key::AutoEmpCode), 1);
    }

    void defaultHandler()
    {
        addEmployee("E00001", "张三");
        addEmployee("E00002", "李四");
        openList();
        // Reads both places at the moment of the call, so each comparison catches a setting that
        // was saved without updating the session, or the reverse.
        auto stored = [&] {
            return std::make_pair(fx->settings->readString(Settings::Key::DefaultEmp),
                                  fx->session.DefaultEmp);
        };
        editRow(0, [&](TfrmEditEmployee &w) {
            QVERIFY(!child<QCheckBox>(&w, "btnDefault")->isChecked());
            child<QCheckBox>(&w, "btnDefault")->setChecked(true);
        });
        QCOMPARE(stored(), std::make_pair(QString("张三"), QString("张三")));
        // A second default replaces the first.
        editRow(1,
                [&](TfrmEditEmployee &w) { child<QCheckBox>(&w, "btnDefault")->setChecked(true); });
        QCOMPARE(stored(), std::make_pair(QString("李四"), QString("李四")));
        // Unticking the default does not clear it.
        editRow(1, [&](TfrmEditEmployee &w) {
            // The tick shows that the window recognises the stored default when it opens this
            // employee.
            QVERIFY(child<QCheckBox>(&w, "btnDefault")->isChecked());
            child<QCheckBox>(&w, "btnDefault")->setChecked(false);
        });
        QCOMPARE(stored(), std::make_pair(QString("李四"), QString("李四")));
    }

    void changeOfCode()
    {
        addEmployee("E00001", "张三");
        addEmployee("E00002", "李四");
        addNote("张三");
        openList();
        editRow(0, [&](TfrmEditEmployee &w) {
            QVERIFY(w.codeEdit()->isEnabled());
            QVERIFY(!child<QCheckBox>(&w, "btnAutoCode")->isEnabled());
            w.codeEdit()->setText("E00002");
        });
        expectLast(Kind::Warning, "系统已存在相同工号，请重新输入。", "系统警告");
        // The apostrophe checks that the code reaches the database intact; the query below doubles
        // it because it stands inside an SQL literal.
        editRow(0, [&](TfrmEditEmployee &w) { w.codeEdit()->setText("E'77"); });
        expectLast(Kind::Info, "保存成功，即将关闭该窗口。", "友情提示");
        QCOMPARE(value("SELECT EMPNAME FROM ZLEMPLOYEE WHERE EMPCODE='E''77'"), "张三");
        // Notes name the handler, so they need no change.
        QCOMPARE(value("SELECT BILLMAN FROM BUSBILL"), "张三");
        QCOMPARE(shownCodes(), QStringList({"E'77", "E00002"}));
    }

    // Only a note's handler blocks deletion. A note of another employee, or a receipt alone, leads
    // to the question and then to the deletion.
    void deleteGuard_data()
    {
        QTest::addColumn<QString>("billMan");
        QTest::addColumn<QString>("receiptMan");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("deleted");
        const QString used = "该员工资料已经开始使用，不能删除，如不使用请修改为离职状态。";
        const QString ask = "是否真的要删除该员工资料。";
        QTest::newRow("handler of a note") << "张三"
                                           << "" << used << false;
        QTest::newRow("another's note") << "李四"
                                        << "" << ask << true;
        QTest::newRow("only on a receipt") << ""
                                           << "张三" << ask << true;
    }
    void deleteGuard()
    {
        QFETCH(QString, billMan);
        QFETCH(QString, receiptMan);
        QFETCH(QString, message);
        QFETCH(bool, deleted);
        addEmployee("E00001", "张三");
        if (!billMan.isEmpty())
            addNote(billMan);
        if (!receiptMan.isEmpty())
            addReceipt(receiptMan);
        openList();
        // The answer is queued before the click because the question comes up during it. In the
        // guarded case the first message is the refusal instead.
        fx->prompter.answers << true;
        click(frm.get(), "btnDel");
        QCOMPARE(fx->prompter.messages.first().text, message);
        QCOMPARE(value("SELECT COUNT(*) FROM ZLEMPLOYEE"), deleted ? "0" : "1");
        QCOMPARE(shownCodes().isEmpty(), deleted);
    }

    void renamedEmployeeNoLongerGuarded()
    {
        // Old notes keep the old name: after a rename nothing names the employee any more.
        addEmployee("E00001", "张三");
        addNote("张三");
        openList();
        editRow(0,
                [&](TfrmEditEmployee &w) { child<QLineEdit>(&w, "edtName")->setText("张三丰"); });
        // Removes the message of the save, so that first() below is the question about deleting.
        fx->prompter.clear();
        fx->prompter.answers << true;
        click(frm.get(), "btnDel");
        QCOMPARE(fx->prompter.messages.first().text, QStringLiteral("是否真的要删除该员工资料。"));
        QCOMPARE(value("SELECT COUNT(*) FROM ZLEMPLOYEE"), "0");
        QCOMPARE(value("SELECT BILLMAN FROM BUSBILL"), "张三");
    }

    // The state column is yes/no: its two words search it, other words leave the database alone.
    void searchByState()
    {
        addEmployee("E00001", "张三");
        addEmployee("E00002", "李四", false);
        openList();
        frm->DoSearch("EmpState", "离职", false);
        QCOMPARE(frm->model()->rowCount(), 1);
        QCOMPARE(frm->model()->text(0, "EMPCODE"), QStringLiteral("E00002"));
        // The first search had hidden E00001. Finding it now shows that a search starts from all
        // records, not from the rows left by the previous one.
        frm->DoSearch("EmpState", "在职", true);
        QCOMPARE(frm->model()->text(0, "EMPCODE"), QStringLiteral("E00001"));
        QCOMPARE(frm->model()->rowCount(), 1);
    }

    void initialsForTheCurrentPageOnly()
    {
        // Set before the list is opened: with two rows to a page, the third employee falls outside
        // the current page.
        fx->session.iPageSize = 2;
        addEmployee("E00001", "张三");
        addEmployee("E00002", "李四");
        addEmployee("E00003", "王五");
        openList();
        click(frm.get(), "BitBtn1");
        expectLast(Kind::Info, "生成拼音简码成功。刷新数据后可看到效果", "友情提示");
        // LIST skips nulls, so without COALESCE the result would be "ZS,LS" and would not show
        // that the third employee exists but was left alone.
        QCOMPARE(value("SELECT LIST(COALESCE(IMCODE, '-'), ',') FROM (SELECT IMCODE FROM "
                       "ZLEMPLOYEE ORDER BY EMPCODE)"),
                 "ZS,LS,-");
        // A condition that matches nothing empties the list, which makes the same button warn
        // instead of reporting success.
        frm->RefreshRecord(" WHERE EMPCODE='none'");
        click(frm.get(), "BitBtn1");
        expectLast(Kind::Warning, "当前没有职员记录。", "系统警告");
    }
};

// The moc include after this is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestEmployees)
#include "tst_employees.moc"
