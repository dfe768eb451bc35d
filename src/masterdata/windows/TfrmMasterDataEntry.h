#pragma once

#include "DataGrid.h"
#include "Session.h"
#include "Settings.h"
#include "TfrmBaseBaseInfoInput.h"

#include <QHash>
#include <QPointer>

class ButtonEdit;
class MasterDataService;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// The entry window of a coded master record (customer, employee, product): the automatic-code
// switch, the category picker, captions taken from the list grid, and the saved(code) report to
// the list.
class AppError;
class TfrmMasterDataEntry : public TfrmBaseBaseInfoInput
{
    Q_OBJECT

public:
    // What differs between the kinds of record.
    struct Config
    {
        // The automatic code: table, code column and prefix, the setting that switches it on and
        // its copy in the session.
        QString codeTable;
        QString codeField;
        QString codePrefix;
        Settings::Key autoCodeKey;
        int Session::*autoCode;
        QString autoCodeCaption;
        // The category tree the picker shows.
        QString classTable;
    };

    // Each prepares the window and shows it modally; an edit or view of a record that is gone
    // shows nothing.
    void AddRecord() override;
    void EditRecord(const QString &code) override;
    void ViewRecord(const QString &code) override;
    // The same preparation without showing the window; false (after the message) when the
    // record to edit or view is gone or cannot be read.
    void prepareAdd();
    bool prepareEdit(const QString &code);
    bool prepareView(const QString &code);

    // The labels take the titles the user gave the list's columns.
    void setCaptionGrid(DataGrid *grid) { m_captionGrid = grid; }

    // The automatic-code switch: stores the choice as the setting and fills or empties the code.
    void setAutoCode(bool on);
    // No code could be made: the user types this one, the stored setting is left alone.
    void autoCodeUnavailable();

Q_SIGNALS:
    // A record was stored under this code (added, changed or given a new code).
    void saved(const QString &code);

protected:
    TfrmMasterDataEntry(Tdm &dm, Prompter &prompter, const Config &config,
                        QWidget *parent = nullptr);

    // Fills the fields from the stored record; false when there is none. Throws AppError.
    virtual bool loadRecord(const QString &code) = 0;
    // Defaults of a new record, after the fields were emptied.
    virtual void presetNewRecord() {}
    // After the record to edit or view was loaded (FOpt tells which).
    virtual void recordLoaded(const QString &code) { Q_UNUSED(code); }

    QString automaticCode() override;
    // A new automatic code, "" when none can be made.
    QString freshCode();
    // The switch as the setting says, with the focus on the name when a code was made.
    void startAutoCode();
    // The code a new record is saved under: with the automatic code a fresh one, as another
    // workstation may have taken the code shown meanwhile.
    QString codeToSave(const QString &shownCode);
    // False, after the warning and with the focus on the field, when it holds only blanks.
    bool requireText(QLineEdit *field, const QString &warning);
    // False, after the warning and with the list open, when nothing is chosen.
    bool requireChoice(QComboBox *field, const QString &warning);
    // On adding: false, after the warning, when the typed code is taken.
    bool newCodeIsFree(MasterDataService &service, const QString &takenWarning);
    // Shows why a save was refused (prefix + the error); a record another workstation changed
    // since it was read may be read afresh from the code it was loaded under.
    void showSaveRefusal(const QString &prefix, const AppError &error, const QString &loadedCode);

    // A field with a picker button beside it; its text survives clearing for the next record.
    ButtonEdit *addPickerField(const QString &editName, QAbstractButton *button);
    // The category field: read-only, the button opens the category tree; closing it without a
    // choice empties the field.
    ButtonEdit *addClassField(const QString &editName, QAbstractButton *button);
    // A line edit with its caption, the caption following the list column of that field.
    QLineEdit *addEdit(const QString &name, const QString &caption, int maxLength,
                       const QString &field);
    // The caption of a field that follows the title of its list column.
    void setCaption(const QString &field, QLabel *label) { m_captions.insert(field, label); }
    void removeCaption(const QString &field) { m_captions.remove(field); }
    void applyGridCaptions(bool trimTitles = true);

    const Config m_config;
    QCheckBox *btnAutoCode = nullptr;
    QLineEdit *edtName = nullptr;

private:
    bool loadShowingErrors(const QString &code);

    QHash<QString, QLabel *> m_captions; // upper-case column -> caption label
    QPointer<DataGrid> m_captionGrid;
};
