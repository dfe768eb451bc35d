/*
 * Drives the settings window, the data clearing window and the SQL console as a user would,
 * through their controls. What happened is then checked in the settings file, the session, the
 * database and the messages the fixture's prompter recorded. init() builds a new fixture and data
 * module before a test runs, and cleanup() takes them down, so no test relies on another's data.
 * Answers to questions are queued in the prompter before the action that asks; with none queued, a
 * question counts as refused.
 */
#include "AppError.h"
#include "AppFixture.h"
#include "IniFile.h"
#include "InputMethods.h"
#include "SqlConsoleService.h"
#include "Tdm.h"
#include "TestDataBuilder.h"
#include "TfrmInitSys.h"
#include "TfrmSQL.h"
#include "TfrmSysSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTabWidget>
#include <QTreeWidget>
#include <memory>

using Kind = Prompter::MessageKind;

// Qt Test runs the private slots below as tests, apart from init() and cleanup(), which go around
// them, and the slots ending in _data, which supply rows. The helpers above them are not slots and
// so are not run as tests.
class TestAdmin : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppFixture> fx;
    // Built from the fixture's session and settings, so it is made after fx and released before
    // it. Declaring it second keeps that order in the destructor as well.
    std::unique_ptr<Tdm> dm;

    // The argument is put into the statement as it is, so a caller can add a condition: "ZLTYPE
    // WHERE TYPENAME = '红'" counts only the matching rows.
    int count(const QString &table)
    {
        QSqlQuery q = dm->exec(QStringLiteral("SELECT COUNT(*) FROM ") + table);
        q.next();
        return q.value(0).toInt();
    }
    // The file is opened anew for each call, so a test compares what has reached the disk and not
    // what the session holds.
    QString ini(const QString &section, const QString &key)
    {
        return IniFile(fx->appPath + QStringLiteral("SysSet.ini")).readString(section, key, "-");
    }
    // Finds a control by type and object name. A missing one ends the whole run with its name in
    // the log, where a null pointer would crash without saying which control was meant.
    template <typename T> T *child(QWidget &w, const char *name)
    {
        T *found = w.findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    // Fills the ticked tables with a row each where they are empty.
    void addDocuments()
    {
        // The order matters: the note refers to product P1 and customer K1, and the receipt to the
        // number the note's add() returned. Afterwards BUSBILL, ZLSPINFO and ZLCUSTOM hold one row
        // each, which the clearing tests count on.
        TestDataBuilder data(*dm);
        data.product("P1").name("螺丝").add();
        data.customer("K1").name("甲").add();
        const QString note = data.note().customer("K1").line("P1", "1").add();
        data.receipt(note).amount("1").add();
    }

private Q_SLOTS:
    // Runs before each data row too, so the three rows of decimals() start from three separate
    // fixtures.
    void init()
    {
        fx = std::make_unique<AppFixture>();
        dm = std::make_unique<Tdm>(fx->session, *fx->settings);
        // When the data module does not start, the failure shows the last message it gave, and the
        // test itself is skipped.
        QVERIFY2(dm->DataModuleCreate(), qPrintable(fx->prompter.lastText()));
        // Messages from starting up are dropped, so a test finds only those of its own actions.
        fx->prompter.clear();
    }
    void cleanup()
    {
        dm.reset();
        fx.reset();
    }

    void decimals_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("amounts 3") << "cbbMoney" << 3 << "MoneySet"
                                   << "0.000";
        // With no decimals the pattern keeps its point, "0." and not "0".
        QTest::newRow("quantities 0") << "cbbCnt" << 0 << "CountSet"
                                      << "0.";
        QTest::newRow("prices 4") << "cbbPrice" << 4 << "PriceSet"
                                  << "0.0000";
    }
    // The pattern lands in the file and in the session, and the page shows it again.
    void decimals()
    {
        QFETCH(QString, box);
        QFETCH(int, decimals);
        QFETCH(QString, key);
        QFETCH(QString, pattern);
        {
            // The inner block destroys this window before the second one is built, so what the
            // second shows comes from what was stored.
            TfrmSysSet w(*dm, fx->prompter);
            w.pages()->setCurrentIndex(1);
            // The position in the list equals the number of decimals, so index 3 stands for
            // "0.000".
            w.findChild<QComboBox *>(box)->setCurrentIndex(decimals);
            w.save();
            QCOMPARE(w.result(), int(QDialog::Accepted));
        }
        QCOMPARE(fx->prompter.lastText(), QStringLiteral("小数点设置成功！"));
        QCOMPARE(ini("FloatSet", key), pattern);
        // Picks the session field that belongs to the row's key; the last branch serves PriceSet.
        const QString session = key == "MoneySet"   ? fx->session.MoneySet
                                : key == "CountSet" ? fx->session.CountSet
                                                    : fx->session.PriceSet;
        QCOMPARE(session, pattern);
        TfrmSysSet again(*dm, fx->prompter);
        again.pages()->setCurrentIndex(1);
        QCOMPARE(again.findChild<QComboBox *>(box)->currentIndex(), decimals);
    }

    void company()
    {
        // The test needs a database without a company, so that the first save has to insert a row.
        dm->exec("DELETE FROM ZLCOMPANY");
        TfrmSysSet w(*dm, fx->prompter);
        QCOMPARE(child<QLineEdit>(w, "edtName")->text(), QString());
        // Blanks alone count as an empty name.
        child<QLineEdit>(w, "edtName")->setText("   ");
        w.save();
        QCOMPARE(fx->prompter.messages.last().kind, Kind::Warning);
        QCOMPARE(fx->prompter.lastText(),
                 QStringLiteral("公司名称不能为空，这里将作为所有报表的标题信息打印。"));
        // A QDialog that has not been accepted reports Rejected, so this shows that the refused
        // save did not close the window with success.
        QCOMPARE(w.result(), int(QDialog::Rejected));
        QCOMPARE(count("ZLCOMPANY"), 0);

        // An empty table gets its first row; a second save changes that row only.
        for (const char *name : {" 栖川贸易 ", "栖川商贸"}) {
            // The first round meets an empty table and the second finds the row the first one
            // made.
            child<QLineEdit>(w, "edtName")->setText(QString::fromUtf8(name));
            child<QLineEdit>(w, "edtPhone")->setText(" 021-1234 ");
            w.save();
            QCOMPARE(fx->prompter.lastText(), QStringLiteral("公司信息保存成功！"));
        }
        // Two saves and still one row: the second one updated instead of inserting.
        QCOMPARE(count("ZLCOMPANY"), 1);
        QSqlQuery q = dm->exec("SELECT COMPANYNAME, COMPANYPHONE FROM ZLCOMPANY");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("栖川商贸"));
        // The number was typed as " 021-1234 ", so the blanks around it are removed on saving.
        QCOMPARE(q.value(1).toString(), QStringLiteral("021-1234"));
        // The session has the new name at once, without a restart or another login.
        QCOMPARE(fx->session.CompanyName, QStringLiteral("栖川商贸"));
        QCOMPARE(fx->session.CompanyPhone, QStringLiteral("021-1234"));
    }

    // What is typed on several pages is all stored by one save, wherever it is pressed, and the
    // message names each page stored; closing with changes asks first.
    void everyChangedPageIsSaved()
    {
        {
            TfrmSysSet w(*dm, fx->prompter);
            child<QLineEdit>(w, "edtName")->setText("栖川商贸");
            child<QLineEdit>(w, "edtPhone")->setText("021-5555");
            w.pages()->setCurrentIndex(1);
            child<QComboBox>(w, "cbbMoney")->setCurrentIndex(3);
            w.pages()->setCurrentIndex(2);
            child<QCheckBox>(w, "btnSaveAndSh")->setChecked(true);
            // Leaving the page and coming back must not load the stored value over the tick.
            w.pages()->setCurrentIndex(0);
            w.pages()->setCurrentIndex(2);
            QVERIFY(child<QCheckBox>(w, "btnSaveAndSh")->isChecked()); // kept while moving
            // Page numbers in page order, which is also the order of the names in the question
            // below and of the lines in the message after saving.
            QCOMPARE(w.changedPages(), (QList<int>{0, 1, 2}));

            w.reject(); // "否": the window stays with what was typed
            QCOMPARE(fx->prompter.lastText(),
                     QStringLiteral("“公司信息”、“小数点设置”、“系统参数”页上的修改尚未保存，"
                                    "确定要放弃这些修改并关闭吗？"));
            // Rejected is also the result of a window that did close, so the tick checked next is
            // what shows that the typed values are kept.
            QCOMPARE(w.result(), int(QDialog::Rejected));
            QVERIFY(child<QCheckBox>(w, "btnSaveAndSh")->isChecked());

            w.save();
            QCOMPARE(w.result(), int(QDialog::Accepted));
            // One save gives one message with a line for each stored page, not three messages.
            QCOMPARE(fx->prompter.lastText(),
                     QStringLiteral("公司信息保存成功！\n小数点设置成功！\n参数已更改成功！"));
        }
        // The checks go to both the file and the session, as a save has to reach the two of them.
        QCOMPARE(ini("SysSet", "SaveAndSh"), "1");
        QCOMPARE(ini("FloatSet", "MoneySet"), "0.000");
        QCOMPARE(fx->session.MoneySet, QStringLiteral("0.000"));
        QCOMPARE(fx->session.CompanyPhone, QStringLiteral("021-5555"));

        // An empty company name typed on the first page stops a save pressed on another page,
        // before anything is stored.
        TfrmSysSet w(*dm, fx->prompter);
        child<QLineEdit>(w, "edtName")->setText(" ");
        w.pages()->setCurrentIndex(2);
        // This opposes the "1" stored above, so a save that got through would show in the file.
        child<QCheckBox>(w, "btnSaveAndSh")->setChecked(false);
        w.save();
        QCOMPARE(fx->prompter.lastText(),
                 QStringLiteral("公司名称不能为空，这里将作为所有报表的标题信息打印。"));
        // The window turns to the page with the missing name, so the user sees what the message is
        // about.
        QCOMPARE(w.pages()->currentIndex(), 0);
        QCOMPARE(ini("SysSet", "SaveAndSh"), "1");

        // A settings file that cannot be written is reported, never "参数已更改成功！".
        child<QLineEdit>(w, "edtName")->setText("栖川商贸");
        QFile::setPermissions(fx->settings->filePath(), QFile::ReadOwner);
        // Write permission alone is no sure obstacle, as a superuser passes over it; moving the
        // file away makes room for a folder of the same name.
        QFile(fx->settings->filePath()).rename(fx->settings->filePath() + ".moved");
        QDir().mkdir(fx->settings->filePath()); // a folder where the file was: no write succeeds
        w.save();
        QCOMPARE(fx->prompter.messages.last().kind, Kind::Error);
        QVERIFY2(fx->prompter.lastText().contains(QStringLiteral("保存失败，错误信息：")),
                 qPrintable(fx->prompter.lastText()));
        QVERIFY(!fx->prompter.lastText().contains(QStringLiteral("参数已更改成功！")));
        QCOMPARE(w.result(), int(QDialog::Rejected));
        // Undone in reverse: the folder has to go first, because QFile::rename() does not replace
        // something that exists. The owner then gets write permission back.
        QDir().rmdir(fx->settings->filePath());
        QFile(fx->settings->filePath() + ".moved").rename(fx->settings->filePath());
        QFile::setPermissions(fx->settings->filePath(), QFile::ReadOwner | QFile::WriteOwner);
    }

    // The parameters are written as 0/1 and read back into the session.
    void parameters()
    {
        TfrmSysSet w(*dm, fx->prompter);
        w.pages()->setCurrentIndex(2);

        // Ticks are both set and cleared, so the file has to show a 1 as well as a 0.
        child<QCheckBox>(w, "btnSavedPopPrint")->setChecked(true);
        // The control's name differs from its key: this one is stored as AutoSpCode, and
        // btnSameName as SameSpName.
        child<QCheckBox>(w, "btnSpAutoCode")->setChecked(false);
        child<QCheckBox>(w, "btnSameName")->setChecked(true);
        // The size is picked by its label but stored as a number, 8 for this one.
        child<QComboBox>(w, "cbbFontSize")->setCurrentText("大号");
        child<QRadioButton>(w, "btnSXPrice3")->setChecked(true);
        // The folder dialog behind the button takes its answer from this list, so it is filled
        // before the click. The trailing blank is there to be removed: the stored path ends in
        // "备份".
        fx->prompter.fileNames << fx->appPath + "备份 ";
        child<QPushButton>(w, "btnAutoDir")->click();
        w.save();
        QCOMPARE(fx->prompter.lastText(), QStringLiteral("参数已更改成功！"));
        QCOMPARE(ini("SysSet", "SavedPopPrint"), "1");
        QCOMPARE(ini("SysSet", "AutoSpCode"), "0");
        QCOMPARE(ini("SysSet", "SameSpName"), "1");
        QCOMPARE(ini("SysSet", "FontSize"), "8");
        QCOMPARE(ini("SysSet", "SXPrice"), "3");
        QCOMPARE(ini("SysSet", "AutoDir"), fx->appPath + "备份");
        // The switches arrive in the session as numbers, equal to the 0 and 1 in the file.
        QCOMPARE(fx->session.SavedPopPrint, 1);
        QCOMPARE(fx->session.AutoSpCode, 0);
        QCOMPARE(fx->session.SameSpName, 1);
        QCOMPARE(fx->session.SXPrice, 3);
        QCOMPARE(fx->session.AutoDir, fx->appPath + "备份");
    }

    // The input-method box offers the installed frameworks; another machine's stored choice
    // stays shown and saved as it was.
    void inputMethodChoice()
    {
        // Written before the window is built, because the box has to pick it up as the stored
        // choice.
        fx->settings->writeString(Settings::Key::IME, "sogou");
        TfrmSysSet w(*dm, fx->prompter);
        w.pages()->setCurrentIndex(2);
        auto *ime = child<QComboBox>(w, "cbbIme");
        QStringList items;
        for (int i = 0; i < ime->count(); ++i)
            items << ime->itemText(i);
        // The stored name comes after the installed ones, so adding it does not shift their
        // positions.
        QCOMPARE(items, InputMethods::installed() + QStringList{"sogou"});
        QCOMPARE(ime->currentText(), QStringLiteral("sogou"));
        // Nothing was changed in the box, so this save must not replace the stored name with an
        // installed one.
        w.save();
        QCOMPARE(ini("SysSet", "IME"), "sogou");
        // Runs only on a machine with at least one input method, as index 0 is otherwise the
        // stored name itself.
        if (!InputMethods::installed().isEmpty()) {
            TfrmSysSet again(*dm, fx->prompter);
            again.pages()->setCurrentIndex(2);
            auto *box = child<QComboBox>(again, "cbbIme");
            box->setCurrentIndex(0);
            again.save();
            QCOMPARE(ini("SysSet", "IME"), InputMethods::installed().first());
            QCOMPARE(fx->session.IME, InputMethods::installed().first());
        }
    }

    void initPresets_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QStringList>("ticked");
        // Given in the order of the window's tree, since the test compares the ticked names as an
        // ordered list.
        const QStringList all{"ZLTYPE",    "ZlEmployeeClass", "ZlEmployee", "ZlCustomClass",
                              "ZlCustom",  "ZlSpClass",       "ZlSpInfo",   "BUSBILL",
                              "BUSBILL_2", "SKFKBILL"};
        QTest::newRow("business") << "RadioButton3"
                                  << QStringList{"BUSBILL", "BUSBILL_2", "SKFKBILL"};
        QTest::newRow("everything") << "RadioButton4" << all;
        QTest::newRow("all") << "RadioButton1" << all;
        QTest::newRow("none") << "RadioButton2" << QStringList();
    }
    void initPresets()
    {
        QFETCH(QString, preset);
        QFETCH(QStringList, ticked);
        TfrmInitSys w(*dm, fx->prompter);
        // Everything is ticked first, so a preset also has to remove ticks. Without this the row
        // "none" could pass although its button did nothing.
        w.findChild<QRadioButton *>("RadioButton1")->click();
        w.findChild<QRadioButton *>(preset)->click();
        QStringList actual;
        // Walks the tree from the top and collects the names in column 0 of the ticked items.
        for (int i = 0; i < w.tables()->topLevelItemCount(); ++i) {
            if (w.tables()->topLevelItem(i)->checkState(0) == Qt::Checked)
                actual << w.tables()->topLevelItem(i)->text(0);
        }
        QCOMPARE(actual, ticked);
    }

    // The backup comes first, named after the time; then exactly the ticked tables are emptied,
    // and a second run on empty tables marks them cleared again.
    void clearBusinessData()
    {
        // Gives the three business tables something to lose, and the product and customer tables
        // something to keep.
        addDocuments();
        const QString backupDir = fx->appPath + "自动备份";
        fx->session.AutoDir = backupDir;
        TfrmInitSys w(*dm, fx->prompter);
        // A fixed clock makes the backup's name predictable: 21, 5 and 9 appear as "21_05_09",
        // with leading zeros and without colons.
        w.setClock([] { return QDateTime(QDate(2026, 12, 14), QTime(21, 5, 9)); });

        // The first run is refused. The note must still be there and not even the backup folder
        // may have been made.
        fx->prompter.answers << false;
        w.findChild<QRadioButton *>("RadioButton3")->click();
        w.start();
        QCOMPARE(count("BUSBILL"), 1);
        QVERIFY(!QDir(backupDir).exists());

        fx->prompter.answers << true;
        w.start();
        // Exactly two texts, the same question from both runs: success opens no further message
        // and is told in the window's status text instead.
        QCOMPARE(fx->prompter.texts(),
                 QStringList(2, "是否真的要执行此操作，数据将不能再恢复，继续吗？"));
        const QString backup = backupDir + "/2026-12-14 21_05_09.fbz";
        QVERIFY2(QFile::exists(backup), qPrintable(w.statusText()));
        QVERIFY(w.statusText().endsWith(QDir::toNativeSeparators(backup)));
        for (const char *table : {"BUSBILL", "BUSBILL_2", "SKFKBILL"})
            QCOMPARE(count(table), 0);
        // Master data was not ticked, so the product and the customer survive the clearing.
        QCOMPARE(count("ZLSPINFO"), 1);
        QCOMPARE(count("ZLCUSTOM"), 1);
        for (int i = 0; i < w.tables()->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = w.tables()->topLevelItem(i);
            // Column 2 holds the outcome: "已清除" for a ticked table and nothing for one left alone.
            QCOMPARE(item->text(2),
                     item->checkState(0) == Qt::Checked ? QStringLiteral("已清除") : QString());
        }

        // A later time gives the second backup a name of its own beside the first.
        w.setClock([] { return QDateTime(QDate(2026, 12, 14), QTime(21, 6, 0)); });
        fx->prompter.answers << true;
        w.start();
        // Item 7, counted from zero, is BUSBILL in the order listed in initPresets_data(). It has
        // no rows left by now and is still reported as cleared.
        QCOMPARE(w.tables()->topLevelItem(7)->text(2), QStringLiteral("已清除"));
    }

    void clearRefusals()
    {
        addDocuments();
        TfrmInitSys w(*dm, fx->prompter);
        // No preset has been clicked yet, and even a user who agrees gets nothing cleared without
        // a ticked table.
        fx->prompter.answers << true;
        w.start();
        QCOMPARE(fx->prompter.lastText(), QStringLiteral("至少要选中一个项目。"));

        // A backup folder that cannot be made: nothing is deleted.
        QFile blocker(fx->appPath + "blocker");
        // A plain file takes the place of the parent folder, so "blocker/backup" cannot be
        // created, whatever rights the user running the test has.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        fx->session.AutoDir = fx->appPath + "blocker/backup";
        // Ticks everything, so a clearing that went on without its backup would empty both tables
        // counted at the end.
        w.findChild<QRadioButton *>("RadioButton4")->click();
        fx->prompter.answers << true;
        w.start();
        QCOMPARE(fx->prompter.messages.last().kind, Kind::Error);
        QVERIFY(fx->prompter.lastText().startsWith(
            QStringLiteral("备份当前账套失败，没有清除任何数据：")));
        QCOMPARE(count("BUSBILL"), 1);
        QCOMPARE(count("ZLSPINFO"), 1);
    }

    void sqlConsole()
    {
        TfrmSQL w(*dm, fx->prompter);
        // The command box is still empty here.
        w.execute();
        QCOMPARE(fx->prompter.lastText(), QStringLiteral("SQL命令不能为空。"));

        // An update over several lines with blank lines between them is one statement; it runs
        // only after the user was told what it does.
        w.commandBox()->setPlainText(
            "INSERT INTO ZLTYPE (TYPENAME, TYPE)\n\n   \nVALUES ('红', 1)\n");
        w.execute(); // "否"
        QCOMPARE(fx->prompter.messages.last().kind, Kind::Question);
        // The question names the kind of statement, so the user knows that data will be inserted
        // before agreeing.
        QVERIFY(fx->prompter.lastText().startsWith(QStringLiteral("该命令将插入数据（INSERT）：")));
        // The refused statement has not run; the same count gives 1 after the agreed one.
        QCOMPARE(count("ZLTYPE WHERE TYPENAME = '红'"), 0);
        fx->prompter.answers.enqueue(true);
        w.execute();
        QCOMPARE(fx->prompter.lastText(), QStringLiteral("更新成功。"));
        QCOMPARE(count("ZLTYPE WHERE TYPENAME = '红'"), 1);

        // A failing update keeps nothing of what it did.
        w.commandBox()->setPlainText("UPDATE ZLTYPE SET TYPE = 1; DELETE FROM ZLTYPE");
        w.execute();
        QCOMPARE(fx->prompter.messages.last().kind, Kind::Warning);
        QVERIFY(fx->prompter.lastText().startsWith(QStringLiteral("更新失败：")));
        // The failed command stays in the box, so the user can correct it instead of typing it
        // again.
        QCOMPARE(w.commandBox()->toPlainText(),
                 QStringLiteral("UPDATE ZLTYPE SET TYPE = 1; DELETE FROM ZLTYPE"));

        // RadioButton1 chooses running as a query and RadioButton2 running as an update; the
        // commands so far ran as updates.
        w.findChild<QRadioButton *>("RadioButton1")->setChecked(true);
        w.commandBox()->setPlainText("SELECT TYPENAME FROM ZLTYPE WHERE TYPE = 1\n\n\n");
        // The list is emptied so that its size of 0 below speaks for this query alone.
        fx->prompter.clear();
        w.execute();
        QCOMPARE(fx->prompter.messages.size(), 0);
        // One row also proves that the failed update left no trace: ZLTYPE has several rows, and
        // setting TYPE to 1 in all of them would have returned more.
        QCOMPARE(w.model()->rowCount(), 1);
        QCOMPARE(w.model()->data(w.model()->index(0, 0)).toString(), QStringLiteral("红"));

        w.commandBox()->setPlainText("SELECT * FROM ZLTYPE WHERE 1 = 0");
        w.execute();
        QCOMPARE(fx->prompter.messages.size(), 0);
        // An empty result is a valid answer: the earlier row is gone from the model and no message
        // appears.
        QCOMPARE(w.model()->rowCount(), 0);

        // The engine's text is what the console's user wants, after the program's message.
        w.commandBox()->setPlainText("SELECT * FROM NO_SUCH_TABLE");
        w.execute();
        QVERIFY2(fx->prompter.lastText().startsWith(QStringLiteral("查询失败：数据库操作失败。\n") +
                                                    AppError::detailLead()),
                 qPrintable(fx->prompter.lastText()));
        QVERIFY(fx->prompter.lastText().contains(QStringLiteral("NO_SUCH_TABLE")));
        w.findChild<QRadioButton *>("RadioButton2")->setChecked(true);
        w.commandBox()->setPlainText("UPDATE NO_SUCH_TABLE SET A = 1");
        // No answer is queued and the last message is still the failure: the engine rejects the
        // statement before the user would be asked about it.
        w.execute();
        QVERIFY2(fx->prompter.lastText().startsWith(QStringLiteral("更新失败：数据库操作失败。\n") +
                                                    AppError::detailLead()),
                 qPrintable(fx->prompter.lastText()));
        QVERIFY(fx->prompter.lastText().contains(QStringLiteral("NO_SUCH_TABLE")));
        w.findChild<QRadioButton *>("RadioButton1")->setChecked(true);

        // A statement that changes data is refused as a query, and nothing changes.
        const int types = count("ZLTYPE");
        // Guards the checks that follow: with an empty table, a deletion that got through would
        // leave the count as it was.
        QVERIFY(types > 1);
        // The list hides the change in different ways: behind comments and in lower case, inside a
        // block, in a block that returns rows, and in an update whose RETURNING makes it answer
        // like a query. That update leaves the count alone, so there the refusal itself is the
        // proof.
        for (const char *change :
             {"DELETE FROM ZLTYPE", "  /* 清理 */ -- 注释\n  delete from ZLTYPE where 1=1",
              "EXECUTE BLOCK AS BEGIN DELETE FROM ZLTYPE; END",
              "EXECUTE BLOCK RETURNS (N INTEGER) AS BEGIN DELETE FROM ZLTYPE; N = 1; SUSPEND; END",
              "UPDATE ZLTYPE SET TYPE = TYPE RETURNING TYPE"}) {
            w.commandBox()->setPlainText(QString::fromUtf8(change));
            w.execute();
            QVERIFY2(fx->prompter.lastText().startsWith(QStringLiteral("查询失败：")), change);
            QVERIFY(fx->prompter.lastText().contains(QStringLiteral("请选择“更新命令”执行")));
            // Rows from an earlier query must not stay visible under a refused command.
            QCOMPARE(w.model()->rowCount(), 0);
            QCOMPARE(count("ZLTYPE"), types);
        }
        w.commandBox()->setPlainText(
            "-- 类型\nWITH T AS (SELECT TYPENAME FROM ZLTYPE) SELECT * FROM T");
        w.execute();
        // A leading comment and a WITH clause do not stop a real query from being accepted, and it
        // returns a row for each type.
        QCOMPARE(w.model()->rowCount(), types);

        // Rows arrive as the grid asks for them, not all at once.
        w.commandBox()->setPlainText("SELECT a.RDB$RELATION_ID, b.RDB$RELATION_ID FROM "
                                     "RDB$RELATIONS a CROSS JOIN RDB$RELATIONS b");
        w.execute();
        // The join squares the number of relations, so 50 of them already make 2500 rows. Fewer
        // than 1000 loaded, with more to fetch, shows that the rest waits in the engine.
        QVERIFY(w.model()->rowCount() < 1000);
        QVERIFY(w.model()->canFetchMore());
    }

    // The engine names the kind of every statement, whatever surrounds it.
    void sqlStatementKinds()
    {
        using K = SqlConsoleService::StatementKind;
        SqlConsoleService service(*dm);
        // Asking for the kind must not run the statement: after DROP TABLE ZLTYPE the list goes on
        // with statements that need this table.
        const QList<std::pair<const char *, K>> cases = {
            {"SELECT * FROM ZLTYPE", K::Query},
            {"\n\n  /* a */ select 1 from rdb$database", K::Query},
            {"WITH T AS (SELECT 1 AS N FROM RDB$DATABASE) SELECT N FROM T", K::Query},
            {"INSERT INTO ZLTYPE (TYPENAME, TYPE) VALUES ('x', 1)", K::Insert},
            {"-- x\nUPDATE ZLTYPE SET TYPE = 2", K::Update},
            {"DELETE FROM ZLTYPE", K::Delete},
            {"DROP TABLE ZLTYPE", K::Structure},
            {"ALTER TABLE ZLTYPE ADD X INTEGER", K::Structure},
            {"EXECUTE BLOCK AS BEGIN DELETE FROM ZLTYPE; END", K::Execute},
            {"COMMIT", K::Transaction},
        };
        // The statement's text is the failure message, so a wrong kind can be traced to its entry
        // in the list.
        for (const auto &[text, kind] : cases)
            QVERIFY2(service.kindOf(QString::fromUtf8(text)) == kind, text);
        // A misspelled keyword has no kind and is reported as an error instead of falling into one
        // of the groups.
        QVERIFY_THROWS_EXCEPTION(AppError, service.kindOf(QStringLiteral("DELET FROM ZLTYPE")));

        // The update path refuses to end the console's own transaction.
        TfrmSQL w(*dm, fx->prompter);
        w.commandBox()->setPlainText("COMMIT");
        // No answer is queued here either: the refusal comes in place of the question.
        w.execute();
        QVERIFY(fx->prompter.lastText().startsWith(
            QStringLiteral("更新失败：不能在这里执行事务控制语句")));
    }
};

// The windows need a QApplication, which QTEST_MAIN creates when the widgets module is in use. The
// included moc file belongs to the class above, because a Q_OBJECT class defined in a source file
// has its generated code compiled in that file.
QTEST_MAIN(TestAdmin)
#include "tst_admin.moc"
