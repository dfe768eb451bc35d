/*
 * Builds the employee entry window over TfrmBaseBaseInfoInput and passes its contents to and from
 * EmployeeService. The open methods fill the fields and then block in exec, while CheckInput and
 * the save methods read the fields back through record. Unlike a plain key field, the code may be
 * edited, so m_oldCode keeps the one the row was loaded under. The window can also make the
 * employee the default handler of bills, which goes to the settings and the session and not to the
 * employee's row.
 */
#include "TfrmEditEmployee.h"

#include "AppError.h"
#include "ClassTree.h"
#include "DataGrid.h"
#include "EmployeeService.h"
#include "FieldLengths.h"
#include "PinyinInitials.h"
#include "Prompter.h"
#include "RecordSetModel.h"
#include "Session.h"
#include "Settings.h"
#include "Tdm.h"
#include "TfrmClassSelect.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
// Sex is stored as this very text, while the working state is only compared with its constant and
// stored as a flag. Changing a sex text would no longer match the rows already stored.
const QString Male = QStringLiteral("男性");
const QString Female = QStringLiteral("女性");
const QString Working = QStringLiteral("在职");
const QString Resigned = QStringLiteral("离职");

// A list whose value is only chosen, never typed: keys other than focus moves are swallowed.
class ChoiceComboBox : public QComboBox
{
public:
    using QComboBox::QComboBox;

protected:
    // Forwards the four keys that move on and drops the rest, so a stray letter or arrow key
    // cannot change the choice.
    void keyPressEvent(QKeyEvent *event) override
    {
        switch (event->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            QComboBox::keyPressEvent(event);
            break;
        default:
            event->accept();
        }
    }
};
} // namespace

TfrmEditEmployee::TfrmEditEmployee(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmBaseBaseInfoInput(dm, prompter, parent)
{
    setObjectName(QStringLiteral("TfrmEditEmployee"));
    lbCode->setText(QStringLiteral("职员工号"));
    m_labels.insert(QStringLiteral("EMPCODE"), lbCode);

    btnAutoCode = new QCheckBox(QStringLiteral("工号自动编码"), this);
    btnAutoCode->setObjectName(QStringLiteral("btnAutoCode"));
    // setAutoCode changes the box through setChecked, which does not emit clicked, so the slot is
    // not entered a second time.
    connect(btnAutoCode, &QCheckBox::clicked, this, &TfrmEditEmployee::setAutoCode);
    // The row is taken out without deleting its widgets, so the same label and edit can return
    // beside the check box.
    const QFormLayout::TakeRowResult codeRow = fieldsLayout()->takeRow(0);
    Q_UNUSED(codeRow);
    auto *codeBox = new QHBoxLayout;
    codeBox->addWidget(edtCode, 1);
    codeBox->addWidget(btnAutoCode);
    fieldsLayout()->insertRow(0, lbCode, codeBox);

    edtName = addEdit(QStringLiteral("edtName"), QStringLiteral("职员姓名"), FieldLengths::Name,
                      QStringLiteral("EMPNAME"));
    // edtIMCode is created further down. The lambda reads the member when the signal comes, so
    // this works as long as nothing sets the name before the constructor gets there.
    connect(edtName, &QLineEdit::textChanged, this, [this](const QString &name) {
        edtIMCode->setText(PinyinInitials(name, PinyinUnknownAsQuestionMark, 255).trimmed());
    });

    cbbSex = new ChoiceComboBox(this);
    cbbSex->setObjectName(QStringLiteral("cbbSex"));
    cbbSex->addItems({Male, Female});
    m_labels.insert(QStringLiteral("EMPSEX"), addField(QStringLiteral("职员性别 "), cbbSex));

    edtPhone = addEdit(QStringLiteral("edtPhone"), QStringLiteral("联系电话"), FieldLengths::Phone,
                       QStringLiteral("EMPPHONE"));
    edtAddr = addEdit(QStringLiteral("edtAddr"), QStringLiteral("联系地址"), FieldLengths::Address,
                      QStringLiteral("EMPADDR"));

    dDate = new QDateEdit(this);
    dDate->setObjectName(QStringLiteral("dDate"));
    dDate->setCalendarPopup(true);
    dDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // Today is the proposal for a new employee, and it also remains when a loaded record has no
    // valid date.
    dDate->setDate(QDate::currentDate());
    m_labels.insert(QStringLiteral("EMPINDATE"), addField(QStringLiteral("入职日期"), dDate));

    cbbState = new ChoiceComboBox(this);
    cbbState->setObjectName(QStringLiteral("cbbState"));
    cbbState->addItems({Working, Resigned});
    m_labels.insert(QStringLiteral("EMPSTATE"), addField(QStringLiteral("在职状态"), cbbState));

    // The department is picked from the tree, never typed.
    edtClass = new QLineEdit(this);
    edtClass->setObjectName(QStringLiteral("edtClass"));
    // Read-only keeps out typed text, which record could not be sure to turn into a category id.
    edtClass->setReadOnly(true);
    auto *btnSelClass = new QPushButton(QStringLiteral("..."), this);
    btnSelClass->setObjectName(QStringLiteral("btnSelClass"));
    // Without this, Enter in a line edit could open the picker, as dialogs treat push buttons as
    // auto-default.
    btnSelClass->setAutoDefault(false);
    btnSelClass->setFixedWidth(32);
    connect(btnSelClass, &QPushButton::clicked, this, &TfrmEditEmployee::chooseClass);
    auto *classBox = new QHBoxLayout;
    classBox->addWidget(edtClass, 1);
    classBox->addWidget(btnSelClass);
    auto *lbClass = new QLabel(QStringLiteral("所属部门"), this);
    lbClass->setBuddy(edtClass);
    fieldsLayout()->addRow(lbClass, classBox);

    edtIMCode = addEdit(QStringLiteral("edtIMCode"), QStringLiteral("拼音简码"), FieldLengths::Name,
                        QStringLiteral("IMCODE"));

    mmNote = new QPlainTextEdit(this);
    mmNote->setObjectName(QStringLiteral("mmNote"));
    mmNote->setFixedHeight(70);
    // A memo has no maximum length of its own: what the column cannot hold is not accepted.
    connect(mmNote, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = mmNote->toPlainText();
        // Setting the shortened text below emits textChanged again. That inner call finds the
        // length equal to the limit and returns here, which ends the recursion.
        if (text.size() <= FieldLengths::Note)
            return;
        mmNote->setPlainText(text.left(FieldLengths::Note));
        // setPlainText puts the cursor at the start, so without this the next character typed
        // would land in front of the text.
        mmNote->moveCursor(QTextCursor::End);
    });
    m_labels.insert(QStringLiteral("EMPNOTE"), addField(QStringLiteral("备注说明 "), mmNote));

    btnDefault = new QCheckBox(QStringLiteral("设为单据的默认经手人"), this);
    btnDefault->setObjectName(QStringLiteral("btnDefault"));
    // The box has no column in the employee table, so its label is not registered for the list's
    // titles.
    fieldsLayout()->addRow(QString(), btnDefault);
}

// Makes a line edit with a length limit and files its label under the column's upper-case name for
// applyGridCaptions.
QLineEdit *TfrmEditEmployee::addEdit(const QString &name, const QString &caption, int maxLength,
                                     const QString &field)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setMaxLength(maxLength);
    edit->setMinimumWidth(300);
    m_labels.insert(field, addField(caption, edit));
    return edit;
}

// Replaces captions by the titles of the list's columns. Without a living grid with an open model,
// the built-in captions stay.
void TfrmEditEmployee::applyGridCaptions()
{
    if (!m_captionGrid || !m_captionGrid->model() || !m_captionGrid->model()->isOpen())
        return;
    for (const DataGrid::Column &column : m_captionGrid->columns()) {
        // value() gives null for a column that has no label here, such as one the window does not
        // show.
        QLabel *label = m_labels.value(column.field.toUpper());
        if (label && !column.title.trimmed().isEmpty())
            label->setText(column.title.trimmed());
    }
}

// Supplies the code for a further new employee and, as a side effect, restores the department. An
// empty result leaves the code to the user, with the switch turned off if it was on.
QString TfrmEditEmployee::automaticCode()
{
    // "新增" after a saved employee: the department stays for the next one.
    if (!m_keptClass.isEmpty())
        edtClass->setText(m_keptClass);
    if (!btnAutoCode->isChecked())
        return QString();
    const QString code = m_dm.GetAutoCode(QStringLiteral("ZlEmployee"), QStringLiteral("EmpCode"),
                                          QStringLiteral("E"));
    if (code.isEmpty())
        setAutoCode(false);
    return code;
}

// Brings the check box, the setting, the session and the code field to the same state. When
// turning on yields no code, the nested call with false undoes all four: setting and session go
// back to 0, and the field is cleared and enabled.
void TfrmEditEmployee::setAutoCode(bool on)
{
    btnAutoCode->setChecked(on);
    try {
        m_dm.settings().writeInteger(Settings::Key::AutoEmpCode, on ? 1 : 0);
    } catch (const AppError &e) {
        // Only reported. The session value below is set regardless, so the switch works until the
        // program ends.
        m_prompter.ShowError(e.fullText());
    }
    m_dm.session().AutoEmpCode = on ? 1 : 0;
    // A generated code cannot be typed over; the field opens only when the switch is off.
    edtCode->setEnabled(!on);
    if (!on) {
        edtCode->clear();
        return;
    }
    const QString code = m_dm.GetAutoCode(QStringLiteral("ZlEmployee"), QStringLiteral("EmpCode"),
                                          QStringLiteral("E"));
    edtCode->setText(code);
    // No code could be made: the user types one, and the switch stays off.
    if (code.isEmpty())
        setAutoCode(false);
}

// Opens the window for a new employee with the defaults male and working. Everything has to be set
// before exec, which does not return until the window is closed.
void TfrmEditEmployee::AddRecord()
{
    TfrmBaseBaseInfoInput::AddRecord();
    applyGridCaptions();
    // A new employee has no row to find, so no code from an earlier edit may remain.
    m_oldCode.clear();
    cbbSex->setCurrentText(Male);
    cbbState->setCurrentText(Working);
    edtCode->setFocus();
    if (m_dm.session().AutoEmpCode == 1) {
        setAutoCode(true);
        // Tested again because setAutoCode turns the switch off when no code could be made. The
        // focus then remains on the code field.
        if (btnAutoCode->isChecked())
            edtName->setFocus();
    } else {
        // The saved setting is already off, so only the widgets are adjusted and nothing is
        // written.
        btnAutoCode->setChecked(false);
        edtCode->setEnabled(true);
    }
    exec();
}

// Loads an employee for change. If the row is gone or the load fails, the method returns before
// exec and no window is shown.
void TfrmEditEmployee::EditRecord(const QString &code)
{
    TfrmBaseBaseInfoInput::EditRecord(code);
    applyGridCaptions();
    // The code stays editable: notes name their handler, not the code.
    btnAutoCode->setEnabled(false);
    try {
        const std::optional<EmployeeRecord> found = EmployeeService(m_dm).load(code);
        if (!found)
            return;
        fill(*found);
    } catch (const AppError &e) {
        m_prompter.ShowError(e.fullText());
        return;
    }
    // The key for the later update. It is kept apart from edtCode, whose text the user may change.
    m_oldCode = code;
    // The default handler is known by name, so the comparison needs the name field and must follow
    // fill.
    btnDefault->setChecked(m_dm.session().DefaultEmp.trimmed() == edtName->text().trimmed());
    edtName->setFocus();
    exec();
}

// Loads and fills first, and lets the base class set up the view only when there is something to
// show.
void TfrmEditEmployee::ViewRecord(const QString &code)
{
    applyGridCaptions();
    try {
        const std::optional<EmployeeRecord> found = EmployeeService(m_dm).load(code);
        if (!found)
            return;
        fill(*found);
    } catch (const AppError &e) {
        m_prompter.ShowError(e.fullText());
        return;
    }
    btnDefault->setChecked(m_dm.session().DefaultEmp.trimmed() == edtName->text().trimmed());
    TfrmBaseBaseInfoInput::ViewRecord(code);
    exec();
}

// Puts a record into the fields. The initials come after the name, because setting the name
// recomputes them and would overwrite the stored ones.
void TfrmEditEmployee::fill(const EmployeeRecord &r)
{
    edtCode->setText(r.code);
    edtName->setText(r.name);
    cbbSex->setCurrentText(r.sex);
    edtPhone->setText(r.phone);
    edtAddr->setText(r.addr);
    // A row without a date gives an invalid QDate, and the field then keeps the date it already
    // shows.
    if (r.inDate.isValid())
        dDate->setDate(r.inDate);
    cbbState->setCurrentText(r.state ? Working : Resigned);
    mmNote->setPlainText(r.note);
    // From here on the department exists only as this text; record derives the id from it again.
    edtClass->setText(m_dm.GetZlClassCodeAndName(QStringLiteral("zlemployeeclass"), r.classId));
    edtIMCode->setText(r.imCode);
}

// Gathers the fields into a record without judging them. The code is the one now typed, which
// during an edit may differ from m_oldCode.
EmployeeRecord TfrmEditEmployee::record() const
{
    EmployeeRecord r;
    r.code = edtCode->text().trimmed();
    r.name = edtName->text().trimmed();
    r.sex = cbbSex->currentText();
    r.phone = edtPhone->text().trimmed();
    r.addr = edtAddr->text().trimmed();
    r.inDate = dDate->date();
    // Only the exact text for working gives true.
    r.state = cbbState->currentText() == Working;
    r.note = mmNote->toPlainText().trimmed();
    r.classId = ClassTree::idOfCategoryText(edtClass->text());
    r.imCode = edtIMCode->text().trimmed();
    return r;
}

// The picker's answer replaces the department even when it is empty, and CheckInput then refuses
// the save.
void TfrmEditEmployee::chooseClass()
{
    TfrmClassSelect picker(m_dm, m_prompter, this);
    picker.ShowMe(QStringLiteral("ZlEmployeeClass"));
    edtClass->setText(picker.GetClass());
}

// Reports the first problem found and leads the user to its field. The database is asked only when
// the fields themselves pass.
bool TfrmEditEmployee::CheckInput()
{
    if (edtCode->text().trimmed().isEmpty()) {
        m_prompter.ShowWarning(QStringLiteral("工号不能为空。"));
        edtCode->setFocus();
        return false;
    }
    if (edtName->text().trimmed().isEmpty()) {
        m_prompter.ShowWarning(QStringLiteral("姓名不能为空。"));
        edtName->setFocus();
        return false;
    }
    if (cbbSex->currentText().trimmed().isEmpty()) {
        m_prompter.ShowWarning(QStringLiteral("请选择性别。"));
        cbbSex->showPopup();
        return false;
    }
    if (edtClass->text().trimmed().isEmpty()) {
        m_prompter.ShowWarning(QStringLiteral("请选择所属分类。"));
        edtClass->setFocus();
        return false;
    }
    if (cbbState->currentText().trimmed().isEmpty()) {
        m_prompter.ShowWarning(QStringLiteral("请选择职员状态。"));
        cbbState->showPopup();
        return false;
    }
    // An edit skips this test, since an unchanged code would find its own row. A clash during an
    // edit shows up as a key violation in SaveEditRecord.
    if (FOpt == otAdd) {
        bool exists = false;
        try {
            exists = EmployeeService(m_dm).codeExists(edtCode->text());
        } catch (const AppError &e) {
            m_prompter.ShowError(e.fullText());
            // Without an answer from the database the save is held back.
            return false;
        }
        if (exists) {
            m_prompter.ShowWarning(QStringLiteral("系统已存在相同的工号。"));
            edtCode->setFocus();
            edtCode->selectAll();
            return false;
        }
    }
    return true;
}

// Makes this employee the proposed handler when the box is ticked. An unticked box leaves the
// present default alone and does not clear it.
void TfrmEditEmployee::storeDefaultHandler()
{
    if (!btnDefault->isChecked())
        return;
    const QString name = edtName->text().trimmed();
    try {
        m_dm.settings().writeString(Settings::Key::DefaultEmp, name);
    } catch (const AppError &e) {
        m_prompter.ShowError(e.fullText());
    }
    m_dm.session().DefaultEmp = name;
    // Cleared after use, so the next employee added in the same window does not become the default
    // as well.
    btnDefault->setChecked(false);
}

// Stores a new employee. With automatic codes on, a newly fetched code replaces the one read from
// the field, and an empty one leaves the field's code in place.
bool TfrmEditEmployee::SaveAddRecord()
{
    EmployeeRecord r = record();
    // Another workstation may have taken the code shown meanwhile: the saved code is fresh.
    if (btnAutoCode->isChecked()) {
        const QString fresh = m_dm.GetAutoCode(QStringLiteral("ZlEmployee"),
                                               QStringLiteral("EmpCode"), QStringLiteral("E"));
        if (!fresh.isEmpty())
            r.code = fresh;
    }
    storeDefaultHandler();
    try {
        EmployeeService(m_dm).add(r, m_dm.session().CurrentUserName);
    } catch (const AppError &e) {
        m_prompter.ShowWarning(QStringLiteral("提示：") + e.fullText());
        return false;
    }
    // Set only once the insert went through. automaticCode uses it for the next entry.
    m_keptClass = edtClass->text();
    // Reports the code that was stored, not the text in the field, as the two can differ.
    Q_EMIT saved(r.code);
    return true;
}

// Updates the row found by m_oldCode. Changing E1 to E2 looks for E1 and writes E2, and if E2
// belongs to someone else the unique key rejects it.
bool TfrmEditEmployee::SaveEditRecord()
{
    const EmployeeRecord r = record();
    storeDefaultHandler();
    try {
        EmployeeService(m_dm).update(m_oldCode, r, m_dm.session().CurrentUserName);
    } catch (const AppError &e) {
        // The clash is recognised by the wording of the database's message, so this depends on
        // that English text. Other errors are shown in full.
        if (e.fullText().contains(QStringLiteral("violation of primary or unique key"),
                                  Qt::CaseInsensitive))
            m_prompter.ShowWarning(QStringLiteral("系统已存在相同工号，请重新输入。"));
        else
            m_prompter.ShowWarning(QStringLiteral("错误信息：") + e.fullText());
        return false;
    }
    // Emits the new code, under which the row can now be found.
    Q_EMIT saved(r.code);
    return true;
}
