#include "DialogPrompter.h"

#include "TfrmInputBox.h"
#include "TfrmMsgDialog.h"
#include "TfrmProcess.h"

#include <QApplication>
#include <QFileDialog>

DialogPrompter::~DialogPrompter()
{
    delete m_wait;
}

QWidget *DialogPrompter::parentWindow()
{
    QWidget *w = QApplication::activeModalWidget();
    if (!w)
        w = QApplication::activeWindow();
    return w;
}

bool DialogPrompter::showMessage(MessageKind kind, const QString &text, const QString &caption)
{
    // A message must never hide behind the wait window.
    if (m_wait && m_wait->isVisible())
        m_wait->hide();
    TfrmMsgDialog dialog(parentWindow());
    if (kind == MessageKind::Info || kind == MessageKind::Warning || kind == MessageKind::Error)
        dialog.useCloseButtonOnly();
    const bool answer = dialog.ShowMessage(caption, text);
    if (m_wait && m_waitDepth > 0)
        m_wait->show();
    return answer;
}

QString DialogPrompter::inputText(const QString &title, const QString &prompt, bool masked,
                                  const QString &defaultText)
{
    return TfrmInputBox::ask(title, prompt, masked, parentWindow(), defaultText);
}

QString DialogPrompter::openFileName(const QString &title, const QString &filter)
{
    return QFileDialog::getOpenFileName(parentWindow(), title, QString(), filter);
}

QString DialogPrompter::saveFileName(const QString &title, const QString &filter,
                                     const QString &suggestedName)
{
    return QFileDialog::getSaveFileName(parentWindow(), title, suggestedName, filter);
}

QString DialogPrompter::existingDirectory(const QString &title)
{
    return QFileDialog::getExistingDirectory(parentWindow(), title);
}

void DialogPrompter::beginWait(const QString &waitText)
{
    if (m_waitDepth++ > 0) {
        if (!waitText.trimmed().isEmpty() && m_wait)
            m_wait->beginWait(waitText);
        return;
    }
    if (!m_wait)
        m_wait = new TfrmProcess;
    m_wait->beginWait(waitText.trimmed().isEmpty() ? TfrmProcess::defaultText() : waitText);
}

void DialogPrompter::endWait()
{
    if (m_waitDepth == 0 || --m_waitDepth > 0)
        return;
    if (m_wait) {
        m_wait->EndWait();
        delete m_wait;
        m_wait = nullptr;
    }
}

int DialogPrompter::runDialog(QDialog &dialog)
{
    return dialog.exec();
}
