#pragma once

#include "TfrmBase.h"

class QLabel;
class QPushButton;
class QFrame;

// The program's one message window: borderless and white, a title bar with a close button "X",
// the message, and the flat buttons "是" and "否". A message's last part that begins on a line of
// its own with AppError::detailLead() is shown under the message as a secondary detail line.
class TfrmMsgDialog : public TfrmBase
{
    Q_OBJECT

public:
    explicit TfrmMsgDialog(QWidget *parent = nullptr);

    // The window of ShowInfo, ShowWarning and ShowError: one button "关闭" at the right.
    void useCloseButtonOnly();
    // Shows the window modally; used by the real Prompter (DialogPrompter) only, windows show
    // messages through the Prompter. True when the user chose "是" (or pressed Enter).
    bool ShowMessage(const QString &sTitle, const QString &sMsg);
    // Sets title and message and sizes the window, without showing it.
    void prepare(const QString &sTitle, const QString &sMsg);

    bool bFlag() const { return m_bFlag; }

    static constexpr int MinWidth = 399;
    static constexpr int MinHeight = 187;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void answer(bool yes);
    void placeControls();

    QFrame *m_titleBar = nullptr;
    QLabel *m_lbTitle = nullptr;
    QPushButton *m_btnX = nullptr;
    QLabel *m_lbMsg = nullptr;
    // The engine's or the system's own text of an error, smaller and grey under the message.
    QLabel *m_lbDetail = nullptr;
    QPushButton *m_btnOK = nullptr;
    QPushButton *m_btnCancel = nullptr;
    bool m_bFlag = false;
    bool m_closeOnly = false;
    // Height of the message and its detail line together.
    int m_textHeight = 0;
    QPoint m_dragOffset;
};
