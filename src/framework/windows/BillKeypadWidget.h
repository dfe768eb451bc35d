#pragma once

#include <QFrame>

class QPushButton;

// The floating numeric keypad of the bill windows: its keys type into the focused field or cell,
// and dragging it moves it inside its window.
class BillKeypadWidget : public QFrame
{
    Q_OBJECT

public:
    explicit BillKeypadWidget(QWidget *parent);

    // Types one key into the widget that has the focus, as the keyboard would.
    static void typeKey(int key, const QString &text);

Q_SIGNALS:
    // The "X" button: the keypad hid itself.
    void closed();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QPoint m_dragOffset;
};
