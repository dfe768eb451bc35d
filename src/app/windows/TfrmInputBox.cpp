/*
 * Builds a small modal dialog that asks for one line of text, hidden as it is typed when the
 * caller wants it masked. The static call creates the box on the stack, fills in the default text,
 * runs it and reads the field before the box is destroyed. Both buttons go through the dialog's
 * own accept and reject, whose result decides whether the typed text is handed back.
 */
#include "TfrmInputBox.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmInputBox::TfrmInputBox(const QString &title, const QString &prompt, bool masked,
                           QWidget *parent)
    : TfrmBase(parent)
{
    setObjectName(QStringLiteral("TfrmInputBox"));
    setWindowTitle(title);
    // Enter should confirm the box: Qt makes the first accept-role button the default when none is
    // set.
    setEnterMovesFocus(false);
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(prompt, this);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edtValue"));
    label->setBuddy(m_edit);
    if (masked)
        m_edit->setEchoMode(QLineEdit::Password);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole)
        ->setObjectName(QStringLiteral("btnOK"));
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(label);
    layout->addWidget(m_edit);
    layout->addWidget(buttons);
    setMinimumWidth(360);
}

QString TfrmInputBox::text() const
{
    return m_edit->text();
}

QString TfrmInputBox::ask(const QString &title, const QString &prompt, bool masked, QWidget *parent,
                          const QString &defaultText)
{
    TfrmInputBox box(title, prompt, masked, parent);
    box.m_edit->setText(defaultText);
    // Selected text is replaced by the first key typed, so a default costs the user no deleting.
    box.m_edit->selectAll();
    // Cancelling and confirming an empty field both give a text for which isEmpty() is true, so
    // the caller cannot tell them apart by that.
    return box.exec() == QDialog::Accepted ? box.text() : QString();
}
