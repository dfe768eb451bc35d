/*
 * Shows a small frameless window with a wait text over the other windows. beginWait() displays it
 * and returns at once, the caller then does its work, and EndWait() closes it.
 */
#include "TfrmProcess.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>

TfrmProcess::TfrmProcess(QWidget *parent) : TfrmBase(parent)
{
    setObjectName(QStringLiteral("TfrmProcess"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFixedSize(513, 68);
    setStyleSheet(QStringLiteral("TfrmProcess { background: white; border: 1px solid #77b9f9; }"));

    auto *pale = new QFrame(this);
    pale->setObjectName(QStringLiteral("shpBack"));
    pale->setGeometry(6, 6, 501, 56);
    pale->setStyleSheet(QStringLiteral("#shpBack { background: #eaf4fe; border: none; }"));

    m_label = new QLabel(defaultText(), this);
    m_label->setObjectName(QStringLiteral("lbText"));
    m_label->setAlignment(Qt::AlignCenter);
    // The label covers the whole window, over the pale frame that leaves a 6-pixel border (6 + 501
    // + 6 = 513).
    m_label->setGeometry(0, 0, 513, 68);
    QFont f = m_label->font();
    f.setPointSize(f.pointSize() + 2);
    m_label->setFont(f);
}

void TfrmProcess::beginWait(const QString &waitText)
{
    if (!waitText.trimmed().isEmpty())
        m_label->setText(waitText);
    m_label->raise();
    show();
    raise();
    // The caller's work will keep the event loop from running, so pending paint events are handled
    // now. User input stays queued, so no click can start another action from here.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmProcess::EndWait()
{
    close();
}

QString TfrmProcess::text() const
{
    return m_label->text();
}
