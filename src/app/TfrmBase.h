#pragma once

#include <QDialog>

// Root of the program's windows: Enter moves the focus to the next control, as Tab does, except
// on buttons (Enter presses them), in multi-line text fields, and in fields marked with
// setOwnEnterAction() because Enter runs an action of their own.
class TfrmBase : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmBase(QWidget *parent = nullptr);

    // A window that handles Enter itself switches the Enter-as-Tab behaviour off.
    void setEnterMovesFocus(bool on) { m_enterMovesFocus = on; }
    static void setOwnEnterAction(QWidget *field);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_enterMovesFocus = true;
};
