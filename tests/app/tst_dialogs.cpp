/*
 * Checks the application's message windows, wait window, entry-window helpers, input-method
 * switching and file-chooser columns, on real widgets. Qt Test calls each private slot as a
 * separate test, and the slots share no fields, so each builds the windows and temporary files it
 * needs. Calls that block in a modal window are answered by a zero-delay timer queued just before
 * them, which fires once the window's own event loop runs. Most checks read child widgets found by
 * object name, so renaming a widget in a form breaks them.
 */
#include "AppError.h"
#include "DialogPrompter.h"
#include "FileDateProxyModel.h"
#include "InputMethods.h"
#include "TfrmBase.h"
#include "TfrmMsgDialog.h"
#include "TfrmProcess.h"

#include <QApplication>
#include <QDateEdit>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

// Answers "input method enabled?" with no, the way code and number fields do.
class ImeOff : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Other events take the normal path; only the input method's query is answered here.
        if (event->type() != QEvent::InputMethodQuery)
            return QObject::eventFilter(watched, event);
        auto *query = static_cast<QInputMethodQueryEvent *>(event);
        query->setValue(Qt::ImEnabled, false);
        query->accept();
        // Returning true stops the event here, so the field never gets to overwrite the answer
        // with its own.
        return true;
    }
};

class TestDialogs : public QObject
{
    Q_OBJECT

private:
    // Answers the modal message window with a key press once it is shown.
    static bool answerWithKey(TfrmMsgDialog &dialog, Qt::Key key)
    {
        // Must be queued before ShowMessage, which does not return until the window is answered.
        // With the dialog as context object, the timer is dropped if the dialog goes away first.
        QTimer::singleShot(0, &dialog, [&dialog, key] { QTest::keyClick(&dialog, key); });
        return dialog.ShowMessage(QStringLiteral("系统询问"), QStringLiteral("是否继续？"));
    }

private Q_SLOTS:
    void sizeFollowsMessage()
    {
        TfrmMsgDialog one;
        one.prepare("友情提示", "保存成功。");
        // 399 x 187 is the size for a short message; the long text below has to exceed it in both
        // directions.
        QCOMPARE(one.size(), QSize(399, 187));

        TfrmMsgDialog long_;
        // The first line has 150 characters (5 x 30) and five short lines follow, so both width
        // and height are put under pressure.
        const QString text =
            QString("很长的消息").repeated(30) + "\n第二行\n第三行\n第四行\n第五行\n第六行";
        long_.prepare("友情提示", text);
        auto *label = long_.findChild<QLabel *>("lbMsg");
        // The window is sized from the label plus a fixed frame of 120 across and 100 down: a
        // label 500 wide gives a window 620 wide.
        QCOMPARE(long_.width(), label->width() + 120);
        QCOMPARE(long_.height(), label->height() + 100);
        QVERIFY(long_.width() > 399 && long_.height() > 187);
        QCOMPARE(long_.findChild<QLabel *>("lbTitle")->text(), QStringLiteral("友情提示"));
    }

    void keysAnswer()
    {
        TfrmMsgDialog yes;
        QVERIFY(answerWithKey(yes, Qt::Key_Return));
        TfrmMsgDialog no;
        QVERIFY(!answerWithKey(no, Qt::Key_Escape));

        TfrmMsgDialog clicked;
        // The click comes from inside the modal loop, as the key presses above do; the cancel
        // button has to give the same false as Escape.
        QTimer::singleShot(0, &clicked,
                           [&clicked] { clicked.findChild<QPushButton *>("btnCancel")->click(); });
        QVERIFY(!clicked.ShowMessage("系统询问", "?"));
    }

    // An error's detail (the engine's text) sits under the program's message, on its own line,
    // and the message itself no longer carries it.
    void detailLineUnderMessage()
    {
        const AppError error(QStringLiteral("保存失败：数值超出范围。"),
                             QStringLiteral("arithmetic exception, numeric overflow, or string "
                                            "truncation - Integer overflow.  The result of an "
                                            "integer operation caused the most significant bit "
                                            "of the result to carry."));
        QCOMPARE(error.fullText(),
                 QStringLiteral("保存失败：数值超出范围。\n详细信息：") + error.detail());
        // With only one of the two parts present, fullText() is that part alone, without the lead
        // or a line break.
        QCOMPARE(AppError(QString(), "只有细节").fullText(), QStringLiteral("只有细节"));
        QCOMPARE(AppError("只有消息").fullText(), QStringLiteral("只有消息"));

        TfrmMsgDialog box;
        box.useCloseButtonOnly();
        // prepare() gets the joined text and has to take it apart again: the message goes to
        // lbMsg, the lead and detail to lbDetail.
        box.prepare("错误提示", error.fullText());
        // isVisible() is true only once the window itself is shown, so the checks below need this
        // call.
        box.show();
        auto *msg = box.findChild<QLabel *>("lbMsg");
        auto *detail = box.findChild<QLabel *>("lbDetail");
        QCOMPARE(msg->text(), error.message());
        QVERIFY(detail->isVisible());
        QCOMPARE(detail->text(), AppError::detailLead() + error.detail());
        QVERIFY(detail->geometry().top() >= msg->geometry().bottom());
        QVERIFY(detail->geometry().bottom() < box.findChild<QPushButton *>("btnOK")->y());
        QVERIFY(detail->geometry().right() < box.width());

        // The same window with a plain message again shows no detail line.
        box.prepare("错误提示", "出错了。");
        QVERIFY(detail->isHidden());
        // The size is worked out afresh on each prepare(), also while the window is on screen.
        QCOMPARE(box.size(), QSize(399, 187));
    }

    // The frameworks count as installed by their Qt plugin or their program on PATH.
    void installedInputMethods()
    {
        // Both search places are passed in as empty folders, so the result does not depend on what
        // the machine has installed.
        QTemporaryDir plugins, bin;
        QCOMPARE(InputMethods::installed(plugins.path(), {bin.path()}), QStringList());
        QFile plugin(plugins.filePath("libibusplatforminputcontextplugin.so"));
        QVERIFY(plugin.open(QIODevice::WriteOnly));
        // The plugin file stays empty: its name alone makes the framework count.
        plugin.close();
        QCOMPARE(InputMethods::installed(plugins.path(), {bin.path()}), QStringList{"ibus"});
        QFile program(bin.filePath("fcitx5"));
        QVERIFY(program.open(QIODevice::WriteOnly));
        program.close();
        // A file that cannot be run is no program.
        QCOMPARE(InputMethods::installed(plugins.path(), {bin.path()}), QStringList{"ibus"});
        // The execute permission is the only change, and it is enough to add fcitx5. It is listed
        // ahead of ibus although ibus was found first.
        program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(InputMethods::installed(plugins.path(), {bin.path()}),
                 (QStringList{"fcitx5", "ibus"}));
    }

    // An entry window's text fields switch the chosen input method on when they get the focus;
    // password fields and unknown names are left alone.
    void inputMethodFollowsFocus()
    {
        // The second name differs in case and has a trailing space, yet must work like the first;
        // the last is a null string, meaning no choice.
        for (const QString &name : {QStringLiteral("fcitx5"), QStringLiteral("Fcitx5 "),
                                    QStringLiteral("unknown"), QString()}) {
            // Declared before the window, so that the list the runner writes to outlives it.
            QStringList started;
            TfrmBase window;
            // The runner records the command line in place of starting a program. It is attached
            // before any field exists, so fields added later have to be covered too.
            InputMethods::applyTo(&window, name, [&](const QString &p, const QStringList &a) {
                started << p + ' ' + a.join(' ');
                return true;
            });
            auto *layout = new QVBoxLayout(&window);
            auto *text = new QLineEdit(&window);
            auto *memo = new QPlainTextEdit(&window);
            auto *password = new QLineEdit(&window);
            password->setEchoMode(QLineEdit::Password);
            auto *picked = new QLineEdit(&window);
            picked->setReadOnly(true);
            // A code field that answers the input method's question itself.
            auto *code = new QLineEdit(&window);
            ImeOff off;
            code->installEventFilter(&off);
            for (QWidget *w : {static_cast<QWidget *>(text), static_cast<QWidget *>(memo),
                               static_cast<QWidget *>(password), static_cast<QWidget *>(picked),
                               static_cast<QWidget *>(code)})
                layout->addWidget(w);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            started.clear(); // whatever the window system focused on showing
            // The focus events are sent directly and handled at once, so the outcome does not hang
            // on the window manager moving the focus.
            QFocusEvent in(QEvent::FocusIn);
            for (QWidget *w : {static_cast<QWidget *>(password), static_cast<QWidget *>(text),
                               static_cast<QWidget *>(picked), static_cast<QWidget *>(code),
                               static_cast<QWidget *>(memo)})
                QCoreApplication::sendEvent(w, &in);
            const bool known = name.trimmed().compare("fcitx5", Qt::CaseInsensitive) == 0;
            // Five fields get the event but two commands are expected, for the line edit and the
            // memo. The password field, the read-only field and the one answering through ImeOff
            // add none.
            QCOMPARE(started,
                     known ? QStringList({"fcitx5-remote -o", "fcitx5-remote -o"}) : QStringList());
        }
    }

    // Only a question is answered with 是/否; information of every kind, notices included
    // ("添加操作员成功…", the end of an import), is closed with 关闭.
    void onlyQuestionsHaveYesAndNo_data()
    {
        // Column names and types must match the QFETCH calls in the test; the kind travels as an
        // int and is cast back there.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("buttons");
        using K = Prompter::MessageKind;
        QTest::newRow("info") << int(K::Info) << QStringList{"关闭"};
        QTest::newRow("warning") << int(K::Warning) << QStringList{"关闭"};
        QTest::newRow("error") << int(K::Error) << QStringList{"关闭"};
        QTest::newRow("notice") << int(K::Notice) << QStringList{"关闭"};
        QTest::newRow("question") << int(K::Question) << QStringList{"是", "否"};
    }
    void onlyQuestionsHaveYesAndNo()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, buttons);
        DialogPrompter prompter;
        QStringList shown;
        QTimer::singleShot(0, [&shown] {
            // Without a message window on screen the cast gives null, the list stays empty and the
            // comparison at the end fails.
            auto *dialog = qobject_cast<TfrmMsgDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            for (const char *name : {"btnOK", "btnCancel"}) {
                auto *button = dialog->findChild<QPushButton *>(name);
                // isHidden() asks whether the button itself was hidden. The order of the names
                // fixes the order of the texts: 是 before 否.
                if (button && !button->isHidden())
                    shown << button->text();
            }
            // Ends the modal loop, so that the prompter call below can return.
            dialog->reject();
        });
        switch (Prompter::MessageKind(kind)) {
        case Prompter::MessageKind::Info:
            prompter.ShowInfo("添加操作员成功。");
            break;
        case Prompter::MessageKind::Warning:
            prompter.ShowWarning("不能为空。");
            break;
        case Prompter::MessageKind::Error:
            prompter.ShowError("出错了。");
            break;
        case Prompter::MessageKind::Notice:
            prompter.ShowNotice("本次导入操作已完成。");
            break;
        case Prompter::MessageKind::Question:
            prompter.AskYesNo("是否继续？");
            break;
        }
        QCOMPARE(shown, buttons);
    }

    void closeOnlyLayout()
    {
        TfrmMsgDialog info;
        info.useCloseButtonOnly();
        info.prepare("错误提示", "出错了。");
        info.show();
        auto *ok = info.findChild<QPushButton *>("btnOK");
        QCOMPARE(ok->text(), QStringLiteral("关闭"));
        QVERIFY(info.findChild<QPushButton *>("btnCancel")->isHidden());
        // QRect::right() is x + width - 1, hence the extra 1. In a window 399 wide the button's
        // right edge is at 378, and 399 - 378 - 1 leaves the margin of 20.
        QCOMPARE(info.width() - ok->geometry().right() - 1, 20);
    }

    void enterMovesToNextField()
    {
        TfrmBase window;
        auto *layout = new QVBoxLayout(&window);
        auto *first = new QLineEdit(&window);
        auto *second = new QLineEdit(&window);
        auto *own = new QLineEdit(&window);
        auto *button = new QPushButton("确定", &window);
        layout->addWidget(first);
        layout->addWidget(second);
        layout->addWidget(own);
        layout->addWidget(button);
        TfrmBase::setOwnEnterAction(own);
        int clicks = 0;
        connect(button, &QPushButton::clicked, [&] { ++clicks; });
        window.show();
        // Focus is only reported for the active window, so the checks on focusWidget() have to
        // wait for activation.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        first->setFocus();
        QTest::keyClick(first, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), second);
        QVERIFY(window.isVisible());
        // A field with its own Enter action keeps the focus.
        own->setFocus();
        QTest::keyClick(own, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), own);
        // Drops any click the earlier Return presses caused, so that exactly one is counted for
        // the button's own Return.
        clicks = 0;
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Return);
        QCOMPARE(clicks, 1);
    }

    void clearAndViewMode()
    {
        TfrmBase window;
        auto *layout = new QVBoxLayout(&window);
        auto *panel = new QWidget(&window);
        auto *panelLayout = new QVBoxLayout(panel);
        auto *name = new QLineEdit("旧名称", panel);
        auto *date = new QDateEdit(QDate(2001, 1, 1), panel);
        auto *label = new QLabel("名称", panel);
        auto *close = new QPushButton("关闭", panel);
        close->setObjectName("BtnClose");
        auto *save = new QPushButton("保存", panel);
        save->setObjectName("btnSave");
        for (QWidget *w : {static_cast<QWidget *>(name), static_cast<QWidget *>(date),
                           static_cast<QWidget *>(label), static_cast<QWidget *>(close),
                           static_cast<QWidget *>(save)})
            panelLayout->addWidget(w);
        layout->addWidget(panel);

        TfrmBase::ClearInputControls(&window);
        QCOMPARE(name->text(), QString());
        QCOMPARE(date->date(), QDate::currentDate());
        // Only windows are touched.
        name->setText("x");
        // The panel is a child widget, so this call has to leave the text alone.
        TfrmBase::ClearInputControls(panel);
        QCOMPARE(name->text(), QStringLiteral("x"));

        TfrmBase::SetViewMode(&window);
        // In Qt a child of a disabled widget is disabled as well, so view mode has to leave the
        // panel enabled and disable the controls one by one for this button to stay usable.
        QVERIFY(close->isEnabled());
        QVERIFY(!save->isEnabled());
        QVERIFY(!name->isEnabled());
        QVERIFY(!label->isEnabled());
    }

    void waitWindow()
    {
        TfrmProcess wait;
        QCOMPARE(wait.size(), QSize(513, 68));
        // Text made of blanks counts as none and brings up the standard wording.
        wait.beginWait("  ");
        QCOMPARE(wait.text(), QStringLiteral("正在处理，请稍后......"));
        QVERIFY(wait.isVisible());
        wait.beginWait("正在载入账套，请稍后......");
        QCOMPARE(wait.text(), QStringLiteral("正在载入账套，请稍后......"));
        // beginWait() was called twice, yet one EndWait() closes the window: the calls are not
        // counted.
        wait.EndWait();
        QVERIFY(!wait.isVisible());
    }

    // The file chooser's columns do not depend on the system's locale: on a machine without
    // Chinese locales Qt would write "Folder", "bytes" and English month names.
    void fileChooserColumns()
    {
        // As the start-up sets it; the system's locale stays whatever the machine has.
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
        QTemporaryDir dir;
        QDir(dir.path()).mkdir(QStringLiteral("导出"));
        QFile file(dir.filePath(QStringLiteral("客户资料.xls")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(2048, 'x'));
        // The data must reach the disk before the time is set; a later write on closing would
        // replace the modification time.
        file.flush();
        QVERIFY(file.setFileTime(QDateTime(QDate(2026, 3, 1), QTime(8, 30)),
                                 QFileDevice::FileModificationTime));
        file.close();

        QFileSystemModel files;
        // The model reads folders in the background, so the spy is connected before setRootPath()
        // to catch the signal.
        QSignalSpy loaded(&files, &QFileSystemModel::directoryLoaded);
        const QModelIndex root = files.setRootPath(dir.path());
        QVERIFY(loaded.wait(5000));
        FileDateProxyModel proxy;
        proxy.setSourceModel(&files);
        // The root index belongs to the source model and must be translated before the proxy can
        // use it.
        const QModelIndex proxyRoot = proxy.mapFromSource(root);
        QCOMPARE(proxy.rowCount(proxyRoot), 2);
        // Keyed by file name, so the checks do not rely on the order of the rows.
        QHash<QString, QStringList> rows;
        for (int r = 0; r < proxy.rowCount(proxyRoot); ++r) {
            QStringList cells;
            // Columns 1 to 3 are size, type and modification date, so cell n in the list comes
            // from column n + 1.
            for (int c = 1; c <= 3; ++c)
                cells << proxy.index(r, c, proxyRoot).data().toString();
            rows.insert(proxy.index(r, 0, proxyRoot).data().toString(), cells);
        }
        QCOMPARE(rows.value(QStringLiteral("客户资料.xls")).value(2),
                 QStringLiteral("2026-03-01 08:30"));
        QVERIFY(
            !rows.value(QStringLiteral("客户资料.xls")).value(0).contains(QStringLiteral("bytes")));
        QCOMPARE(rows.value(QStringLiteral("导出")).value(0), QString());
        // value() yields an empty string for a missing row too, so this check also proves that the
        // folder's row is there.
        QCOMPARE(rows.value(QStringLiteral("导出")).value(1), QStringLiteral("文件夹"));
    }
};

// Supplies main() with the QApplication that widgets need; the include after it brings in the
// meta-object code for a Q_OBJECT class defined in a source file.
QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
