/*
 * Shared behaviour of the master data entry windows: building fields, automatic codes, checks
 * before saving, and the prepare and show steps for adding, changing and viewing a record. The
 * prepare methods do the work without showing anything, and AddRecord, EditRecord and ViewRecord
 * run the dialog after them. Automatic numbering lives in three places that are kept in step: the
 * check box, the stored setting and a session field reached through a member pointer in the
 * Config.
 */
#include "TfrmMasterDataEntry.h"

#include "AppError.h"
#include "ButtonEdit.h"
#include "DataGrid.h"
#include "DataModuleWindows.h"
#include "InputMethodPolicy.h"
#include "MasterDataService.h"
#include "Prompter.h"
#include "RecordSetModel.h"
#include "Tdm.h"
#include "TfrmClassSelect.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

TfrmMasterDataEntry::TfrmMasterDataEntry(Tdm &dm, Prompter &prompter, const Config &config,
                                         QWidget *parent)
    : TfrmBaseBaseInfoInput(dm, prompter, parent), m_config(config)
{
    btnAutoCode = new QCheckBox(m_config.autoCodeCaption, this);
    btnAutoCode->setObjectName(QStringLiteral("btnAutoCode"));
    // The clicked signal comes from the user's click and not from setChecked, so setAutoCode can
    // set the box itself without being called again.
    connect(btnAutoCode, &QCheckBox::clicked, this, &TfrmMasterDataEntry::setAutoCode);
}

ButtonEdit *TfrmMasterDataEntry::addPickerField(const QString &editName, QAbstractButton *button)
{
    return new ButtonEdit(editName, button, this);
}

ButtonEdit *TfrmMasterDataEntry::addClassField(const QString &editName, QAbstractButton *button)
{
    ButtonEdit *field = addPickerField(editName, button);
    // The edit is made pick-only with a callback that clicks the button, so both ways into the
    // field end in the one handler connected below.
    QLineEdit *edit = field->lineEdit();
    // The category is only ever chosen in the category window.
    InputMethodPolicy::pickOnly(edit, [button] { button->click(); });
    connect(button, &QAbstractButton::clicked, this, [this, edit] {
        TfrmClassSelect picker(m_dm, m_prompter, this);
        picker.ShowMe(m_config.classTable);
        // Whatever the picker returns replaces the old text, so an empty result clears the field.
        edit->setText(picker.GetClass());
    });
    return field;
}

QLineEdit *TfrmMasterDataEntry::addEdit(const QString &name, const QString &caption, int maxLength,
                                        const QString &field)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setMaxLength(maxLength);
    edit->setMinimumWidth(300);
    // The label is registered under the table field so that applyGridCaptions can later give it
    // the title of the matching grid column.
    setCaption(field, addField(caption, edit));
    return edit;
}

// Labels take over the grid's column titles. Without an open grid model, or with a blank title, a
// label keeps the caption it was built with. The lookup uses the upper-case field name.
void TfrmMasterDataEntry::applyGridCaptions(bool trimTitles)
{
    if (!m_captionGrid || !m_captionGrid->model() || !m_captionGrid->model()->isOpen())
        return;
    for (const DataGrid::Column &column : m_captionGrid->columns()) {
        QLabel *label = m_captions.value(column.field.toUpper());
        if (label && !column.title.trimmed().isEmpty())
            label->setText(trimTitles ? column.title.trimmed() : column.title);
    }
}

QString TfrmMasterDataEntry::freshCode()
{
    return DataModuleWindows::GetAutoCode(m_dm, m_prompter, m_config.codeTable, m_config.codeField,
                                          m_config.codePrefix);
}

// Returns an empty string both when numbering is off and when no code could be made; in the second
// case the code field is also opened for typing.
QString TfrmMasterDataEntry::automaticCode()
{
    if (!btnAutoCode->isChecked())
        return QString();
    const QString code = freshCode();
    if (code.isEmpty())
        autoCodeUnavailable();
    return code;
}

void TfrmMasterDataEntry::autoCodeUnavailable()
{
    // Only this record is typed by hand: the setting stays as the user chose it, so the next
    // start (after the odd code is corrected) numbers automatically again.
    btnAutoCode->setChecked(false);
    edtCode->setEnabled(true);
}

void TfrmMasterDataEntry::setAutoCode(bool on)
{
    btnAutoCode->setChecked(on);
    try {
        m_dm.settings().writeInteger(m_config.autoCodeKey, on ? 1 : 0);
    } catch (const AppError &e) {
        m_prompter.ShowError(e.fullText());
    }
    // The session is updated even if writing the setting failed, so the choice holds for this run.
    m_dm.session().*m_config.autoCode = on ? 1 : 0;
    edtCode->setEnabled(!on);
    if (!on) {
        // Turning numbering off removes the proposed code, leaving the user an empty, enabled
        // field.
        edtCode->clear();
        return;
    }
    // A code that cannot be made (a hand-typed code spoils the numbering): the user types one.
    const QString code = freshCode();
    edtCode->setText(code);
    if (code.isEmpty())
        autoCodeUnavailable();
}

void TfrmMasterDataEntry::startAutoCode()
{
    if (m_dm.session().*m_config.autoCode == 1) {
        setAutoCode(true);
        // setAutoCode may have cleared the box again because no code could be made. The focus
        // moves to the name only if a code is there; otherwise it stays on the code field, where
        // prepareAdd put it.
        if (btnAutoCode->isChecked())
            edtName->setFocus();
    } else {
        btnAutoCode->setChecked(false);
        edtCode->setEnabled(true);
    }
}

// Makes the code anew at the moment of saving, because the one shown since the window opened may
// have been used meanwhile. If none can be made, the shown code is kept.
QString TfrmMasterDataEntry::codeToSave(const QString &shownCode)
{
    if (!btnAutoCode->isChecked())
        return shownCode;
    const QString fresh = freshCode();
    return fresh.isEmpty() ? shownCode : fresh;
}

bool TfrmMasterDataEntry::requireText(QLineEdit *field, const QString &warning)
{
    // Text of spaces alone counts as empty; the field's content is not changed.
    if (!field->text().trimmed().isEmpty())
        return true;
    m_prompter.ShowWarning(warning);
    field->setFocus();
    return false;
}

bool TfrmMasterDataEntry::requireChoice(QComboBox *field, const QString &warning)
{
    if (!field->currentText().trimmed().isEmpty())
        return true;
    m_prompter.ShowWarning(warning);
    field->showPopup();
    return false;
}

bool TfrmMasterDataEntry::newCodeIsFree(MasterDataService &service, const QString &takenWarning)
{
    // Only a new record needs the query. When an existing one is changed, its own code would be
    // found and reported as taken.
    if (FOpt != otAdd)
        return true;
    bool exists = false;
    try {
        exists = service.codeExists(edtCode->text());
    } catch (const AppError &e) {
        m_prompter.ShowError(e.fullText());
        // A failed query counts as not free, so saving doesn't go on without knowing.
        return false;
    }
    if (exists) {
        m_prompter.ShowWarning(takenWarning);
        edtCode->setFocus();
        edtCode->selectAll();
        return false;
    }
    return true;
}

void TfrmMasterDataEntry::showSaveRefusal(const QString &prefix, const AppError &error,
                                          const QString &loadedCode)
{
    m_prompter.ShowWarning(prefix + error.fullText());
    // Reloading is offered only when the record was changed elsewhere; other refusals leave the
    // user's input in place to be corrected.
    if (error.message() != MasterDataService::RecordChanged)
        return;
    if (m_prompter.AskYesNo(QStringLiteral("是否重新读取该记录的最新内容？重新读取后本窗口中的修改"
                                           "将被放弃。")))
        loadShowingErrors(loadedCode);
}

bool TfrmMasterDataEntry::loadShowingErrors(const QString &code)
{
    try {
        return loadRecord(code);
    } catch (const AppError &e) {
        m_prompter.ShowError(e.fullText());
        return false;
    }
}

// The order matters: presets go in before numbering starts, and the focus is set on the code first
// so that startAutoCode can move it on to the name.
void TfrmMasterDataEntry::prepareAdd()
{
    // The qualified call is needed: plain AddRecord would resolve to this class's own method,
    // which calls prepareAdd again without end.
    TfrmBaseBaseInfoInput::AddRecord();
    applyGridCaptions();
    presetNewRecord();
    edtCode->setFocus();
    startAutoCode();
}

void TfrmMasterDataEntry::AddRecord()
{
    prepareAdd();
    m_prompter.runDialog(*this);
}

bool TfrmMasterDataEntry::prepareEdit(const QString &code)
{
    TfrmBaseBaseInfoInput::EditRecord(code);
    applyGridCaptions();
    // An existing record keeps its code, so numbering can't be switched on while it is being
    // changed.
    btnAutoCode->setEnabled(false);
    // On failure the error has already been shown, and false keeps EditRecord from opening the
    // window; recordLoaded runs only for a record that was read.
    if (!loadShowingErrors(code))
        return false;
    recordLoaded(code);
    edtName->setFocus();
    return true;
}

void TfrmMasterDataEntry::EditRecord(const QString &code)
{
    if (prepareEdit(code))
        m_prompter.runDialog(*this);
}

bool TfrmMasterDataEntry::prepareView(const QString &code)
{
    applyGridCaptions();
    if (!loadShowingErrors(code))
        return false;
    // Unlike in prepareEdit, the base call comes after the load, so a record that can't be read
    // never reaches it.
    TfrmBaseBaseInfoInput::ViewRecord(code);
    recordLoaded(code);
    return true;
}

void TfrmMasterDataEntry::ViewRecord(const QString &code)
{
    if (prepareView(code))
        m_prompter.runDialog(*this);
}
