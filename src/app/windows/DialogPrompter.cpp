#include "DialogPrompter.h"

#include "FileDateProxyModel.h"
#include "TfrmInputBox.h"
#include "TfrmMsgDialog.h"
#include "TfrmProcess.h"

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>

DialogPrompter::~DialogPrompter()
{
    delete m_wait;
}

// A modal window is preferred, so a prompt opened from a dialog stacks above that dialog; the
// result can be null.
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
    // Only a question offers 是 and 否; a notice tells something and is closed like any other
    // information ("添加操作员成功…", the end of an import), not answered.
    if (kind != MessageKind::Question)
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

void DialogPrompter::prepareFileDialog(QFileDialog &dialog)
{
    // The proxy model and the column widths below work only on Qt's own widget dialog, not on a
    // native one. The dialog is the proxy's parent and deletes it.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setProxyModel(new FileDateProxyModel(&dialog));
    // Room for a Chinese file name and the whole date.
    if (auto *list = dialog.findChild<QTreeView *>(QStringLiteral("treeView"))) {
        list->header()->resizeSection(0, 260);
        list->header()->resizeSection(FileDateProxyModel::TypeColumn, 150);
        list->header()->resizeSection(FileDateProxyModel::DateColumn, 130);
    }
}

namespace {
QString chooseFile(QFileDialog &dialog)
{
    DialogPrompter::prepareFileDialog(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}
} // namespace

QString DialogPrompter::openFileName(const QString &title, const QString &filter)
{
    QFileDialog dialog(parentWindow(), title, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return chooseFile(dialog);
}

QString DialogPrompter::saveFileName(const QString &title, const QString &filter,
                                     const QString &suggestedName)
{
    QFileDialog dialog(parentWindow(), title, suggestedName, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    return chooseFile(dialog);
}

QString DialogPrompter::existingDirectory(const QString &title)
{
    QFileDialog dialog(parentWindow(), title);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return chooseFile(dialog);
}

void DialogPrompter::beginWait(const QString &waitText)
{
    // Only the outermost call creates the window; an inner one changes the text, and only if it
    // brings one. After begin, begin, end the depth is 1 and the window stays; the next end brings
    // 0 and removes it.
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
    // A surplus call at depth 0 returns before the decrement, so the counter cannot go negative.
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
