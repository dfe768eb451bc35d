#pragma once

#include <QDialog>

// Root of the program's windows: Enter moves the focus to the next control, as Tab does, except
// on buttons (Enter presses them), in lists and grids (Enter presses the default button), in
// multi-line text fields, and in fields marked with setOwnEnterAction() because Enter runs an
// action of their own.
class QFormLayout;
class QLayout;
class QPushButton;
class QVBoxLayout;

class TfrmBase : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmBase(QWidget *parent = nullptr);

    // A window that handles Enter itself switches the Enter-as-Tab behaviour off.
    void setEnterMovesFocus(bool on) { m_enterMovesFocus = on; }
    static void setOwnEnterAction(QWidget *field);

    // Marks a field that is filled by a picker button: clearing the window keeps its content.
    static void setKeptOnClear(QWidget *field);
    // Empties every edit field and memo of the window and sets every date field to now; combo
    // boxes and fields filled by pickers keep their content.
    static void ClearInputControls(QWidget *window);
    // View mode of an entry window: everything disabled except the buttons named btnClose and
    // btnPrint (any letter case).
    static void SetViewMode(QWidget *window);

protected:
    // A push button with its caption and object name. Only a window's own Enter handling presses
    // buttons: they are never pressed as the window's default by Enter in a field.
    QPushButton *addButton(const QString &name, const QString &caption);
    // A caption and its field as one row of a form; the caption is the field's buddy.
    void addFormRow(QFormLayout *form, const QString &caption, QWidget *field);
    // The window's layout: the body on top, the buttons in a row at the bottom right.
    QVBoxLayout *setBodyAndButtons(QLayout *body, const QList<QPushButton *> &buttons);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_enterMovesFocus = true;
};
