/*
 * Drives an entry window through three modes held in FOpt, which decides what the save button
 * does. Saving validates first, then calls the virtual insert or update that a derived window
 * overrides; an addition leaves the window open on an empty record, while an edit closes it.
 */
#include "TfrmBaseBaseInfoInput.h"

#include "AppError.h"
#include "Prompter.h"

#include <QLineEdit>
#include <QPushButton>

TfrmBaseBaseInfoInput::TfrmBaseBaseInfoInput(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmBaseInput(dm, prompter, parent)
{
    connect(btnAdd, &QPushButton::clicked, this, &TfrmBaseBaseInfoInput::newRecord);
    connect(btnSave, &QPushButton::clicked, this, &TfrmBaseBaseInfoInput::save);
}

void TfrmBaseBaseInfoInput::AddRecord()
{
    FOpt = otAdd;
    setWindowTitle(QStringLiteral("新增记录"));
    ClearInputControls(this);
}

void TfrmBaseBaseInfoInput::EditRecord(const QString &)
{
    FOpt = otEdit;
    // The add button leads to newRecord, which would switch the window from editing to adding.
    btnAdd->setEnabled(false);
    setWindowTitle(QStringLiteral("修改记录"));
}

void TfrmBaseBaseInfoInput::ViewRecord(const QString &)
{
    SetViewMode(this);
    FOpt = otView;
    setWindowTitle(QStringLiteral("查看记录"));
}

void TfrmBaseBaseInfoInput::newRecord()
{
    FOpt = otAdd;
    setWindowTitle(QStringLiteral("新增记录"));
    ClearInputControls(this);
    if (edtCode->isVisible() && edtCode->isEnabled())
        edtCode->setFocus();
    btnSave->setEnabled(true);
    btnAdd->setEnabled(false);
    // The code is set after the controls are cleared, and an empty one leaves the field untouched.
    const QString code = automaticCode();
    if (!code.isEmpty())
        edtCode->setText(code);
}

void TfrmBaseBaseInfoInput::save()
{
    // The check runs before the mode is looked at, so it also comes first in view mode.
    if (!CheckInput())
        return;
    switch (FOpt) {
    case otAdd:
        try {
            // On false or an AppError, newRecord is not reached and the typed values stay for
            // another try.
            if (SaveAddRecord()) {
                m_prompter.ShowInfo(QStringLiteral("保存成功，可继续录入下笔记录。"));
                newRecord();
                btnAdd->setEnabled(false);
            }
        } catch (const AppError &e) {
            m_prompter.ShowError(QStringLiteral("保存失败，错误信息：") + e.fullText());
        }
        return;
    case otEdit:
        try {
            if (SaveEditRecord()) {
                m_prompter.ShowInfo(QStringLiteral("保存成功，即将关闭该窗口。"));
                // accept closes the dialog with the accepted result, and only after a successful
                // update.
                accept();
            }
        } catch (const AppError &e) {
            m_prompter.ShowError(QStringLiteral("修改失败，错误信息：") + e.fullText());
        }
        return;
    case otView:
        m_prompter.ShowError(QStringLiteral("保存失败，不是新增或修改状态。"));
        return;
    }
}
