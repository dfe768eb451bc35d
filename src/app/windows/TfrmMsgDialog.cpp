/*
 * Shows a frameless message box with a drawn title bar and returns a yes or no answer. ShowMessage
 * has prepare split the text into message and detail, measure both and fix the window size, then
 * blocks in exec. Buttons and the Enter and Esc keys all end in answer, which stores the result in
 * m_bFlag before closing. placeControls positions everything by hand from the window size,
 * m_textHeight and m_closeOnly, so it must run again after any of these changes.
 */
#include "TfrmMsgDialog.h"

#include "AppError.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace {
constexpr int kTitleHeight = 30;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 28;
// Used both for measuring in prepare and for positioning in placeControls; the two must agree or
// the detail would not fit the space reserved for it.
constexpr int kDetailGap = 8;
constexpr int kDetailMaxWidth = 560;

QString buttonStyle(const QColor &normal, const QColor &hover, const QColor &text)
{
    // QColor::name() yields the #rrggbb form, so QColor(119, 185, 249) becomes #77b9f9, the colour
    // of the title bar.
    return QStringLiteral("QPushButton { background: %1; color: %3; border: none; }"
                          "QPushButton:hover { background: %2; }")
        .arg(normal.name(), hover.name(), text.name());
}
} // namespace

TfrmMsgDialog::TfrmMsgDialog(QWidget *parent) : TfrmBase(parent)
{
    setObjectName(QStringLiteral("TfrmMsgDialog"));
    // Enter answers this dialog, so it must not be used to move between fields.
    setEnterMovesFocus(false);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setStyleSheet(QStringLiteral("TfrmMsgDialog { border: 1px solid #77b9f9; }"));

    m_titleBar = new QFrame(this);
    m_titleBar->setObjectName(QStringLiteral("pnlTitle"));
    m_titleBar->setStyleSheet(QStringLiteral("#pnlTitle { background: #77b9f9; }"));
    // A frameless window has no system title bar to drag, so eventFilter does the moving from this
    // frame's mouse events.
    m_titleBar->installEventFilter(this);

    m_lbTitle = new QLabel(m_titleBar);
    m_lbTitle->setObjectName(QStringLiteral("lbTitle"));
    m_lbTitle->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    // Presses on the caption go to the title bar behind it, so dragging works from the text as
    // well.
    m_lbTitle->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_btnX = new QPushButton(QStringLiteral("X"), m_titleBar);
    m_btnX->setObjectName(QStringLiteral("btnX"));
    m_btnX->setFlat(true);
    m_btnX->setFocusPolicy(Qt::NoFocus);
    m_btnX->setStyleSheet(QStringLiteral("QPushButton { color: white; border: none; }"
                                         "QPushButton:hover { background: #238cf5; }"));
    connect(m_btnX, &QPushButton::clicked, this, [this] { answer(false); });

    m_lbMsg = new QLabel(this);
    m_lbMsg->setObjectName(QStringLiteral("lbMsg"));
    // Plain text keeps characters such as < in a message from being read as markup. With wrapping
    // off, the label's natural width can decide the window's width.
    m_lbMsg->setTextFormat(Qt::PlainText);
    m_lbMsg->setWordWrap(false);

    m_lbDetail = new QLabel(this);
    m_lbDetail->setObjectName(QStringLiteral("lbDetail"));
    m_lbDetail->setTextFormat(Qt::PlainText);
    m_lbDetail->setWordWrap(true);
    m_lbDetail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_lbDetail->setStyleSheet(QStringLiteral("color: #808080;"));
    QFont detailFont = m_lbDetail->font();
    detailFont.setPointSizeF(detailFont.pointSizeF() * 0.9);
    m_lbDetail->setFont(detailFont);
    m_lbDetail->hide();

    m_btnOK = new QPushButton(QStringLiteral("是"), this);
    m_btnOK->setObjectName(QStringLiteral("btnOK"));
    m_btnOK->setFlat(true);
    m_btnOK->setStyleSheet(
        buttonStyle(QColor(119, 185, 249), QColor(35, 140, 245), QColor(Qt::white)));
    connect(m_btnOK, &QPushButton::clicked, this, [this] { answer(true); });

    m_btnCancel = new QPushButton(QStringLiteral("否"), this);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    m_btnCancel->setFlat(true);
    m_btnCancel->setStyleSheet(
        buttonStyle(QColor(209, 209, 209), QColor(156, 156, 156), QColor(Qt::black)));
    connect(m_btnCancel, &QPushButton::clicked, this, [this] { answer(false); });

    // Enter always means "是" and Esc "X", whichever button the mouse last touched: the keys
    // are handled by the window, never by a focused button.
    m_btnOK->setFocusPolicy(Qt::NoFocus);
    m_btnCancel->setFocusPolicy(Qt::NoFocus);
    setFocusPolicy(Qt::StrongFocus);
}

void TfrmMsgDialog::useCloseButtonOnly()
{
    // One way only: nothing here brings the second button back. The remaining button and Enter
    // still answer true, while X and Esc answer false.
    m_closeOnly = true;
    m_btnCancel->hide();
    m_btnOK->setText(QStringLiteral("关闭"));
    placeControls();
}

void TfrmMsgDialog::prepare(const QString &sTitle, const QString &sMsg)
{
    m_lbTitle->setText(sTitle);
    setWindowTitle(sTitle);
    // The detail line (an engine's text, a file system's reason) is for whoever helps the user:
    // it stays readable and can be copied, but the program's own message comes first.
    const QString lead = QLatin1Char('\n') + AppError::detailLead();
    // The detail starts at its lead on a new line. If that line break is at position 5, the
    // message is the first 5 characters and the detail starts at 6, with the lead kept and the
    // break dropped.
    const qsizetype at = sMsg.indexOf(lead);
    m_lbMsg->setText(at < 0 ? sMsg : sMsg.left(at));
    m_lbMsg->adjustSize();
    int textWidth = m_lbMsg->width();
    int textHeight = m_lbMsg->height();
    if (at < 0) {
        m_lbDetail->clear();
        m_lbDetail->hide();
    } else {
        m_lbDetail->setText(sMsg.mid(at + 1));
        // The detail is at least as wide as the message and at most 560. With a message of 200, a
        // detail line of 900 gets 560 and wraps, while one of 150 gets 200.
        const int detailWidth = qMin(
            kDetailMaxWidth,
            qMax(textWidth, m_lbDetail->fontMetrics().horizontalAdvance(m_lbDetail->text()) + 4));
        m_lbDetail->setFixedWidth(detailWidth);
        // The height depends on the wrapped width, so the width has to be fixed first.
        m_lbDetail->setFixedHeight(m_lbDetail->heightForWidth(detailWidth));
        m_lbDetail->show();
        textWidth = qMax(textWidth, detailWidth);
        textHeight += kDetailGap + m_lbDetail->height();
    }
    m_textHeight = textHeight;
    const int w = qMax(MinWidth, textWidth + 120);
    // The 100 covers title bar, buttons and margins. For a text 60 high and a window of 160, the
    // text runs from 45 to 105 and the buttons start at 117.
    const int h = qMax(MinHeight, textHeight + 100);
    setFixedSize(w, h);
    // Called directly because setFixedSize brings no resize event when the size is unchanged,
    // although the text may differ.
    placeControls();
}

bool TfrmMsgDialog::ShowMessage(const QString &sTitle, const QString &sMsg)
{
    prepare(sTitle, sMsg);
    QApplication::beep();
    // The buttons take no focus, so the window itself must have it for keyPressEvent to receive
    // Enter and Esc.
    setFocus();
    exec();
    // The result is the flag written by answer; the return code of exec is not used.
    return m_bFlag;
}

void TfrmMsgDialog::placeControls()
{
    const int w = width();
    const int h = height();
    m_titleBar->setGeometry(0, 0, w, kTitleHeight);
    m_lbTitle->setGeometry(10, 0, w - 50, kTitleHeight);
    m_btnX->setGeometry(w - kTitleHeight, 0, kTitleHeight, kTitleHeight);
    // The message sits between the title bar and the buttons, indented like a letter.
    const int top =
        kTitleHeight + qMax(15, (h - kTitleHeight - kButtonHeight - 20 - m_textHeight) / 2);
    m_lbMsg->move(60, top);
    m_lbDetail->move(60, top + m_lbMsg->height() + kDetailGap);
    const int buttonsTop = h - kButtonHeight - 15;
    // At a width of 400 the right-hand place starts at 305 and the left-hand one at 220, leaving a
    // gap of 10. A lone button takes the right-hand place.
    if (m_closeOnly) {
        m_btnOK->setGeometry(w - 20 - kButtonWidth, buttonsTop, kButtonWidth, kButtonHeight);
    } else {
        m_btnCancel->setGeometry(w - 20 - kButtonWidth, buttonsTop, kButtonWidth, kButtonHeight);
        m_btnOK->setGeometry(w - 30 - 2 * kButtonWidth, buttonsTop, kButtonWidth, kButtonHeight);
    }
}

void TfrmMsgDialog::resizeEvent(QResizeEvent *event)
{
    TfrmBase::resizeEvent(event);
    placeControls();
}

void TfrmMsgDialog::answer(bool yes)
{
    // Stored first, because accept and reject end the exec that ShowMessage is waiting in.
    m_bFlag = yes;
    if (yes)
        accept();
    else
        reject();
}

void TfrmMsgDialog::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        answer(true);
        return;
    // Handled here rather than left to QDialog, whose own Esc handling would close the window
    // without setting the flag.
    case Qt::Key_Escape:
        answer(false);
        return;
    default:
        TfrmBase::keyPressEvent(event);
    }
}

bool TfrmMsgDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The window is dragged by its title bar.
    if (watched == m_titleBar) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // Remembers where inside the window it was grabbed. Pressed at (500, 310) with the
            // window at (400, 300), the offset is (100, 10); moving the pointer to (520, 330) puts
            // the window at (420, 320).
            m_dragOffset = mouse->globalPosition().toPoint() - frameGeometry().topLeft();
            return true;
        }
        if (event->type() == QEvent::MouseMove) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->buttons() & Qt::LeftButton)
                move(mouse->globalPosition().toPoint() - m_dragOffset);
            return true;
        }
    }
    return TfrmBase::eventFilter(watched, event);
}
