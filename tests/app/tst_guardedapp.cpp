#include "AppError.h"
#include "GuardedApplication.h"
#include "ScriptedPrompter.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {
// A field whose key handler fails the way a recalculation on an out-of-range number does.
class ThrowingEdit : public QLineEdit
{
public:
    int released = 0;

protected:
    void keyReleaseEvent(QKeyEvent *event) override
    {
        QLineEdit::keyReleaseEvent(event);
        ++released;
        if (released == 1)
            throw AppError(QStringLiteral("数值超出范围。"));
        if (released == 2)
            throw std::runtime_error("boom");
    }
};
} // namespace

class TestGuardedApplication : public QObject
{
    Q_OBJECT

public:
    explicit TestGuardedApplication(GuardedApplication &app) : m_app(app) {}

private Q_SLOTS:
    // Without the guard the first key release would end the test program through terminate().
    void escapedExceptionIsShownAndTheWindowStaysUsable()
    {
        ScriptedPrompter prompter;
        m_app.setPrompter(&prompter);
        ThrowingEdit edit;
        edit.show();
        QTest::keyClick(&edit, Qt::Key_1);
        QTest::keyClick(&edit, Qt::Key_2);
        QCOMPARE(m_app.caughtCount(), 2);
        QCOMPARE(prompter.texts(), QStringList({QStringLiteral("操作失败：数值超出范围。"),
                                                QStringLiteral("操作失败：boom")}));
        QCOMPARE(prompter.messages.first().kind, Prompter::MessageKind::Error);
        // The window still takes input.
        QTest::keyClick(&edit, Qt::Key_3);
        QCOMPARE(edit.text(), QStringLiteral("123"));
        QCOMPARE(m_app.caughtCount(), 2);
        m_app.setPrompter(nullptr);
    }

    // A timer's slot throwing inside the running event loop: the loop goes on to the next event.
    void eventLoopSurvivesAThrowingSlot()
    {
        QTimer::singleShot(0, [] { throw AppError(QStringLiteral("连接已断开。")); });
        bool later = false;
        QTimer::singleShot(10, [&later] { later = true; });
        QTRY_VERIFY(later);
        QCOMPARE(m_app.caughtCount(), 3);
    }

private:
    GuardedApplication &m_app;
};

int main(int argc, char **argv)
{
    GuardedApplication app(argc, argv);
    TestGuardedApplication test(app);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_guardedapp.moc"
