/*
 * Collects a name and a note for a new account set and has AccountSetService create it. save()
 * checks the name step by step, and a failed check leaves the window open with the focus back in
 * the name field. Once create() has been tried the window closes with Accepted whatever the
 * result, so the dialog's result code does not tell the caller whether a set was made.
 */
#include "TfrmAddDB.h"

#include "AccountSetService.h"
#include "AppError.h"
#include "FieldLengths.h"
#include "Prompter.h"

#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmAddDB::TfrmAddDB(AccountSetService &sets, Prompter &prompter, const QString &defaultPassword,
                     QWidget *parent)
    : TfrmBase(parent), m_sets(sets), m_prompter(prompter), m_defaultPassword(defaultPassword)
{
    setObjectName(QStringLiteral("TfrmAddDB"));
    setWindowTitle(QStringLiteral("新建账套"));

    m_edtName = new QLineEdit(this);
    m_edtName->setObjectName(QStringLiteral("edtName"));
    m_edtName->setMaxLength(FieldLengths::Name);
    m_edtNote = new QLineEdit(this);
    m_edtNote->setObjectName(QStringLiteral("edtNote"));
    m_edtNote->setMaxLength(FieldLengths::Note);

    auto *form = new QFormLayout;
    addFormRow(form, QStringLiteral("账套名称："), m_edtName);
    addFormRow(form, QStringLiteral("账套说明："), m_edtNote);

    QPushButton *btnOK = addButton(QStringLiteral("btnOK"), QStringLiteral("确定(&Y)"));
    QPushButton *btnCancel = addButton(QStringLiteral("btnCancel"), QStringLiteral("取消(&C)"));
    connect(btnOK, &QPushButton::clicked, this, &TfrmAddDB::save);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The fixed size constraint ties the window to its layout's size hint, so the minimum width
    // set next widens the whole window.
    setBodyAndButtons(form, {btnOK, btnCancel})->setSizeConstraint(QLayout::SetFixedSize);
    m_edtName->setMinimumWidth(280);
}

void TfrmAddDB::save()
{
    // Blanks around the name are dropped: " shop1 " is taken as "shop1", and blanks alone count as
    // empty.
    const QString name = m_edtName->text().trimmed();
    if (name.isEmpty()) {
        m_prompter.ShowWarning(QStringLiteral("请输入账套名称，请使用数字或字母。"));
        m_edtName->setFocus();
        return;
    }
    // Upper-casing makes the comparison ignore letter case, so "qcsale.fdb" is refused too.
    if (name.toUpper() == QStringLiteral("QCSALE.FDB")) {
        m_prompter.ShowWarning(
            QStringLiteral("该名称为系统内置账套，不能使用这个名称，请重新输入。"));
        m_edtName->setFocus();
        m_edtName->selectAll();
        return;
    }
    // The result is the message to show; an empty text means the name passed.
    const QString problem = AccountSetService::nameProblem(name);
    if (!problem.isEmpty()) {
        m_prompter.ShowWarning(problem);
        m_edtName->setFocus();
        m_edtName->selectAll();
        return;
    }
    if (QFile::exists(m_sets.accountSetPath(name))) {
        m_prompter.ShowWarning(QStringLiteral("该账套文件已存在，请重新输入。"));
        m_edtName->setFocus();
        m_edtName->selectAll();
        return;
    }
    // Failure arrives in two ways: a false result gives the plain message, an AppError adds its
    // own text.
    try {
        if (m_sets.create(name, m_edtNote->text().trimmed(), m_defaultPassword))
            m_prompter.ShowInfo(QStringLiteral("建立账套成功。"));
        else
            m_prompter.ShowError(QStringLiteral("建立账套失败。"));
    } catch (const AppError &e) {
        m_prompter.ShowError(QStringLiteral("建立账套失败。") + e.fullText());
    }
    accept();
}
