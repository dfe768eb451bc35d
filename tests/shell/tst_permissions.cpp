// Rights hold on every path: every command a module window offers (toolbar buttons, the 更多
// menu, the grid's popup menu, batch commands) answers to one catalogue entry, copies follow
// their originals, and an operator gets exactly what the catalogue grants him.
#include "AppError.h"
#include "AppFixture.h"
#include "OperatorService.h"
#include "PermissionCatalogue.h"
#include "Permissions.h"
#include "ProgramCommands.h"
#include "SchemaUpgrade.h"
#include "ScriptedPrompter.h"
#include "Tdm.h"
#include "TestDataBuilder.h"
#include "TfrmMain.h"
#include "TfrmSXCHBill.h"
#include "TfrmSXSKBill.h"
#include "TfrmSelectSp.h"
#include "TfrmUI.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {

// Commands that only change what the window shows (read again, search, page, lay out the grid,
// close): every operator who may open the window may use them.
const QStringList ViewOnly{
    "btnRefresh", "btnSearch",   "btnClose",   "btnSet",         "N1", "mmDefault", "btnCount",
    "btnUpPage",  "btnNextPage", "btnModPage", "mmRefreshClass",
};

// The windows as the menu opens them: the main-menu command, the catalogue entry it belongs to.
struct ModuleWindow
{
    const char *command;
    const char *module;
};
const QList<ModuleWindow> Windows{
    {"mmSXCH", "mmSXCH"},
    {"mmSK", "mmSK"},
    {"mmSpInfo", "mmSpInfo"},
    {"mmCustom", "mmCustom"},
    {"mmEmp", "mmEmp"},
    {"mmSXCHDetail", "mmSXCHDetail"},
    {"mmYs", "mmYs"},
    {"mmSpLR", "mmSpLR"},
    {"mmBillLR", "mmBillLR"},
    // The third-level items (by bill, by product) follow their menu's entry.
    {"N3", "mmDaySaleReport"},
    {"N5", "mmDaySaleReport"},
    {"N6", "mmMonthSaleReport"},
    {"N7", "mmMonthSaleReport"},
    {"N10", "mmYearSaleReport"},
    {"N12", "mmYearSaleReport"},
    {"mmkhsum", "mmkhsum"},
    {"mmEmpSum", "mmEmpSum"},
    {"mmCusStatement", "mmCusStatement"},
};

// The control entries of a module window in the catalogue.
QStringList controlsOf(const QString &module)
{
    int key = -1;
    for (const PermissionCatalogue::Entry &e : PermissionCatalogue::entries()) {
        if (e.ifForm == 1 && e.enName.compare(module, Qt::CaseInsensitive) == 0)
            key = e.mainKey;
    }
    QStringList names;
    for (const PermissionCatalogue::Entry &e : PermissionCatalogue::entries()) {
        if (e.upKey == key && e.ifForm == 0)
            names << e.enName;
    }
    return names;
}

// Every command the window offers that a user can use now: enabled buttons and actions, the
// actions of its menus included. Filters (radio buttons, check boxes) are not commands.
QList<QObject *> enabledCommands(QWidget *window)
{
    QList<QObject *> found;
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
        if (qobject_cast<QRadioButton *>(b) || qobject_cast<QCheckBox *>(b))
            continue;
        if (b->isEnabled() && !b->isHidden() && !b->objectName().startsWith("qt_"))
            found << b;
    }
    for (QAction *a : window->findChildren<QAction *>()) {
        if (a->isSeparator() || a->menu() || !a->isEnabled() || !a->isVisible())
            continue;
        if (a->objectName().startsWith("qt_") || a->text().isEmpty())
            continue;
        found << a;
    }
    return found;
}

QString describe(const QObject *command)
{
    QString text;
    if (auto *b = qobject_cast<const QAbstractButton *>(command))
        text = b->text();
    else if (auto *a = qobject_cast<const QAction *>(command))
        text = a->text();
    return command->objectName() + QStringLiteral(" \"") + text.trimmed() + QLatin1Char('"');
}

} // namespace

class TestPermissions : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<AppFixture> fx;
    std::unique_ptr<Tdm> dm;

    void loginAs(const QString &code)
    {
        fx->session.CurrentUserCode = code;
        fx->session.CurrentUserName = code;
    }

    // What the operator can use in each window beyond what the catalogue grants him: one line
    // per offending command.
    QStringList excess(const QString &code, const QStringList &granted, const QString &module,
                       QWidget *window)
    {
        const QStringList controls = controlsOf(module);
        QStringList lines;
        for (QObject *c : enabledCommands(window)) {
            const QString name = Permissions::governingName(c);
            if (controls.contains(name, Qt::CaseInsensitive)) {
                if (!granted.contains(name, Qt::CaseInsensitive))
                    lines << code + QLatin1Char(' ') + module + QStringLiteral(": ") + describe(c) +
                                 QStringLiteral(" is enabled without its right");
            } else if (!ViewOnly.contains(name)) {
                lines << code + QLatin1Char(' ') + module + QStringLiteral(": ") + describe(c) +
                             QStringLiteral(" has no catalogue entry");
            }
        }
        return lines;
    }

private Q_SLOTS:
    void init()
    {
        fx = std::make_unique<AppFixture>();
        loginAs("admin");
        dm = std::make_unique<Tdm>(fx->session, *fx->settings);
        QVERIFY(dm->DataModuleCreate());
    }
    void cleanup()
    {
        dm.reset();
        fx.reset();
    }

    // Every window, for an operator who may open it but use none of its commands, and for one
    // per command who may use exactly that one.
    void everyCommandAnswersToItsEntry()
    {
        struct Operator
        {
            QString code;
            QString command;
            QString module;
            QStringList granted;
        };
        QList<Operator> operators;
        int n = 0;
        for (const ModuleWindow &w : Windows) {
            const QString module = QString::fromLatin1(w.module);
            const QString command = QString::fromLatin1(w.command);
            operators << Operator{QStringLiteral("N%1").arg(++n), command, module, {}};
            for (const QString &control : controlsOf(module))
                operators << Operator{QStringLiteral("N%1").arg(++n), command, module, {control}};
        }
        for (const Operator &op : std::as_const(operators))
            TestDataBuilder(*dm).user(op.code).allowOnly(QStringList{op.module} + op.granted).add();

        QStringList failures;
        for (const Operator &op : std::as_const(operators)) {
            loginAs(op.code);
            TfrmMain main(*dm, fx->prompter);
            ProgramCommands::install(main, *dm, fx->prompter);
            main.show();
            if (!main.runCommand(op.command)) {
                failures << op.code + QStringLiteral(": ") + op.module +
                                QStringLiteral(" did not open");
                continue;
            }
            QWidget *window = main.moduleWindow(main.tabs()->currentIndex());
            QVERIFY(window);
            QCoreApplication::processEvents();
            failures << excess(op.code, op.granted, op.module, window);
            main.closeAllPages();
        }
        for (const QString &f : std::as_const(failures))
            qWarning("%s", qUtf8Printable(f));
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    }

    // The entry windows carry the audit of the lists ("录入窗口审核"): without its right it stays
    // off however the window is set up afterwards.
    void entryWindowsAuditFollowsItsRight()
    {
        TestDataBuilder(*dm).user("E1").allowOnly({"mmSXCH", "mmSK", "btnAdd", "btnPrint"}).add();
        loginAs("E1");
        dm->permissions().load(*dm, "E1");
        TfrmSXCHBill note(*dm, fx->prompter, true);
        TfrmSXSKBill receipt(*dm, fx->prompter);
        for (QWidget *w : {static_cast<QWidget *>(&note), static_cast<QWidget *>(&receipt)}) {
            auto *audit = w->findChild<QWidget *>("btnSh");
            QVERIFY(audit);
            QVERIFY(!audit->isEnabled());
            audit->setEnabled(true);
            QVERIFY2(!audit->isEnabled(), "a denied command came back");
        }
    }

    // The product picker's "新增" follows the product list's "新增" wherever the picker opens.
    void productPickerAddFollowsTheProductRight()
    {
        const QList<QPair<QStringList, bool>> cases{
            {{"mmSpInfo", "btnAdd"}, true},
            {{"mmSpInfo"}, false},
            // The product list itself is closed to him: so is adding products from a picker.
            {{"btnAdd"}, false},
        };
        int n = 0;
        for (const auto &c : cases) {
            const QString code = QStringLiteral("P%1").arg(++n);
            TestDataBuilder(*dm).user(code).allowOnly(c.first).add();
            dm->permissions().load(*dm, code);
            TfrmSelectSp picker(*dm, fx->prompter);
            auto *add = picker.findChild<QPushButton *>("btnAdd");
            QVERIFY(add);
            QVERIFY2(add->isEnabled() == c.second, qPrintable(c.first.join(',')));
        }
        dm->permissions().load(*dm, "admin");
        TfrmSelectSp picker(*dm, fx->prompter);
        QVERIFY(picker.findChild<QPushButton *>("btnAdd")->isEnabled());
    }

    // A step the account set could not take is told to the administrator once, after login, with
    // what it means; a limited operator is not told.
    void upgradeFailureIsToldToTheAdministratorOnce()
    {
        QSqlDatabase db = dm->database();
        const SchemaStep broken{QStringLiteral("TEST_BROKEN"),
                                {QStringLiteral("INSERT INTO NO_SUCH_TABLE VALUES (1)")},
                                {},
                                QStringLiteral("测试项目没有建立。")};
        QCOMPARE(SchemaUpgrade::bringUpToDate(db, {broken}), QStringList{"TEST_BROKEN"});
        TestDataBuilder(*dm).user("L1").allowOnly({"mmSXCH"}).add();
        const auto messagesAfterLogin = [&](const QString &code) {
            loginAs(code);
            fx->prompter.messages.clear();
            TfrmMain main(*dm, fx->prompter);
            main.show();
            QTest::qWait(20);
            return fx->prompter.messages;
        };
        QVERIFY(messagesAfterLogin("L1").isEmpty());
        const QList<ScriptedPrompter::Message> told = messagesAfterLogin("admin");
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.at(0).text.contains(QStringLiteral("测试项目没有建立。")),
                 qPrintable(told.at(0).text));
        QVERIFY(messagesAfterLogin("admin").isEmpty());
    }

    // Rights come from the administrator: an operator with the operator window can take rights
    // away from himself but not give himself any, and never the administrative ones.
    void onlyTheAdministratorGrants()
    {
        TestDataBuilder(*dm).user("S1").allowOnly({"mmOperMan", "mmSXCH", "btnAdd"}).add();
        TestDataBuilder(*dm).user("S2").allowOnly({"mmSXCH"}).add();
        OperatorService operators(*dm);
        const auto switchesWith = [&](const QString &code, const QString &name, bool on) {
            QList<OperatorService::Permission> list = operators.permissions(code);
            QSqlQuery q = dm->exec("SELECT MAINKEY FROM ZLUSERMODULE WHERE USERCODE=? AND "
                                   "MODULEENNAME=?",
                                   {code, name});
            QSet<int> keys;
            while (q.next())
                keys.insert(q.value(0).toInt());
            for (OperatorService::Permission &p : list) {
                if (keys.contains(p.mainKey))
                    p.canPop = on;
            }
            return list;
        };
        const auto held = [&](const QString &code, const QString &name) {
            QSqlQuery q = dm->exec("SELECT MAX(CANPOP) FROM ZLUSERMODULE WHERE USERCODE=? AND "
                                   "MODULEENNAME=?",
                                   {code, name});
            q.next();
            return q.value(0);
        };
        const auto refused = [&](const QList<OperatorService::Permission> &list,
                                 const QString &target, const QString &text) {
            try {
                operators.savePermissions(target, list);
            } catch (const AppError &e) {
                return e.detail().isEmpty() && e.message().contains(text);
            }
            return false;
        };
        loginAs("S1");
        for (const char *name : {"mmSQL", "mmClean"})
            QVERIFY(refused(switchesWith("S1", name, true), "S1", "只能由系统管理员分配"));
        QVERIFY(refused(switchesWith("S1", "btnDel", true), "S1", "只能分配您自己拥有的权限"));
        QVERIFY(refused(switchesWith("S2", "btnAdd", true), "S2", "不能修改其它操作员信息"));
        QCOMPARE(held("S1", "btnDel").toInt(), 0);
        QCOMPARE(held("S1", "mmSQL").toInt(), 0);
        // Taking a right away from himself, and keeping the rest, is his to do.
        operators.savePermissions("S1", switchesWith("S1", "btnAdd", false));
        QCOMPARE(held("S1", "btnAdd").toInt(), 0);
        QCOMPARE(held("S1", "mmOperMan").toInt(), 1);
        QVERIFY(refused(switchesWith("S1", "btnAdd", true), "S1", "新建"));

        loginAs("admin");
        operators.savePermissions("S2", switchesWith("S2", "mmSQL", true));
        QCOMPARE(held("S2", "mmSQL").toInt(), 1);
    }
};

QTEST_MAIN(TestPermissions)
#include "tst_permissions.moc"
