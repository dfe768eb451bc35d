/*
 * Drives the login, password recovery, password change, hint change and lock screen windows
 * against an open account set, and checks three things after each action: the messages the
 * prompter recorded, the values in ZLUSERINFO and the contents of the session. The windows share
 * one data module and one session, so what a login leaves in the session, or logInAs() in its
 * place, is what the later windows work from. Inputs, yes/no answers and dialog handlers are
 * queued in the prompter before the call that uses them up. A slot ending in _data supplies the
 * rows for the slot of the same name.
 */
#include "AppFixture.h"
#include "OperatorCredentialService.h"
#include "PasswordHash.h"
#include "Tdm.h"
#include "TfrmGetPassWord.h"
#include "TfrmLockSys.h"
#include "TfrmLogin.h"
#include "TfrmModPWD.h"
#include "TfrmModWenTi.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {
// Stored for both operators, so a test that needs a wrong question has to use another text, such
// as 我的生日是多少.
const QString Question = QStringLiteral("我的家乡在那里");
}

// Qt Test runs init() and cleanup() around each data row as well as around each plain test. A row
// may therefore change a password or delete an operator without regard to the rows after it.
class TestLogin : public QObject
{
    Q_OBJECT

private:
    // Declared before dm and so destroyed after it: Tdm works on the fixture's session and
    // settings and must not outlive them. cleanup() keeps the same order.
    std::unique_ptr<AppFixture> fx;
    std::unique_ptr<Tdm> dm;

    // Besides the template's administrator ("admin", empty password): 张三 in use with the password
    // "Pw1" and the hint answer "杭州", 李四 disabled with the password "pw2" and the answer
    // "苏州".
    // Written directly: 张三's code keeps the trailing blank of older account sets, which the
    // operator service would trim away.
    void addOperators()
    {
        // USESTATE is 1 for an operator in use and 0 for a disabled one. USERPASSWORD and USERDAAN
        // take hashes, while the question in USERWENTI is stored readable, since the windows show
        // it again.
        const QString sql = "INSERT INTO ZLUSERINFO (USERCODE, USERNAME, USERPASSWORD, USESTATE, "
                            "USERWENTI, USERDAAN) VALUES (?, ?, ?, ?, ?, ?)";
        dm->exec(sql, {"E00001 ", "张三", PasswordHash::hash("Pw1"), 1, Question,
                       PasswordHash::hash("杭州")});
        dm->exec(sql, {"E00002", "李四", PasswordHash::hash("pw2"), 0, Question,
                       PasswordHash::hash("苏州")});
    }
    // Reads one column of an operator's row from the database, so that a test sees what was saved
    // and not what a window still holds. The name must match exactly, so callers trim it first. A
    // missing row gives "<no row>" instead of an empty string, which could be taken for an empty
    // value.
    QString stored(const QString &column, const QString &name)
    {
        // A column name cannot be bound as a parameter, so it is joined into the statement and has
        // to be a literal from the tests; the operator's name is bound.
        QSqlQuery q = dm->exec("SELECT " + column + " FROM ZLUSERINFO WHERE USERNAME=?", {name});
        return q.next() ? q.value(0).toString() : QStringLiteral("<no row>");
    }
    // The operator logged in as after a successful login.
    void logInAs(const QString &name, const QString &hash)
    {
        // Only the name and the hash are set; CurrentUserCode stays as it was. The hash has to be
        // the one in the database, not the password itself, because that is what login() leaves
        // here.
        fx->session.CurrentUserName = name;
        fx->session.CurrentUserPassword = hash;
    }
    // Each call makes a separate window on the same session and prompter. A test with two windows
    // therefore finds the messages of both in one list unless it clears them.
    std::unique_ptr<TfrmLogin> loginWindow()
    {
        return std::make_unique<TfrmLogin>(*dm, fx->session, *fx->settings, fx->prompter);
    }
    // Adding an item to an emptied combo box makes it the current one, so the name counts as
    // chosen, with its blanks kept. An empty name leaves the list empty.
    static void chooseUser(TfrmLogin &w, const QString &name)
    {
        w.userField()->clear();
        if (!name.isEmpty())
            w.userField()->addItem(name);
    }

private Q_SLOTS:
    void init()
    {
        fx = std::make_unique<AppFixture>();
        dm = std::make_unique<Tdm>(fx->session, *fx->settings);
        // Has to succeed before addOperators(), whose inserts need the open account set; on
        // failure QVERIFY2 returns from init() before reaching them.
        QVERIFY2(dm->DataModuleCreate(), qPrintable(fx->prompter.lastText()));
        addOperators();
    }
    void cleanup()
    {
        dm.reset();
        fx.reset();
    }

    void login_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("code"); // empty: refused

        QTest::newRow("administrator, empty password") << "admin"
                                                       << ""
                                                       << "admin";
        QTest::newRow("administrator, wrong password") << "admin"
                                                       << "x"
                                                       << "";
        // Trimming must show in the results too: the session gets 张三 without blanks, and the code
        // E00001 without the trailing blank that addOperators() stored.
        QTest::newRow("name and password trimmed") << " 张三 "
                                                   << "  Pw1 "
                                                   << "E00001";
        QTest::newRow("letter case counts") << "张三"
                                            << "pw1"
                                            << "";
        // The right password without its last character: a matching beginning is not enough.
        QTest::newRow("wrong password") << "张三"
                                        << "Pw"
                                        << "";
        // A disabled operator cannot log in even with the right password.
        QTest::newRow("disabled operator") << "李四"
                                           << "pw2"
                                           << "";
        // The empty password is right for admin, but without a row there is nothing it could
        // match. The refusal reads the same as for a wrong password.
        QTest::newRow("unknown operator") << "王五"
                                          << ""
                                          << "";
    }
    void login()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, code);
        fx->settings->writeInteger(Settings::Key::IfLogin, 0);
        auto w = loginWindow();
        chooseUser(*w, name);
        w->passwordField()->setText(password);
        w->login();

        // Each refusal has the same outcome whatever its cause: one common message, the password
        // left selected as typed so that the next input replaces it, an empty session, and the
        // remembered name still at its first value, "admin".
        if (code.isEmpty()) {
            QVERIFY(!w->CanLogin());
            QCOMPARE(fx->prompter.texts(), QStringList{"操作员或密码不正确。"});
            QCOMPARE(w->passwordField()->selectedText(), password);
            QVERIFY(fx->session.CurrentUserName.isEmpty());
            QCOMPARE(fx->settings->readString(Settings::Key::LastLoginUser),
                     QStringLiteral("admin"));
            return;
        }
        QVERIFY(fx->prompter.messages.isEmpty());
        QVERIFY(w->CanLogin());
        QCOMPARE(w->result(), int(QDialog::Accepted));
        QCOMPARE(fx->session.CurrentUserName, name.trimmed());
        QCOMPARE(fx->session.CurrentUserCode, code);
        // The session keeps the stored hash for the lock screen, never the typed password.
        QCOMPARE(fx->session.CurrentUserPassword, stored("USERPASSWORD", name.trimmed()));
        // The exception for an empty password is meant for the administrator's row, where the
        // stored value may be empty as well. In the 张三 row the session must hold something other
        // than "Pw1".
        QVERIFY(fx->session.CurrentUserPassword != password.trimmed() || password.isEmpty());
        QVERIFY(w->passwordField()->text().isEmpty());
        // Remembered even though the settings do not ask for automatic login.
        QCOMPARE(fx->settings->readString(Settings::Key::LastLoginUser), name.trimmed());
        // A wait display that was opened but not ended would leave the depth above 0.
        QCOMPARE(fx->prompter.waitDepth, 0);
    }

    // A settings file that cannot be written (a read-only installation) costs only the name
    // preselected next time: the login goes through and says so, instead of ending the program
    // from inside the button's handler.
    void loginWithUnwritableSettings()
    {
        // Made while the settings file is still in order, so that only the writing during login()
        // meets the folder.
        auto w = loginWindow();
        const QString path = fx->settings->filePath();
        // The file has to go first, because mkpath() cannot create a folder under a name that a
        // file already has.
        QFile::remove(path);
        QVERIFY(QDir().mkpath(path)); // a folder where the file should be: no write can succeed
        chooseUser(*w, "张三");
        w->passwordField()->setText("Pw1");
        w->login();
        QVERIFY(w->CanLogin());
        QCOMPARE(fx->session.CurrentUserName, QStringLiteral("张三"));
        // Exactly one message: the notice about the settings file, with no refusal beside it.
        QCOMPARE(fx->prompter.messages.size(), 1);
        QVERIFY(fx->prompter.lastText().startsWith("登录的操作员未能记入设置文件："));
        // rmdir() removes only an empty folder, so this also shows that login() left nothing
        // inside it.
        QVERIFY(QDir().rmdir(path));
    }

    void emptyOperatorNameOpensTheList()
    {
        auto w = loginWindow();
        // A name of blanks only counts as no name, so it must get the message about the missing
        // name and not the one about a wrong password.
        chooseUser(*w, "  ");
        w->login();
        QCOMPARE(fx->prompter.texts(), QStringList{"操作员名称不能为空。"});
        QCOMPARE(fx->prompter.messages.first().kind, Prompter::MessageKind::Info);
        QVERIFY(!w->CanLogin());
        // Opening the list replaced the blank entry by the operators in use, admin and 张三; 李四 is
        // disabled and left out.
        QCOMPARE(w->userField()->count(), 2);
        w->userField()->hidePopup();
    }

    void operatorListShowsOnlyOperatorsInUseWhenOpened()
    {
        // Set before the window is made, because the window takes its preselected name from the
        // session and trims it.
        fx->session.LastLoginUser = QStringLiteral(" 张三 ");
        auto w = loginWindow();
        w->show();
        QCOMPARE(w->userField()->currentText(), QStringLiteral("张三"));
        QCOMPARE(w->userField()->count(), 1); // not read before the list opens
        QTest::keyClick(w->userField(), Qt::Key_W);
        QStringList names;
        for (int i = 0; i < w->userField()->count(); ++i)
            names << w->userField()->itemText(i);
        // Sorted because the check is about which names are offered, not about their order in the
        // list.
        names.sort();
        QCOMPARE(names, QStringList({"admin", "张三"}));
        // The key only opened the list: the chosen name is kept.
        QCOMPARE(w->userField()->currentText(), QStringLiteral("张三"));
        w->userField()->hidePopup();

        // A remembered name that no longer exists is shown and simply fails.
        dm->exec("DELETE FROM ZLUSERINFO WHERE USERNAME='张三'");
        // chooseUser() is not needed: LastLoginUser in the session still names 张三, so the new
        // window preselects the operator whose row has just been deleted.
        auto again = loginWindow();
        again->passwordField()->setText("Pw1");
        again->login();
        QVERIFY(!again->CanLogin());
        QCOMPARE(fx->prompter.lastText(), QStringLiteral("操作员或密码不正确。"));
    }

    void exitLeavesWithoutLogin()
    {
        auto w = loginWindow();
        w->show();
        QTest::keyClick(w->passwordField(), Qt::Key_Escape);
        QVERIFY(!w->isVisible());
        QVERIFY(!w->CanLogin());

        // Enter in the password field logs in, once per key press.
        auto again = loginWindow();
        again->show();
        chooseUser(*again, "admin");
        again->passwordField()->setText("x");
        QTest::keyClick(again->passwordField(), Qt::Key_Return);
        // If both the field and a default button had handled the one key press, the message would
        // be here twice.
        QCOMPARE(fx->prompter.texts(), QStringList{"操作员或密码不正确。"});
        // The administrator's password is empty, so clearing the field makes the next Return a
        // valid login.
        again->passwordField()->clear();
        QTest::keyClick(again->passwordField(), Qt::Key_Return);
        QVERIFY(again->CanLogin());
    }

    void recoveryLinkOpensTheRecoveryWindow()
    {
        auto w = loginWindow();
        QString shown;
        // The handler runs in place of the user: it receives the dialog that was about to be
        // shown, notes its class and returns the result the caller will see. It has to be queued
        // before openRecovery(), which uses it up.
        fx->prompter.dialogs.enqueue([&shown](QDialog &dialog) {
            shown = QString::fromLatin1(dialog.metaObject()->className());
            return int(QDialog::Rejected);
        });
        w->openRecovery();
        QCOMPARE(shown, QStringLiteral("TfrmGetPassWord"));
        QVERIFY(!w->CanLogin());
    }

    void plainTextPasswordIsReplacedByItsHashAtLogin()
    {
        // A row written by hand with the password itself.
        dm->exec("UPDATE ZLUSERINFO SET USERPASSWORD='Plain 1' WHERE USERNAME='张三'");
        auto w = loginWindow();
        chooseUser(*w, "张三");
        w->passwordField()->setText("Plain 1");
        w->login();
        QVERIFY(w->CanLogin());
        const QString now = stored("USERPASSWORD", "张三");
        QVERIFY(PasswordHash::isHash(now));
        QVERIFY(PasswordHash::verify(now, "Plain 1"));
        // The session must get the new hash, not the plain value that was read for the comparison,
        // or it would no longer agree with the row.
        QCOMPARE(fx->session.CurrentUserPassword, now);
    }

    // inputs holds what the user types at the password prompts, in the order they come, and
    // messages the complete list of texts expected afterwards. An entry too many or too few in
    // messages fails the row.
    void recovery_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("newPassword"); // empty: the password is unchanged

        const QString done = "恭喜您！密码已找回成功，新密码已生效，请记住新密码。";
        // A wrong answer, a wrong question and an unknown operator share this text, so the window
        // does not tell which part was wrong.
        const QString failed = "密码找回失败，请正确填入您的信息。";
        QTest::newRow("right answer, trimmed")
            << " 张三 " << Question << " 杭州 " << QStringList{" New9 ", "New9"}
            << QStringList{done} << "New9";
        // The state is not looked at: a disabled operator recovers too.
        QTest::newRow("disabled operator")
            << "李四" << Question << "苏州" << QStringList{"a1", "a1"} << QStringList{done} << "a1";
        // 苏州 is the answer of 李四, so it must not serve for 张三. Two matching inputs are queued so
        // that, if the answer were accepted, the password would really change and the comparison
        // of the stored values would show it.
        QTest::newRow("wrong answer")
            << "张三" << Question << "苏州" << QStringList{"x", "x"} << QStringList{failed} << "";
        QTest::newRow("wrong question")
            << "张三"
            << "我的生日是多少"
            << "杭州" << QStringList{"x", "x"} << QStringList{failed} << "";
        QTest::newRow("unknown operator")
            << "王五" << Question << "杭州" << QStringList{} << QStringList{failed} << "";
        QTest::newRow("second input differs")
            << "张三" << Question << "杭州" << QStringList{"n1", "n2"}
            << QStringList{"两次输入的新密码不一致，请重新输入。"} << "";
        // With nothing queued, the prompt returns as if cancelled, and the window treats that like
        // an empty new password.
        QTest::newRow("input cancelled") << "张三" << Question << "杭州" << QStringList{}
                                         << QStringList{"新密码不能为空，密码未修改。"} << "";
        // 21 characters, one over the limit of 20.
        QTest::newRow("new password too long")
            << "张三" << Question << "杭州" << QStringList{QString(21, 'a')}
            << QStringList{"新密码不能超过20个字符，密码未修改。"} << "";
        QTest::newRow("no name") << "" << Question << "杭州" << QStringList{}
                                 << QStringList{"请输入操作员。"} << "";
        // A question of one blank is treated as missing, so the check comes after trimming.
        QTest::newRow("no question")
            << "张三"
            << " "
            << "杭州" << QStringList{} << QStringList{"请输入密码提示问题。"} << "";
        QTest::newRow("no answer") << "张三" << Question << "" << QStringList{}
                                   << QStringList{"请输入密码提示答案。"} << "";
    }
    void recovery()
    {
        QFETCH(QString, name);
        QFETCH(QString, question);
        QFETCH(QString, answer);
        QFETCH(QStringList, inputs);
        QFETCH(QStringList, messages);
        QFETCH(QString, newPassword);
        // For 王五 and for the empty name this gives "<no row>" both before and after, so the
        // comparison below also shows that no row was created.
        const QString before = stored("USERPASSWORD", name.trimmed());
        for (const QString &text : inputs)
            fx->prompter.inputs.enqueue(text);
        TfrmGetPassWord w(*dm, fx->prompter);
        w.nameField()->setText(name);
        w.questionField()->setText(question);
        w.answerField()->setText(answer);
        w.submit();

        QCOMPARE(fx->prompter.texts(), messages);
        const QString after = stored("USERPASSWORD", name.trimmed());
        if (newPassword.isEmpty()) {
            QCOMPARE(after, before);
            // A QDialog's result is Rejected from the start, so this says that submit() did not
            // accept the dialog, not that it closed it.
            QCOMPARE(w.result(), int(QDialog::Rejected));
            return;
        }
        // Both prompts must have come, the repetition second. Comparing the whole list also rules
        // out a third one.
        QCOMPARE(fx->prompter.prompts,
                 QStringList({"找回密码|请输入新密码：", "找回密码|请再次输入新密码："}));
        QVERIFY(PasswordHash::isHash(after));
        QVERIFY(PasswordHash::verify(after, newPassword));
        QCOMPARE(w.result(), int(QDialog::Accepted));
    }

    void recoveryFillsInTheStoredQuestion()
    {
        TfrmGetPassWord w(*dm, fx->prompter);
        w.nameField()->setText(" 张三");
        // The lookup trims the name, so " 张三" finds the row of 张三.
        w.loadQuestion();
        QCOMPARE(w.questionField()->text(), Question);
        // An unknown name leaves what was there.
        w.nameField()->setText("王五");
        w.loadQuestion();
        QCOMPARE(w.questionField()->text(), Question);
        // The lookup only helps to fill in the form and stays silent about an unknown name;
        // submit() is what reports it.
        QVERIFY(fx->prompter.messages.isEmpty());
    }

    void changePassword_data()
    {
        QTest::addColumn<QString>("oldPassword");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("repeated");
        QTest::addColumn<QString>("message");

        // The two new passwords have their blanks on different sides and still count as equal,
        // because they are trimmed before the comparison; "Neu2" is what gets stored.
        QTest::newRow("saved, trimmed") << " Pw1 "
                                        << " Neu2"
                                        << "Neu2 "
                                        << "已成功修改当前用户密码，请您记住新密码。";
        QTest::newRow("wrong old password") << "pw1"
                                            << "a"
                                            << "a"
                                            << "旧密码不正确。";
        QTest::newRow("new passwords differ") << "Pw1"
                                              << "a"
                                              << "b"
                                              << "两次输入的新密码不一致，请重新输入。";
    }
    void changePassword()
    {
        QFETCH(QString, oldPassword);
        QFETCH(QString, newPassword);
        QFETCH(QString, repeated);
        QFETCH(QString, message);
        const QString before = stored("USERPASSWORD", "张三");
        logInAs("张三", before);
        TfrmModPWD w(*dm, fx->session, fx->prompter);
        w.oldPasswordField()->setText(oldPassword);
        w.newPasswordField()->setText(newPassword);
        w.repeatPasswordField()->setText(repeated);
        w.save();

        QCOMPARE(fx->prompter.texts(), QStringList{message});
        const QString after = stored("USERPASSWORD", "张三");
        // The start of the expected message tells the success row from the refusals. A new success
        // row with another wording would be checked as a refusal here.
        if (!message.startsWith("已成功")) {
            QCOMPARE(after, before);
            QCOMPARE(fx->session.CurrentUserPassword, before);
            return;
        }
        QVERIFY(PasswordHash::verify(after, newPassword.trimmed()));
        // The session follows, so that the lock screen wants the new password.
        QCOMPARE(fx->session.CurrentUserPassword, after);
        QCOMPARE(w.result(), int(QDialog::Accepted));
    }

    // Renamed on another desk after this login: the change writes no row and must not say
    // "已成功".
    void changePasswordAfterRename()
    {
        const QString before = stored("USERPASSWORD", "张三");
        logInAs("张三", before);
        // The session still says 张三 while the row is now 张三丰. The old password typed below is
        // right and the new ones agree, so only the vanished name can stop the change.
        dm->exec("UPDATE ZLUSERINFO SET USERNAME='张三丰' WHERE USERNAME='张三'");
        TfrmModPWD w(*dm, fx->session, fx->prompter);
        w.oldPasswordField()->setText("Pw1");
        w.newPasswordField()->setText("Neu2");
        w.repeatPasswordField()->setText("Neu2");
        w.save();
        QCOMPARE(fx->prompter.texts(), QStringList{QStringLiteral("修改失败，错误信息：") +
                                                   OperatorCredentialService::OperatorGone});
        // Read under the new name, since the old one would only give "<no row>".
        QCOMPARE(stored("USERPASSWORD", "张三丰"), before);
        QCOMPARE(fx->session.CurrentUserPassword, before);
    }

    void changePasswordNeedsAnOperator()
    {
        // No logInAs() here: the session of a new fixture names no operator, and that is reported
        // ahead of the empty password fields.
        TfrmModPWD w(*dm, fx->session, fx->prompter);
        w.save();
        QCOMPARE(fx->prompter.texts(), QStringList{"当前操作员不能为空。"});
    }

    void changeHint_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("oldQuestion");
        QTest::addColumn<QString>("oldAnswer");
        QTest::addColumn<bool>("changed");

        QTest::newRow("all right, trimmed") << " Pw1 " << Question << " 杭州 " << true;
        // Each refused row has just one wrong part, so the password, the question and the answer
        // are each shown to be enough for a refusal.
        QTest::newRow("wrong password") << "pw1" << Question << "杭州" << false;
        QTest::newRow("wrong old question") << "Pw1"
                                            << "我的生日是多少"
                                            << "杭州" << false;
        QTest::newRow("wrong old answer") << "Pw1" << Question << "苏州" << false;
    }
    void changeHint()
    {
        QFETCH(QString, password);
        QFETCH(QString, oldQuestion);
        QFETCH(QString, oldAnswer);
        QFETCH(bool, changed);
        logInAs("张三", stored("USERPASSWORD", "张三"));
        TfrmModWenTi w(*dm, fx->session, fx->prompter);
        w.show(); // loads the stored question
        QCOMPARE(w.oldQuestionField()->currentText(), Question);
        QCOMPARE(w.oldQuestionField()->count(), 10);
        w.passwordField()->setText(password);
        w.oldQuestionField()->setEditText(oldQuestion);
        w.oldAnswerField()->setText(oldAnswer);
        // setEditText() enters a text whether or not the list offers it, so operators can make up
        // their own question. The blanks around this question and the answer must be gone in what
        // is stored.
        w.newQuestionField()->setEditText(" 我的小狗叫什么 ");
        w.newAnswerField()->setText(" 旺财 ");
        w.save();

        // The answer is stored as a hash and cannot be compared as text, so the service is asked
        // whether a question and answer match the row.
        OperatorCredentialService credentials(*dm);
        if (!changed) {
            // One message covers the three causes. The window stays open for another try, and the
            // old question and answer must still match.
            QCOMPARE(fx->prompter.texts(), QStringList{"密码或密码提示问题错误，请重新输入。"});
            QCOMPARE(stored("USERWENTI", "张三"), Question);
            QVERIFY(credentials.hintMatches("张三", Question, "杭州"));
            QVERIFY(w.isVisible());
            return;
        }
        QCOMPARE(fx->prompter.texts(), QStringList{"新的密码提示问题修改成功，请您记住新的内容。"});
        QCOMPARE(fx->prompter.messages.last().kind, Prompter::MessageKind::Notice);
        QCOMPARE(stored("USERWENTI", "张三"), QStringLiteral("我的小狗叫什么"));
        QVERIFY(PasswordHash::isHash(stored("USERDAAN", "张三")));
        QVERIFY(credentials.hintMatches("张三", "我的小狗叫什么", "旺财"));
        // The old pair has to stop working, not just the new one start.
        QVERIFY(!credentials.hintMatches("张三", Question, "杭州"));
        QVERIFY(!w.isVisible());
    }

    void changeHintNeedsAnOperator()
    {
        TfrmModWenTi w(*dm, fx->session, fx->prompter);
        w.save();
        QCOMPARE(fx->prompter.texts(),
                 QStringList{"当前的操作员为空，不能操作，请关闭该窗口或退出软件重新登陆再重试。"});
    }

    void lockScreen_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("unlocks");

        QTest::newRow("exact") << "Pw1" << true;
        // Unlike the login, the lock screen neither trims nor ignores letter case.
        QTest::newRow("blanks around") << " Pw1" << false;
        QTest::newRow("other letter case") << "pw1" << false;
        QTest::newRow("empty") << "" << false;
    }
    void lockScreen()
    {
        QFETCH(QString, typed);
        QFETCH(bool, unlocks);
        logInAs("张三", stored("USERPASSWORD", "张三"));
        TfrmLockSys w(*dm, fx->session, fx->prompter);
        w.show();
        w.passwordField()->setText(typed);
        w.unlock();
        // The window leaves the screen only on a match, so being hidden must agree with the row in
        // both directions.
        QCOMPARE(!w.isVisible(), unlocks);
        if (unlocks) {
            QVERIFY(fx->prompter.messages.isEmpty());
            QCOMPARE(w.result(), int(QDialog::Accepted));
        } else {
            QCOMPARE(fx->prompter.texts(),
                     QStringList{"当前用户密码错误，不能解锁，请输入正确的密码！"});
            // The text stays selected exactly as typed, blanks included, so that the next attempt
            // overwrites it.
            QCOMPARE(w.passwordField()->selectedText(), typed);
        }
    }

    void lockScreenCannotBeClosedOtherwise()
    {
        logInAs("admin", QString());
        TfrmLockSys w(*dm, fx->session, fx->prompter);
        bool ended = false;
        // The end of the program is replaced by a flag, so that the test can go on after
        // exitSystem() and check what it did.
        w.setProgramEnd([&] { ended = true; });
        w.show();
        QVERIFY(!(w.windowFlags() & Qt::WindowCloseButtonHint));
        // close() and Escape are each turned down with a message of their own, hence the two equal
        // texts below.
        w.close();
        QTest::keyClick(w.passwordField(), Qt::Key_Escape);
        QVERIFY(w.isVisible());
        QCOMPARE(fx->prompter.texts(),
                 QStringList({"请输入正确的密码解锁。", "请输入正确的密码解锁。"}));

        // Drops the two refusals recorded above, so that the texts checked below come from
        // exitSystem() alone.
        fx->prompter.clear();
        fx->prompter.answers.enqueue(false);
        w.exitSystem();
        QVERIFY(w.isVisible());
        QVERIFY(!ended);
        QCOMPARE(fx->prompter.messages.last().caption, QStringLiteral("系统询问"));

        fx->prompter.answers.enqueue(true);
        w.exitSystem();
        // Both questions are in the list: the one answered with no, after which the lock screen
        // stayed, and the one answered with yes.
        QCOMPARE(fx->prompter.texts(), QStringList({"退出系统吗？", "退出系统吗？"}));
        QVERIFY(!w.isVisible());
        QVERIFY(w.exitRequested());
        QVERIFY(ended);
        // Leaving from the lock screen closes the database connection too. The argument false
        // matters: by default database() opens a closed connection, which would defeat the check.
        QVERIFY(!QSqlDatabase::database(Tdm::ConnectionName, false).isOpen());
    }
};

// The tests show real widgets, so they need the QApplication that this macro creates.
QTEST_MAIN(TestLogin)
#include "tst_login.moc"
