/*
 * Edits the name of one entry in a simple lookup list, where an entry has an id but no code to
 * type. m_id carries the identity: EditRecord() parses it from the code argument, SaveAddRecord()
 * receives it from the service, and saved() reports it. FType tells add() which list the entry
 * belongs to, so it must be set before a new entry is saved.
 */
#include "TfrmEditType.h"

#include "AppError.h"
#include "FieldLengths.h"
#include "LookupListService.h"
#include "Prompter.h"

#include <QLabel>
#include <QLineEdit>

TfrmEditType::TfrmEditType(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmBaseBaseInfoInput(dm, prompter, parent)
{
    setObjectName(QStringLiteral("frmEditType"));
    // Entries have no code of their own.
    edtCode->hide();
    lbCode->hide();
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setMaxLength(FieldLengths::Name);
    edtName->setMinimumWidth(220);
    addField(QStringLiteral("输入名称"), edtName);
    // Enter in the name saves instead of moving on.
    setEnterMovesFocus(false);
    connect(edtName, &QLineEdit::returnPressed, this, &TfrmEditType::save);
}

void TfrmEditType::AddRecord()
{
    TfrmBaseBaseInfoInput::AddRecord();
    // No entry exists yet; SaveAddRecord() fills in the real id.
    m_id = 0;
    edtName->setFocus();
    m_prompter.runDialog(*this);
}

void TfrmEditType::EditRecord(const QString &code)
{
    TfrmBaseBaseInfoInput::EditRecord(code);
    try {
        // toInt() gives 0 for text that is not a number. If the id has no entry, the method
        // returns without opening the window.
        m_id = code.toInt();
        const std::optional<QString> name = LookupListService(m_dm).name(m_id);
        if (!name)
            return;
        edtName->setText(name->trimmed());
        edtName->setFocus();
        m_prompter.runDialog(*this);
    } catch (const AppError &e) {
        m_prompter.ShowError(e.fullText());
    }
}

bool TfrmEditType::CheckInput()
{
    if (edtName->text().trimmed().isEmpty()) {
        m_prompter.ShowWarning(QStringLiteral("名称不能为空。"));
        edtName->setFocus();
        return false;
    }
    return true;
}

bool TfrmEditType::SaveAddRecord()
{
    try {
        m_id = LookupListService(m_dm).add(FType, edtName->text().trimmed());
    } catch (const AppError &e) {
        m_prompter.ShowWarning(QStringLiteral("提示：") + e.fullText());
        return false;
    }
    // Puts the cursor back in the name, ready for another entry if the window stays open.
    edtName->setFocus();
    Q_EMIT saved(m_id);
    return true;
}

bool TfrmEditType::SaveEditRecord()
{
    try {
        // Only the name changes; the id stays, so whatever refers to the entry by id is
        // unaffected.
        LookupListService(m_dm).rename(m_id, edtName->text().trimmed());
    } catch (const AppError &e) {
        m_prompter.ShowWarning(QStringLiteral("提示：") + e.fullText());
        return false;
    }
    Q_EMIT saved(m_id);
    return true;
}
