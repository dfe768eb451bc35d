/*
 * Builds a frame of push buttons from a key table and turns each click into a key press and
 * release sent to the widget that has the focus. This works only while the buttons never take the
 * focus themselves, because typeKey() asks the application for its focus widget at the moment of
 * the click. The mouse handlers share m_dragOffset to move the frame within its parent.
 */
#include "BillKeypadWidget.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPushButton>

BillKeypadWidget::BillKeypadWidget(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("pnlKeyboard"));
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    setCursor(Qt::SizeAllCursor);
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    auto *btnClose = new QPushButton(QStringLiteral("X"), this);
    btnClose->setObjectName(QStringLiteral("btnKeyClose"));
    btnClose->setFocusPolicy(Qt::NoFocus);
    btnClose->setFixedSize(28, 24);
    layout->addWidget(btnClose, 0, 3, Qt::AlignRight);
    connect(btnClose, &QPushButton::clicked, this, [this] {
        hide();
        Q_EMIT closed();
    });
    struct Key
    {
        const char *caption;
        int key;
        const char *text;
        int row;
        int column;
    };
    static const Key keys[] = {
        {"7", Qt::Key_7, "7", 1, 0}, {"8", Qt::Key_8, "8", 1, 1},
        {"9", Qt::Key_9, "9", 1, 2}, {"←", Qt::Key_Backspace, "\b", 1, 3},
        {"4", Qt::Key_4, "4", 2, 0}, {"5", Qt::Key_5, "5", 2, 1},
        {"6", Qt::Key_6, "6", 2, 2}, {"-", Qt::Key_Minus, "-", 2, 3},
        {"1", Qt::Key_1, "1", 3, 0}, {"2", Qt::Key_2, "2", 3, 1},
        {"3", Qt::Key_3, "3", 3, 2}, {".", Qt::Key_Period, ".", 3, 3},
        {"0", Qt::Key_0, "0", 4, 0}, {"回车", Qt::Key_Return, "\r", 4, 1},
    };
    for (const Key &k : keys) {
        auto *button = new QPushButton(QString::fromUtf8(k.caption), this);
        const QString text = QString::fromUtf8(k.text);
        QString name = text;
        if (k.key == Qt::Key_Backspace)
            name = QStringLiteral("Back");
        else if (k.key == Qt::Key_Return)
            name = QStringLiteral("Enter");
        else if (k.key == Qt::Key_Period)
            name = QStringLiteral("Dot");
        else if (k.key == Qt::Key_Minus)
            name = QStringLiteral("Minus");
        button->setObjectName(QStringLiteral("btnKey") + name);
        // A button that took the focus on a click would become the target of its own key.
        button->setFocusPolicy(Qt::NoFocus);
        button->setMinimumSize(44, 36);
        // Enter starts in column 1 and spans three columns, so it fills the row beside the 0 key
        // up to column 3.
        layout->addWidget(button, k.row, k.column, 1, k.key == Qt::Key_Return ? 3 : 1);
        const int key = k.key;
        connect(button, &QPushButton::clicked, this, [key, text] { typeKey(key, text); });
    }
    adjustSize();
}

void BillKeypadWidget::typeKey(int key, const QString &text)
{
    QWidget *target = QApplication::focusWidget();
    if (!target)
        return;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    // The press may have opened a cell editor, which now holds the focus.
    target = QApplication::focusWidget();
    if (!target)
        return;
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

void BillKeypadWidget::mousePressEvent(QMouseEvent *event)
{
    // The grab point is kept in the keypad's own coordinates, and mouseMoveEvent() holds that
    // point under the pointer.
    m_dragOffset = event->position().toPoint();
    QFrame::mousePressEvent(event);
}

void BillKeypadWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || !parentWidget())
        return;
    // Pointer in the parent less grab point gives the new top left corner: a keypad at x 100,
    // grabbed at 10 and now dragged to local x 30, goes to 130 - 10 = 120.
    QPoint target = mapToParent(event->position().toPoint()) - m_dragOffset;
    const QRect area = parentWidget()->rect();
    // The keypad stays wholly inside: 200 pixels wide in a parent of 800, its x runs from 0 to
    // 600. The inner qMax keeps the upper bound from turning negative when the parent is smaller
    // than the keypad.
    target.setX(qBound(0, target.x(), qMax(0, area.width() - width())));
    target.setY(qBound(0, target.y(), qMax(0, area.height() - height())));
    move(target);
}
