/*
 * Tests who may change, delete or grant permissions to an operator, how an operator is created,
 * edited and removed, and what ZLUSERINFO and ZLUSERMODULE hold afterwards. init() builds a new
 * fixture and data module around every test function and data row, and cleanup() drops them. The
 * window tests drive the real widgets by object name, while fx->prompter stands in for the user:
 * answers and dialog handlers are queued before the click that needs them, and messages are read
 * after it. What was saved is then mostly read back with SQL, so a test does not depend on what
 * the window claims.
 */
#include "AppFixture.h"
#include "DataGrid.h"
#include "OperatorService.h"
#include "PasswordHash.h"
#include "RecordSetModel.h"
#include "Tdm.h"
#include "TestDataBuilder.h"
#include "TfrmEditUser.h"
#include "TfrmSelectEmp.h"
#include "TfrmUserManager.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QSqlQuery>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using Kind = Prompter::MessageKind;
using Command = TfrmUserManager::Command;
// QTest::addColumn and QFETCH carry values in a QVariant, which needs the enum registered as a
// metatype. The macro has to stand at namespace scope, ahead of the first use in rules_data().
Q_DECLARE_METATYPE(TfrmUserManager::Command)

class TestOperators : public QObject
{
    Q_OBJECT

private:
    // Owns the session, the settings and the prompter that the tests read and set. It has to
    // outlive dm, which is built from its session and settings.
    std::unique_ptr<AppFixture> fx;
    // Declared after fx, so even without cleanup() it would be destroyed first, because members go
    // in reverse order of declaration.
    std::unique_ptr<Tdm> dm;

    // Reads the first column of the first row. With no row at all, value(0) is an invalid QVariant
    // and the result is 0, so this suits COUNT queries and not a check that a row exists.
    int count(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q = dm->exec(sql, values);
        q.next();
        return q.value(0).toInt();
    }
    QString stored(const QString &field, const QString &code)
    {
        QSqlQuery q = dm->exec(
            QStringLiteral("SELECT %1 FROM ZLUSERINFO WHERE USERCODE=?").arg(field), {code});
        return q.next() ? q.value(0).toString() : QStringLiteral("<none>");
    }
    // The yardstick for permissions: an operator is expected to have one ZLUSERMODULE row for
    // every row counted here.
    int catalogueRows() { return count("SELECT COUNT(*) FROM ZLFUNMODULE"); }
    // Stores an operator through the service, without a window. Later tests rely on the fixed
    // values: changeKeepsWhatIsLeftEmpty() expects the question and the answer "0101" to survive
    // an edit.
    void addOperator(const QString &code, const QString &name)
    {
        OperatorService::Operator op;
        op.code = code;
        op.name = name;
        op.password = "pw1";
        op.question = "我的生日是多少";
        op.answer = "0101";
        OperatorService(*dm).addOperator(op);
    }
    // A filled-in new operator in the entry window.
    void fillNew(TfrmEditUser &w, const QString &code, const QString &name)
    {
        // prepareAdd() puts the window into its mode for a new operator, so it runs before any
        // field is filled.
        w.prepareAdd();
        w.setEmployee(code, name);
        // Both password fields get the same text, so the pair passes the comparison in save().
        // entryChecks() overwrites the second one to make them differ.
        w.findChild<QLineEdit *>("edtPassWord")->setText("abc_1");
        w.findChild<QLineEdit *>("edtPassWord2")->setText("abc_1");
        w.findChild<QComboBox *>("cbbWenTi")->setEditText("我的生日是多少");
        w.findChild<QLineEdit *>("edtDaan")->setText("0101");
        // The blanks around the note are deliberate: newOperatorGetsTheCatalogueSwitchedOff()
        // expects the stored note without them.
        w.findChild<QLineEdit *>("edtNote")->setText(" 收银 ");
    }

private Q_SLOTS:
    // A failed QVERIFY2 here keeps the test function from running, so a database that did not open
    // is reported with the prompter's last text instead of as a string of later failures.
    void init()
    {
        fx = std::make_unique<AppFixture>();
        dm = std::make_unique<Tdm>(fx->session, *fx->settings);
        QVERIFY2(dm->DataModuleCreate(), qPrintable(fx->prompter.lastText()));
        // Tests act as the administrator unless they set another code themselves, as the last part
        // of saveAndDeleteInTheWindow() does.
        fx->session.CurrentUserCode = "admin";
        // Drops whatever start-up reported, because several tests compare the exact number of
        // messages or look at the first one.
        fx->prompter.clear();
    }
    void cleanup()
    {
        // The data module goes before the fixture whose session and settings it was given. The
        // other order would leave it with objects that no longer exist.
        dm.reset();
        fx.reset();
    }

    // Each row names a command, the code of the user logged in, the code selected in the table and
    // the refusal expected. Rows with "ok" are allowed.
    void rules_data()
    {
        QTest::addColumn<Command>("command");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("refusal");
        // A null QString, which compares equal to an empty one, so these rows expect refusal() to
        // give no text.
        const QString ok;
        QTest::newRow("modify: no row") << Command::Modify << "admin"
                                        << ""
                                        << "请选中表格中的操作员。";
        QTest::newRow("modify: admin other") << Command::Modify << "admin"
                                             << "E1" << ok;
        // "E1" changing "e1" counts as changing oneself: codes are compared without regard to
        // letter case.
        QTest::newRow("modify: self") << Command::Modify << "E1"
                                      << "e1" << ok;
        QTest::newRow("modify: other") << Command::Modify << "E1"
                                       << "E2"
                                       << "您不是系统管理员，不能修改其它操作员信息。";
        QTest::newRow("delete: no row") << Command::Delete << "admin"
                                        << ""
                                        << "请选择一个操作员。";
        QTest::newRow("delete: operator self")
            << Command::Delete << "E1"
            << "E1"
            << "不是系统管理员，不能删除操作员，请用系统管理员登陆再操作。";
        QTest::newRow("delete: admin other") << Command::Delete << "admin"
                                             << "E1" << ok;
        // Two rules in one row. "ADMIN" passes as the administrator, otherwise the refusal for
        // ordinary operators would appear, and the built-in account still cannot be deleted, not
        // even by itself.
        QTest::newRow("delete: admin itself") << Command::Delete << "ADMIN"
                                              << "admin"
                                              << "系统内置的管理员帐号不能删除。";
        QTest::newRow("save: admin selected") << Command::SavePermissions << "admin"
                                              << "Admin"
                                              << "当前选中的为系统管理员，不能更改权限。";
        // Unlike deleting, saving permissions is allowed to an ordinary operator for his own code.
        QTest::newRow("save: self") << Command::SavePermissions << "E1"
                                    << "E1" << ok;
        QTest::newRow("save: admin other") << Command::SavePermissions << "admin"
                                           << "E2" << ok;
        QTest::newRow("save: other")
            << Command::SavePermissions << "E1"
            << "E2"
            << "您不是系统管理员，不能修改其它操作员信息，请联系管理员来操作。";
        // Both refusals could apply, as E1 is no administrator and the selected account is the
        // built-in one. The expected text fixes the order: the rights of the current user are
        // tested first.
        QTest::newRow("select all: other")
            << Command::SelectAll << "E1"
            << "admin"
            << "您不是系统管理员，不能更改其它操作员信息，请联系管理员来操作。";
        QTest::newRow("select all: admin selected")
            << Command::SelectAll << "admin"
            << "admin"
            << "当前选中的为系统管理员，具有最高权限，不需再执行此操作。";
        QTest::newRow("select all: self") << Command::SelectAll << "E1"
                                          << "E1" << ok;
        // The wording differs slightly from that of "select all" for the same situation, and the
        // texts are compared in full, so the two cannot share one string.
        QTest::newRow("clear all: other")
            << Command::ClearAll << "E1"
            << "E2"
            << "您不是管理员，不能更改其它操作员信息，请联系管理员来操作。";
        QTest::newRow("clear all: admin selected") << Command::ClearAll << "admin"
                                                   << "admin"
                                                   << "系统管理员为内置账号，不能修改权限。";
        QTest::newRow("clear all: admin other") << Command::ClearAll << "admin"
                                                << "E2" << ok;
    }
    void rules()
    {
        QFETCH(Command, command);
        QFETCH(QString, current);
        QFETCH(QString, selected);
        QFETCH(QString, refusal);
        // refusal() is called on the class, without a window, so the rules are tested apart from
        // the buttons. saveAndDeleteInTheWindow() covers the way from a button to a refusal.
        QCOMPARE(TfrmUserManager::refusal(command, current, selected), refusal);
    }

    void newOperatorGetsTheCatalogueSwitchedOff()
    {
        // With an empty catalogue the comparisons with catalogueRows() below would hold as 0 = 0
        // and prove nothing.
        QVERIFY(catalogueRows() > 0);
        TfrmEditUser w(*dm, fx->prompter);
        fillNew(w, "E00001", "张三");
        QVERIFY2(w.save(), qPrintable(fx->prompter.lastText()));
        QCOMPARE(fx->prompter.lastText(),
                 QStringLiteral("添加操作员成功，请返回操作员管理界面分配权限。"));
        QCOMPARE(stored("USERNAME", "E00001"), QStringLiteral("张三"));
        QCOMPARE(stored("USERNOTE", "E00001"), QStringLiteral("收银"));
        QCOMPARE(stored("USESTATE", "E00001"), QStringLiteral("1"));
        // Neither the password nor the answer is stored as typed.
        QVERIFY(PasswordHash::isHash(stored("USERPASSWORD", "E00001")));
        QVERIFY(PasswordHash::verify(stored("USERPASSWORD", "E00001"), "abc_1"));
        QVERIFY(PasswordHash::verify(stored("USERDAAN", "E00001"), "0101"));
        // One permission row per catalogue row, granted or not. The next query looks at which of
        // them are switched on.
        QCOMPARE(count("SELECT COUNT(*) FROM ZLUSERMODULE WHERE USERCODE='E00001'"),
                 catalogueRows());
        // Only what an operator does for himself is granted from the start: without it a new
        // operator could not even change his own password or leave the program.
        QSqlQuery granted = dm->exec("SELECT LIST(TRIM(MODULEENNAME), ',') FROM (SELECT "
                                     "MODULEENNAME FROM ZLUSERMODULE WHERE USERCODE='E00001' "
                                     "AND CANPOP<>0 ORDER BY MAINKEY)");
        QVERIFY(granted.next());
        // The inner select sorts by MAINKEY before LIST joins the names and TRIM removes padding,
        // so the text checks the set of commands and their order together.
        QCOMPARE(granted.value(0).toString(),
                 QStringLiteral("mmModWenTi,mmModPas,mmLock,mmOut,mmHelp,mmAbout"));
        // Counts the copied rows that agree with the catalogue in all four columns. A row with one
        // wrong or null value drops out of the join and makes the count too small.
        QCOMPARE(count("SELECT COUNT(*) FROM ZLUSERMODULE m JOIN ZLFUNMODULE f ON "
                       "f.MAINKEY=m.MAINKEY AND f.UPKEY=m.UPKEY AND "
                       "f.MODULEENNAME=m.MODULEENNAME AND f.IFFORM=m.IFFORM "
                       "WHERE m.USERCODE='E00001'"),
                 catalogueRows());
    }

    void failedCreationLeavesNothing()
    {
        // A catalogue row that cannot be copied breaks the creation half-way.
        dm->exec("CREATE EXCEPTION E_COPY 'copy refused'");
        // The trigger refuses a single row, the one with MAINKEY 102, and lets the others through.
        // Its text, "copy refused", is looked for in the message below, which proves that the
        // failure came from here.
        dm->exec("CREATE TRIGGER T_COPY FOR ZLUSERMODULE BEFORE INSERT AS BEGIN "
                 "IF (NEW.MAINKEY = 102) THEN EXCEPTION E_COPY; END");
        TfrmEditUser w(*dm, fx->prompter);
        fillNew(w, "E00001", "张三");
        QVERIFY(!w.save());
        // Two messages in a fixed order: first the database error, shown as plain information,
        // then the advice to close the window and try again.
        QCOMPARE(fx->prompter.messages.size(), 2);
        QCOMPARE(fx->prompter.messages[0].kind, Kind::Info);
        QVERIFY(fx->prompter.messages[0].text.startsWith("错误信息:"));
        QVERIFY(fx->prompter.messages[0].text.contains("copy refused"));
        QCOMPARE(fx->prompter.messages[1].text, QStringLiteral("添加用户失败，请关闭该窗口重试。"));
        // Neither the operator's own row nor any permission row may remain. If they did, the code
        // would count as taken when the user tries again.
        QCOMPARE(count("SELECT COUNT(*) FROM ZLUSERINFO WHERE USERCODE='E00001'"), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM ZLUSERMODULE WHERE USERCODE='E00001'"), 0);
    }

    // Rows with an editCode open a stored operator, and for them entryChecks() uses just the state
    // and the warning; their code, name, question and password2 are never typed.
    void entryChecks_data()
    {
        QTest::addColumn<QString>("editCode"); // "" for a new operator
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("password2");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("warning");
        QTest::newRow("no employee") << ""
                                     << ""
                                     << ""
                                     << "q"
                                     << "abc_1"
                                     << "使用"
                                     << "操作员编码不能为空。";
        QTest::newRow("no question") << ""
                                     << "E9"
                                     << "王五"
                                     << ""
                                     << "abc_1"
                                     << "使用"
                                     << "请输入密码提示问题，用于找回密码。";
        QTest::newRow("passwords differ") << ""
                                          << "E9"
                                          << "王五"
                                          << "q"
                                          << "abc_2"
                                          << "使用"
                                          << "两次输入的用户密码不一致，请重新输入。";
        // The administrator is not added by the test: the account has to be there once
        // DataModuleCreate() has run, otherwise prepareEdit() fails.
        QTest::newRow("admin switched off") << "admin"
                                            << ""
                                            << "admin"
                                            << ""
                                            << ""
                                            << "停用"
                                            << "系统内置帐号，不能停用。";
        // E1 is stored by entryChecks() before the window opens, so the code is a duplicate
        // although the name is new.
        QTest::newRow("code taken") << ""
                                    << "E1"
                                    << "王五"
                                    << "q"
                                    << "abc_1"
                                    << "使用"
                                    << "该操作员的编号已经存在，请选择其它职员作为操作员。";
        QTest::newRow("admin in other letter case")
            << ""
            << "Admin"
            << "王五"
            << "q"
            << "abc_1"
            << "使用"
            << "该名称为内置管理员账号，不能添加，请重新选择。";
        // The name alone is enough for a refusal: E9 is a free code and everything else in the row
        // is valid.
        QTest::newRow("named 管理员") << ""
                                      << "E9"
                                      << "管理员"
                                      << "q"
                                      << "abc_1"
                                      << "使用"
                                      << "该名称为内置管理员账号，不能添加，请重新选择。";
        // Only the exact built-in code is protected from "停用".
        QTest::newRow("ADMIN may be switched off") << "ADMIN"
                                                   << ""
                                                   << "大写"
                                                   << ""
                                                   << ""
                                                   << "停用"
                                                   << "";
    }
    void entryChecks()
    {
        QFETCH(QString, editCode);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, question);
        QFETCH(QString, password2);
        QFETCH(QString, state);
        QFETCH(QString, warning);
        // E1 serves the row "code taken", ADMIN the row that edits an operator whose code differs
        // from the built-in one in letter case.
        addOperator("E1", "李四");
        addOperator("ADMIN", "大写");
        TfrmEditUser w(*dm, fx->prompter);
        if (editCode.isEmpty()) {
            fillNew(w, code, name);
            // fillNew() has just entered valid values; the row's own replace them, so one thing is
            // wrong at a time. For "passwords differ" the fields end up as "abc_1" and "abc_2".
            w.findChild<QComboBox *>("cbbWenTi")->setEditText(question);
            w.findChild<QLineEdit *>("edtPassWord2")->setText(password2);
        } else {
            QVERIFY(w.prepareEdit(editCode));
        }
        // Applied to new and stored operators alike, and after the prepare call, so that the row's
        // state is the one save() finds.
        w.findChild<QComboBox *>("cbbState")->setCurrentText(state);
        fx->prompter.clear();
        const bool saved = w.save();
        // save() has to succeed exactly when no warning is expected, so a warning that does not
        // stop the save fails here too.
        QCOMPARE(saved, warning.isEmpty());
        if (!warning.isEmpty()) {
            // One message means that the first failed check ends the save and the later ones stay
            // silent.
            QCOMPARE(fx->prompter.messages.size(), 1);
            QCOMPARE(fx->prompter.messages.first().kind, Kind::Warning);
            QCOMPARE(fx->prompter.lastText(), warning);
        }
    }

    // "选择操作员" takes the code and name of the employee chosen in the employee picker; a
    // picker closed without a choice changes nothing.
    void employeeComesFromThePicker()
    {
        TestDataBuilder(*dm).employee("E00003").name("王五").add();
        TfrmEditUser w(*dm, fx->prompter);
        w.prepareAdd();
        auto *name = w.findChild<QLineEdit *>("edtUserName");
        // Each queued handler plays the user for one dialog, in the order of the queue. This one
        // closes the picker without a choice.
        fx->prompter.dialogs.enqueue([](QDialog &) { return int(QDialog::Rejected); });
        w.chooseEmployee();
        QVERIFY(w.code().isEmpty());
        QVERIFY(name->text().isEmpty());
        QString picker;
        // The handler returns the dialog's result as an int. QVERIFY and QCOMPARE contain a plain
        // return and cannot be used inside, so the class name is kept and compared after the call.
        fx->prompter.dialogs.enqueue([&picker](QDialog &dialog) {
            picker = QString::fromLatin1(dialog.metaObject()->className());
            auto *employees = qobject_cast<TfrmSelectEmp *>(&dialog);
            if (!employees)
                return int(QDialog::Rejected);
            // The list is loaded first, as there is no row to make current before that. Row 0 is
            // expected to be E00003, the employee added above.
            employees->load();
            employees->grid()->setCurrentRow(0);
            employees->choose();
            return employees->result();
        });
        w.chooseEmployee();
        QCOMPARE(picker, QStringLiteral("TfrmSelectEmp"));
        QCOMPARE(w.code(), QStringLiteral("E00003"));
        QCOMPARE(name->text(), QStringLiteral("王五"));
        // One dialog per chooseEmployee() call, the rejected one included.
        QCOMPARE(fx->prompter.dialogsRun, 2);
    }

    // An employee's name may be as long as any name: such an employee becomes an operator, and
    // the notes and receipts that operator writes and audits keep the name whole.
    void employeeWithALongNameBecomesAnOperator()
    {
        // 150 times U+5F20 and one other character at the end make 151 characters. A column that
        // cuts the name anywhere loses at least that last one.
        const QString name = QString(150, QChar(0x5F20)) + QStringLiteral("三");
        TestDataBuilder data(*dm);
        data.employee("E00009").name(name).add();
        addOperator("E00009", name);
        QCOMPARE(stored("USERNAME", "E00009"), name);
        // The session has to change before the note is built, because the note and its receipt are
        // expected to carry this user as the one who wrote and audited them.
        fx->session.CurrentUserCode = "E00009";
        fx->session.CurrentUserName = name;
        const QString code = data.note().amount("10").received("4").audited().add();
        QCOMPARE(count("SELECT COUNT(*) FROM BUSBILL WHERE BILLCODE=? AND OPERMAN=? AND SHMAN=?",
                       {code, name, name}),
                 1);
        // The 4 received on a note of 10 give one SKFKBILL row, tied to the note by BUSBILLCODE
        // and carrying the same two names.
        QCOMPARE(count("SELECT COUNT(*) FROM SKFKBILL WHERE BUSBILLCODE=? AND OPERMAN=? AND "
                       "SHMAN=?",
                       {code, name, name}),
                 1);
    }

    void changeKeepsWhatIsLeftEmpty()
    {
        addOperator("E1", "李四");
        // The hash is later compared as text. Checking that "pw1" still verifies would not show
        // whether the password had been hashed and written again.
        const QString oldHash = stored("USERPASSWORD", "E1");
        TfrmEditUser w(*dm, fx->prompter);
        QVERIFY(w.prepareEdit("E1"));
        QCOMPARE(w.windowTitle(), QStringLiteral("修改操作员"));
        // The stored password is never shown.
        QVERIFY(w.findChild<QLineEdit *>("edtPassWord")->text().isEmpty());
        QVERIFY(w.findChild<QComboBox *>("cbbWenTi")->currentText().isEmpty());
        // Picking another employee changes the name only.
        w.setEmployee("E7", "李四新");
        // "停用" is stored as USESTATE 0; a new operator starts with 1.
        w.findChild<QComboBox *>("cbbState")->setCurrentText("停用");
        QVERIFY(w.save());
        QCOMPARE(fx->prompter.lastText(), QStringLiteral("修改用户成功，请您记住该用户的新信息。"));
        QCOMPARE(stored("USERNAME", "E1"), QStringLiteral("李四新"));
        QCOMPARE(stored("USESTATE", "E1"), QStringLiteral("0"));
        QCOMPARE(stored("USERPASSWORD", "E1"), oldHash);
        QCOMPARE(stored("USERWENTI", "E1"), QStringLiteral("我的生日是多少"));
        QVERIFY(PasswordHash::verify(stored("USERDAAN", "E1"), "0101"));

        // The second half, in a fresh window: a password that is typed, twice and alike, does
        // replace the old one.
        TfrmEditUser again(*dm, fx->prompter);
        QVERIFY(again.prepareEdit("E1"));
        again.findChild<QLineEdit *>("edtPassWord")->setText("new.pw");
        again.findChild<QLineEdit *>("edtPassWord2")->setText("new.pw");
        QVERIFY(again.save());
        QVERIFY(PasswordHash::verify(stored("USERPASSWORD", "E1"), "new.pw"));
    }

    void passwordCharacters()
    {
        TfrmEditUser w(*dm, fx->prompter);
        w.show();
        auto *edit = w.findChild<QLineEdit *>("edtPassWord");
        edit->setFocus();
        QTest::keyClicks(edit, "aZ9!._~");
        QCOMPARE(edit->text(), QStringLiteral("aZ9!._~"));
        QVERIFY(fx->prompter.messages.isEmpty());
        // The blank and the hyphen are refused one by one, hence two messages, and the text keeps
        // its seven characters.
        QTest::keyClicks(edit, " -");
        QCOMPARE(edit->text(), QStringLiteral("aZ9!._~"));
        QCOMPARE(fx->prompter.messages.size(), 2);
        QCOMPARE(fx->prompter.lastText(), QStringLiteral("非法的密码字符。"));
        // Backspace has to pass the character check as an editing key. It removes "~", the last
        // accepted character.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text(), QStringLiteral("aZ9!._"));
    }

    void saveAndDeleteInTheWindow()
    {
        addOperator("E1", "李四");
        TfrmUserManager w(*dm, fx->prompter);
        w.show();
        w.selectOperator("E1");
        QCOMPARE(w.selectedName(), QStringLiteral("李四"));
        QTreeWidget *tree = w.tree();
        // A new operator starts with the commands for himself ticked, nothing else.
        QStringList preset;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            if ((*it)->checkState(0) == Qt::Checked)
                preset << (*it)->text(0);
        }
        // Compares the number of ticks with the service's list, so the test follows when a command
        // is added to it. The names themselves are checked in
        // newOperatorGetsTheCatalogueSwitchedOff().
        QCOMPARE(preset.size(), OperatorService::selfServiceCommands().size());
        w.findChild<QToolButton *>("btnClearAll")->click();
        int nodes = 0;
        QList<int> ticked;
        // The iterator visits a parent before its children. Ticking nodes 0, 3, 6 and so on ticks
        // the first parent and leaves its first child, node 1, alone. If ticks spread downwards,
        // node 1 would fail the check for an unticked box.
        for (QTreeWidgetItemIterator it(tree); *it; ++it, ++nodes) {
            QCOMPARE((*it)->checkState(0), Qt::Unchecked);
            if (nodes % 3 == 0) {
                (*it)->setCheckState(0, Qt::Checked);
                // The item's UserRole data is the MAINKEY, which is what the stored rows are
                // compared by below.
                ticked << (*it)->data(0, Qt::UserRole).toInt();
            }
        }
        QCOMPARE(nodes, catalogueRows());
        // Ticking a parent leaves its children alone.
        QVERIFY(tree->topLevelItem(0)->childCount() > 0);
        QCOMPARE(tree->topLevelItem(0)->child(0)->checkState(0), Qt::Unchecked);

        // The answer has to be queued before the click, because the question is asked while the
        // click is being handled.
        fx->prompter.answers << true;
        w.findChild<QToolButton *>("btnSavePower")->click();
        // The question being the first message also shows that selecting the operator and clearing
        // the ticks reported nothing.
        QCOMPARE(fx->prompter.messages.first().text,
                 QStringLiteral("确定要更改操作员：李四 的权限吗？"));
        QVERIFY(fx->prompter.lastText().startsWith(
            "操作员权限已分配成功，该操作员在下次登陆系统后设置"));
        QSqlQuery q = dm->exec("SELECT MAINKEY FROM ZLUSERMODULE WHERE USERCODE='E1' AND CANPOP=1 "
                               "ORDER BY MAINKEY");
        QList<int> storedTicks;
        while (q.next())
            storedTicks << q.value(0).toInt();
        // The ticks were gathered in tree order and the query returns them by MAINKEY, so they are
        // sorted before the lists are compared.
        std::sort(ticked.begin(), ticked.end());
        QCOMPARE(storedTicks, ticked);

        // "全清" then reading the tree again shows what is stored, not what was cleared.
        w.findChild<QToolButton *>("btnClearAll")->click();
        w.loadTree("E1");
        QCOMPARE(tree->topLevelItem(0)->checkState(0), Qt::Checked);

        fx->prompter.clear();
        fx->prompter.answers << true;
        w.findChild<QToolButton *>("btnDel")->click();
        QCOMPARE(fx->prompter.messages.first().text,
                 QStringLiteral("确定要从系统中删除操作员：李四 吗？"));
        QCOMPARE(fx->prompter.lastText(), QStringLiteral("已成功删除该操作员。"));
        QCOMPARE(count("SELECT COUNT(*) FROM ZLUSERINFO WHERE USERCODE='E1'"), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM ZLUSERMODULE WHERE USERCODE='E1'"), 0);
        // The row must leave the window's table as well as the database.
        QCOMPARE(w.model()->findRow("USERCODE", "E1"), -1);

        // An operator cannot save the permissions of someone else.
        addOperator("E2", "王五");
        // No operator E3 is stored; the session code alone makes the user somebody other than E2
        // and the administrator.
        fx->session.CurrentUserCode = "E3";
        // E2 was added behind the window's back, so the table has to be read again before E2 can
        // be selected.
        w.findChild<QToolButton *>("btnRefresh")->click();
        w.selectOperator("E2");
        fx->prompter.clear();
        w.findChild<QToolButton *>("btnSavePower")->click();
        // A single message means the refusal comes before the question whether to save; no answer
        // is queued for one.
        QCOMPARE(fx->prompter.messages.size(), 1);
        QCOMPARE(fx->prompter.lastText(),
                 QStringLiteral("您不是系统管理员，不能修改其它操作员信息，请联系管理员来操作。"));
    }
};

// Supplies main() and runs the private slots of the class. Because a Q_OBJECT class is defined in
// a .cpp file, its generated moc code has to be included below.
QTEST_MAIN(TestOperators)
#include "tst_operators.moc"
