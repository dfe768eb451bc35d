#include "InputMethodPolicy.h"
#include "TfrmBase.h"

#include <QApplication>
#include <QDateEdit>
#include <QInputMethodQueryEvent>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// What an input method asks a field before it composes into it.
bool inputMethodOn(QWidget *field)
{
    QInputMethodQueryEvent query(Qt::ImEnabled | Qt::ImHints);
    QApplication::sendEvent(field, &query);
    return query.value(Qt::ImEnabled).toBool();
}

bool run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    return p.waitForFinished(10000) && p.exitCode() == 0;
}
} // namespace

class TestInputMethods : public QObject
{
    Q_OBJECT

    struct Fields
    {
        TfrmBase window;
        QLineEdit *name = new QLineEdit(&window);
        QLineEdit *barcode = new QLineEdit(&window);
        QLineEdit *customer = new QLineEdit(&window);
        QDateEdit *date = new QDateEdit(&window);
        int picked = 0;
        Fields()
        {
            auto *layout = new QVBoxLayout(&window);
            for (QWidget *w : std::initializer_list<QWidget *>{name, barcode, customer, date})
                layout->addWidget(w);
            InputMethodPolicy::latinOnly(barcode);
            // As in the note window: Enter in the barcode field runs the lookup.
            TfrmBase::setOwnEnterAction(barcode);
            InputMethodPolicy::latinOnly(date);
            InputMethodPolicy::pickOnly(customer, [this] { ++picked; });
        }
    };

private Q_SLOTS:
    // A line edit answers the input method from its read-only state, not from the widget
    // attribute: the fields answer "off" themselves, also after changing to editable and back.
    void fieldsTellTheInputMethodToStayOff()
    {
        Fields f;
        f.window.show();
        QVERIFY(inputMethodOn(f.name));
        QVERIFY(!inputMethodOn(f.barcode));
        QVERIFY(!inputMethodOn(f.customer));
        QVERIFY(!inputMethodOn(f.date));
        f.barcode->setReadOnly(true);
        f.barcode->setReadOnly(false);
        f.barcode->setFocus();
        QVERIFY(!inputMethodOn(f.barcode));
        // Other questions are still answered by the field.
        QInputMethodQueryEvent query(Qt::ImEnabled | Qt::ImMaximumTextLength);
        f.barcode->setMaxLength(13);
        QApplication::sendEvent(f.barcode, &query);
        QCOMPARE(query.value(Qt::ImMaximumTextLength).toInt(), 13);
    }

    // With a real pinyin input method switched on (scripts/ime-test.sh starts fcitx5 or ibus
    // under Xvfb): a barcode arrives as typed and one Enter ends it, a name is composed, and a
    // pick-only field takes nothing.
    void realInputMethod()
    {
        const QByteArray framework = qgetenv("QCSALE_IME_FRAMEWORK");
        if (framework.isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb") ||
            QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("needs scripts/ime-test.sh: Xvfb, xdotool and fcitx5 or ibus");
        Fields f;
        int enters = 0;
        connect(f.barcode, &QLineEdit::returnPressed, this, [&enters] { ++enters; });
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        // Xvfb has no window manager to give the window the keyboard.
        run(QStringLiteral("xdotool"),
            {QStringLiteral("windowfocus"), QString::number(f.window.winId())});
        f.window.activateWindow();
        // Without a window manager the window may not count as active; the focus is what matters.
        (void)QTest::qWaitForWindowActive(&f.window, 2000);
        auto typeInto = [&](QWidget *field, const QString &keys) {
            field->setFocus();
            QTest::qWait(300);
            // Chinese mode on for the focused field, as the user's Ctrl+Space would.
            if (framework == "fcitx5")
                run(QStringLiteral("fcitx5-remote"), {QStringLiteral("-o")});
            QTest::qWait(300);
            QVERIFY(
                run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                                QStringLiteral("60"), keys}));
            QTest::qWait(500);
        };
        typeInto(f.name, QStringLiteral("zhang "));
        QVERIFY2(!f.name->text().isEmpty() && f.name->text().at(0).unicode() > 0x2e80,
                 qPrintable(f.name->text())); // the input method is really on
        typeInto(f.barcode, QStringLiteral("SN2024A001"));
        QVERIFY(run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")}));
        QTest::qWait(300);
        QCOMPARE(f.barcode->text(), QStringLiteral("SN2024A001"));
        QCOMPARE(enters, 1);
        typeInto(f.customer, QStringLiteral("zhang "));
        QCOMPARE(f.customer->text(), QString());
        QVERIFY(f.picked >= 1); // the space opened the picker
    }
};

QTEST_MAIN(TestInputMethods)
#include "tst_inputmethods.moc"
