#include "AppFixture.h"
#include "DataGrid.h"
#include "RecordSetModel.h"
#include "Tdm.h"
#include "TestDataBuilder.h"
#include "TfrmEditType.h"
#include "TfrmGroup.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <functional>

using Kind = Prompter::MessageKind;

class TestLookupLists : public QObject
{
    Q_OBJECT

private:
    // Each later object is built from the one before it: the data module takes the fixture's
    // session, settings and prompter, and the window takes the data module. They have to be
    // created in this order and destroyed in reverse.
    std::unique_ptr<AppFixture> fx;
    std::unique_ptr<Tdm> dm;
    std::unique_ptr<TfrmGroup> frm;

    int addEntry(int type, const QString &name)
    {
        return TestDataBuilder(*dm).lookupEntry(type, name);
    }
    QStringList names(int type)
    {
        QStringList out;
        QSqlQuery q = dm->exec(
            QStringLiteral("SELECT TYPENAME FROM ZLTYPE WHERE TYPE = ? ORDER BY ID"), {type});
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    QStringList shown() const
    {
        QStringList out;
        for (int row = 0; row < frm->model()->rowCount(); ++row)
            out << frm->model()->value(row, QStringLiteral("TYPENAME")).toString();
        return out;
    }
    void click(QWidget *window, const QString &button)
    {
        auto *b = window->findChild<QPushButton *>(button);
        QVERIFY2(b, qPrintable(button));
        b->click();
    }
    // Runs the steps in the entry window the next button opens, shown as the user sees it; the
    // window is closed afterwards if the steps left it open.
    bool m_entryRan = false;
    void inEntryWindow(const std::function<void(TfrmEditType &)> &steps)
    {
        m_entryRan = false;
        fx->prompter.dialogs.enqueue([this, steps](QDialog &dialog) {
            auto *w = qobject_cast<TfrmEditType *>(&dialog);
            if (!w)
                return 0;
            m_entryRan = true;
            w->show();
            steps(*w);
            if (w->isVisible())
                w->reject();
            return w->result();
        });
    }
    void expectLast(Kind kind, const QString &text, const QString &caption)
    {
        QVERIFY(!fx->prompter.messages.isEmpty());
        const auto &m = fx->prompter.messages.last();
        QCOMPARE(m.text, text);
        QCOMPARE(m.kind, kind);
        QCOMPARE(m.caption, caption);
    }

private Q_SLOTS:
    void init()
    {
        fx = std::make_unique<AppFixture>();
        dm = std::make_unique<Tdm>(fx->session, *fx->settings);
        QVERIFY2(dm->DataModuleCreate(), qPrintable(fx->prompter.lastText()));
        frm = std::make_unique<TfrmGroup>(*dm, fx->prompter);
        fx->prompter.clear();
    }
    void cleanup()
    {
        frm.reset();
        dm.reset();
        fx.reset();
    }

    void listShowsOnlyItsNumber_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("caption");
        QTest::newRow("colours") << 1 << "商品颜色管理";
        QTest::newRow("units") << 6 << "计量单位管理";
        QTest::newRow("car numbers") << 9 << "送货车号管理";
        // An empty caption stands for a number without a title of its own; loading it must leave
        // the window title as it was.
        QTest::newRow("no caption") << 42 << "";
    }
    void listShowsOnlyItsNumber()
    {
        QFETCH(int, type);
        QFETCH(QString, caption);
        addEntry(type, QStringLiteral("甲"));
        // A neighbouring number, such as 2 beside 1 or 43 beside 42, gives the filter something to
        // leave out.
        addEntry(type + 1, QStringLiteral("乙"));
        frm->setWindowTitle(QStringLiteral("旧标题"));
        frm->load(type);
        QCOMPARE(frm->FTableType, type);
        QCOMPARE(frm->windowTitle(), caption.isEmpty() ? QStringLiteral("旧标题") : caption);
        // Compared with the table rather than a fixed list, so the check holds even if rows with
        // this number existed before the test.
        QCOMPARE(shown(), names(type));
        QVERIFY(!shown().contains(QStringLiteral("乙")));
        // The window is not shown in this test, so isVisible() would be false in any case.
        // isHidden() tells whether the label itself was hidden.
        QVERIFY(frm->grid()->findChild<QLabel *>(QStringLiteral("lbEmpty"))->isHidden());
    }

    void addEntries()
    {
        frm->load(1);
        QVERIFY(
            frm->grid()->findChild<QLabel *>(QStringLiteral("lbEmpty"))->isVisibleTo(frm.get()));
        inEntryWindow([this](TfrmEditType &w) {
            QCOMPARE(w.windowTitle(), QStringLiteral("新增记录"));
            QVERIFY(w.codeEdit()->isHidden());
            QCOMPARE(w.FType, 1);

            // A blank name is refused and the window stays in add mode.
            w.nameEdit()->setText(QStringLiteral("   "));
            click(&w, QStringLiteral("btnSave"));
            expectLast(Kind::Warning, QStringLiteral("名称不能为空。"), QStringLiteral("系统警告"));
            QVERIFY(w.isVisible());

            // The blanks around the name must be gone when it is stored, as the comparison with
            // "红色" shows.
            w.nameEdit()->setText(QStringLiteral("  红色 "));
            click(&w, QStringLiteral("btnSave"));
            expectLast(Kind::Info, QStringLiteral("保存成功，可继续录入下笔记录。"),
                       QStringLiteral("友情提示"));
            QVERIFY(w.isVisible());
            QCOMPARE(w.nameEdit()->text(), QString());
            // The list behind shows the new entry at once.
            QCOMPARE(shown(), QStringList(QStringLiteral("红色")));

            // Names need not be unique; Enter in the name saves.
            w.nameEdit()->setText(QStringLiteral("红色"));
            QTest::keyClick(w.nameEdit(), Qt::Key_Return);
            // One message from the click and one from Enter. The refused blank name produced a
            // different text, so it does not count.
            QCOMPARE(fx->prompter.texts().count(QStringLiteral("保存成功，可继续录入下笔记录。")),
                     2);
        });
        click(frm.get(), QStringLiteral("btnAdd"));
        QVERIFY(m_entryRan);
        QCOMPARE(names(1), QStringList({QStringLiteral("红色"), QStringLiteral("红色")}));
        QCOMPARE(shown(), names(1));
        // The newest of the two entries, at index 1, ends up selected.
        QCOMPARE(frm->grid()->currentRow(), 1);
        QVERIFY(frm->grid()->findChild<QLabel *>(QStringLiteral("lbEmpty"))->isHidden());
    }

    void modifyEntry()
    {
        // Nothing to change in an empty list.
        frm->load(3);
        click(frm.get(), QStringLiteral("btnMod"));
        expectLast(Kind::Warning, QStringLiteral("当前没有数据。"), QStringLiteral("系统警告"));

        addEntry(2, QStringLiteral("华为"));
        // Stored with blanks on purpose: the entry window must show the name trimmed.
        addEntry(2, QStringLiteral(" 小米 "));
        addEntry(2, QStringLiteral("OPPO"));
        frm->load(2);
        frm->grid()->setCurrentRow(1);
        inEntryWindow([this](TfrmEditType &w) {
            QCOMPARE(w.windowTitle(), QStringLiteral("修改记录"));
            QCOMPARE(w.nameEdit()->text(), QStringLiteral("小米"));
            w.nameEdit()->clear();
            click(&w, QStringLiteral("btnSave"));
            expectLast(Kind::Warning, QStringLiteral("名称不能为空。"), QStringLiteral("系统警告"));
            // The apostrophe would end a quoted SQL literal, so it shows that the name reaches the
            // database as data.
            w.nameEdit()->setText(QStringLiteral(" Xiaomi's "));
            click(&w, QStringLiteral("btnSave"));
            expectLast(Kind::Info, QStringLiteral("保存成功，即将关闭该窗口。"),
                       QStringLiteral("友情提示"));
            // Unlike adding, a successful change closes the window.
            QVERIFY(!w.isVisible());
        });
        click(frm.get(), QStringLiteral("btnMod"));
        QVERIFY(m_entryRan);
        // The changed entry keeps its place in ID order, between its two neighbours.
        QCOMPARE(names(2), QStringList({QStringLiteral("华为"), QStringLiteral("Xiaomi's"),
                                        QStringLiteral("OPPO")}));
        QCOMPARE(shown(), names(2));
        QCOMPARE(frm->grid()->currentRow(), 1);
    }

    void deleteEntry()
    {
        addEntry(1, QStringLiteral("白色"));
        addEntry(1, QStringLiteral("黑色"));
        frm->load(1);
        const QStringList before = names(1);
        const int row = shown().indexOf(QStringLiteral("黑色"));
        frm->grid()->setCurrentRow(row);

        // No answer is queued here, so the question counts as declined and the rows stay.
        click(frm.get(), QStringLiteral("btnDel"));
        expectLast(Kind::Question, QStringLiteral("确定要删除选中的项目吗？"),
                   QStringLiteral("系统询问"));
        QCOMPARE(names(1), before);

        // Products that carry the name keep it: it is stored, not referenced.
        TestDataBuilder(*dm)
            .product()
            .name(QStringLiteral("可乐"))
            .color(QStringLiteral("黑色"))
            .add();
        // Taken before the deletion to show that the list of another number is left alone.
        const QStringList units = names(6);
        fx->prompter.answers.enqueue(true);
        click(frm.get(), QStringLiteral("btnDel"));
        QCOMPARE(names(1), QStringList(QStringLiteral("白色")));
        QCOMPARE(shown(), names(1));
        QCOMPARE(names(6), units);
        QSqlQuery q = dm->exec(QStringLiteral("SELECT SPCOLOR FROM ZLSPINFO"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("黑色"));
    }

    void choose()
    {
        // An empty list and a blank name give nothing and keep the window open.
        frm->load(9);
        frm->show();
        click(frm.get(), QStringLiteral("BitBtn1"));
        QCOMPARE(frm->FClassName, QString());
        addEntry(9, QStringLiteral("  "));
        addEntry(9, QStringLiteral(" 粤B·12345 "));
        // addEntry() writes past the window, so the list has to be loaded again before the rows
        // can be selected.
        frm->load(9);
        frm->grid()->setCurrentRow(0);
        click(frm.get(), QStringLiteral("BitBtn1"));
        QCOMPARE(frm->FClassName, QString());
        QVERIFY(frm->isVisible());

        frm->grid()->setCurrentRow(1);
        Q_EMIT frm->grid()->rowDoubleClicked(1);
        QCOMPARE(frm->FClassName, QStringLiteral("粤B·12345"));
        QCOMPARE(frm->result(), int(QDialog::Accepted));
        // Closing the window closes the list.
        QVERIFY(!frm->model()->isOpen());
    }

    void showMEClosedWithoutChoice()
    {
        bool ran = false;
        QStringList listed;
        fx->prompter.dialogs.enqueue([&](QDialog &dialog) {
            ran = &dialog == frm.get() && dialog.windowTitle() == QStringLiteral("计量单位管理");
            // Read before the close button is clicked, because closing the window also closes the
            // model.
            listed = shown();
            click(frm.get(), QStringLiteral("btnClose"));
            return dialog.result();
        });
        frm->ShowME(6);
        QVERIFY(ran);
        QCOMPARE(listed, names(6));
        QCOMPARE(frm->FClassName, QString());
        QCOMPARE(frm->result(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(TestLookupLists)
#include "tst_lookuplists.moc"
