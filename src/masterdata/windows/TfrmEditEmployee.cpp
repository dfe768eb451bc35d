#include "TfrmEditEmployee.h"

#include "AppError.h"
#include "ButtonEdit.h"
#include "ChoiceComboBox.h"
#include "ClassTree.h"
#include "EmployeeService.h"
#include "FieldLengths.h"
#include "InputMethodPolicy.h"
#include "PinyinInitials.h"
#include "Prompter.h"
#include "Tdm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
// These texts are combo entries and data at once. The sex is saved as the text itself, so
// rewording it would part new records from stored ones; the state is saved as a flag, found by
// comparing with Working.
const QString Male = QStringLiteral("男性");
const QString Female = QStringLiteral("女性");
const QString Working = QStringLiteral("在职");
const QString Resigned = QStringLiteral("离职");
} // namespace

TfrmEditEmployee::TfrmEditEmployee(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmMasterDataEntry(dm, prompter,
                          {QStringLiteral("ZlEmployee"), QStringLiteral("EmpCode"),
                           QStringLiteral("E"), Settings::Key::AutoEmpCode, &Session::AutoEmpCode,
                           QStringLiteral("工号自动编码"), QStringLiteral("ZlEmployeeClass")},
                          parent)
{
    setObjectName(QStringLiteral("TfrmEditEmployee"));
    lbCode->setText(QStringLiteral("职员工号"));
    setCaption(QStringLiteral("EMPCODE"), lbCode);

    // A taken row's layout items belong to the caller; the widgets move into the new row.
    const QFormLayout::TakeRowResult codeRow = fieldsLayout()->takeRow(0);
    delete codeRow.labelItem;
    delete codeRow.fieldItem;
    auto *codeBox = new QHBoxLayout;
    codeBox->addWidget(edtCode, 1);
    codeBox->addWidget(btnAutoCode);
    fieldsLayout()->insertRow(0, lbCode, codeBox);

    edtName = addEdit(QStringLiteral("edtName"), QStringLiteral("职员姓名"), FieldLengths::Name,
                      QStringLiteral("EMPNAME"));
    connect(edtName, &QLineEdit::textChanged, this, [this](const QString &name) {
        edtIMCode->setText(PinyinInitials(name, PinyinUnknownAsQuestionMark, 255).trimmed());
    });

    cbbSex = new ChoiceComboBox(this);
    cbbSex->setObjectName(QStringLiteral("cbbSex"));
    cbbSex->addItems({Male, Female});
    setCaption(QStringLiteral("EMPSEX"), addField(QStringLiteral("职员性别 "), cbbSex));

    edtPhone = addEdit(QStringLiteral("edtPhone"), QStringLiteral("联系电话"), FieldLengths::Phone,
                       QStringLiteral("EMPPHONE"));
    edtAddr = addEdit(QStringLiteral("edtAddr"), QStringLiteral("联系地址"), FieldLengths::Address,
                      QStringLiteral("EMPADDR"));

    dDate = new QDateEdit(this);
    dDate->setObjectName(QStringLiteral("dDate"));
    dDate->setCalendarPopup(true);
    dDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dDate->setDate(QDate::currentDate());
    setCaption(QStringLiteral("EMPINDATE"), addField(QStringLiteral("入职日期"), dDate));

    cbbState = new ChoiceComboBox(this);
    cbbState->setObjectName(QStringLiteral("cbbState"));
    cbbState->addItems({Working, Resigned});
    setCaption(QStringLiteral("EMPSTATE"), addField(QStringLiteral("在职状态"), cbbState));

    // The department is picked from the tree, never typed.
    auto *btnSelClass = new QPushButton(QStringLiteral("..."), this);
    btnSelClass->setObjectName(QStringLiteral("btnSelClass"));
    btnSelClass->setAutoDefault(false);
    btnSelClass->setFixedWidth(32);
    ButtonEdit *classField = addClassField(QStringLiteral("edtClass"), btnSelClass);
    edtClass = classField->lineEdit();
    auto *lbClass = new QLabel(QStringLiteral("所属部门"), this);
    lbClass->setBuddy(edtClass);
    fieldsLayout()->addRow(lbClass, classField);

    edtIMCode = addEdit(QStringLiteral("edtIMCode"), QStringLiteral("拼音简码"), FieldLengths::Name,
                        QStringLiteral("IMCODE"));

    mmNote = new QPlainTextEdit(this);
    mmNote->setObjectName(QStringLiteral("mmNote"));
    mmNote->setFixedHeight(70);
    // A memo has no maximum length of its own: what the column cannot hold is not accepted.
    connect(mmNote, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = mmNote->toPlainText();
        if (text.size() <= FieldLengths::Note)
            return;
        mmNote->setPlainText(text.left(FieldLengths::Note));
        mmNote->moveCursor(QTextCursor::End);
    });
    setCaption(QStringLiteral("EMPNOTE"), addField(QStringLiteral("备注说明 "), mmNote));

    btnDefault = new QCheckBox(QStringLiteral("设为单据的默认经手人"), this);
    btnDefault->setObjectName(QStringLiteral("btnDefault"));
    fieldsLayout()->addRow(QString(), btnDefault);
    // Numbers, dates and pinyin initials are typed in Latin letters.
    for (QWidget *latin : std::initializer_list<QWidget *>{edtPhone, dDate, edtIMCode})
        InputMethodPolicy::latinOnly(latin);
}

// Selects values for the two choices CheckInput() insists on, and drops the old code so that
// nothing from an earlier edit remains.
void TfrmEditEmployee::presetNewRecord()
{
    m_oldCode.clear();
    cbbSex->setCurrentText(Male);
    cbbState->setCurrentText(Working);
}

// Returns false without a message when the code is unknown; an exception from the service passes
// through to the caller.
bool TfrmEditEmployee::loadRecord(const QString &code)
{
    const std::optional<EmployeeRecord> found = EmployeeService(m_dm).load(code);
    if (found)
        fill(*found);
    return found.has_value();
}

void TfrmEditEmployee::recordLoaded(const QString &code)
{
    // The code stays editable: notes name their handler, not the code.
    if (FOpt == otEdit)
        m_oldCode = code;
    // The session holds the default handler by name, not by code, so names are compared.
    btnDefault->setChecked(m_dm.session().DefaultEmp.trimmed() == edtName->text().trimmed());
}

// The order of the lines matters: setting the name recomputes the initials, so the stored initials
// are written after it and win.
void TfrmEditEmployee::fill(const EmployeeRecord &r)
{
    edtCode->setText(r.code);
    edtName->setText(r.name);
    cbbSex->setCurrentText(r.sex);
    edtPhone->setText(r.phone);
    edtAddr->setText(r.addr);
    if (r.inDate.isValid())
        dDate->setDate(r.inDate);
    cbbState->setCurrentText(r.state ? Working : Resigned);
    mmNote->setPlainText(r.note);
    // The field shows code and name together; record() gets the class id back out of that text.
    edtClass->setText(m_dm.GetZlClassCodeAndName(QStringLiteral("zlemployeeclass"), r.classId));
    edtIMCode->setText(r.imCode);
    m_version = r.version;
}

EmployeeRecord TfrmEditEmployee::record() const
{
    EmployeeRecord r;
    r.code = edtCode->text().trimmed();
    r.name = edtName->text().trimmed();
    r.sex = cbbSex->currentText();
    r.phone = edtPhone->text().trimmed();
    r.addr = edtAddr->text().trimmed();
    r.inDate = dDate->date();
    // Any text other than Working is stored as resigned, which is why CheckInput() requires a
    // choice first.
    r.state = cbbState->currentText() == Working;
    r.note = mmNote->toPlainText().trimmed();
    r.classId = ClassTree::idOfCategoryText(edtClass->text());
    r.imCode = edtIMCode->text().trimmed();
    r.version = m_version;
    return r;
}

// The checks stop at the first failure, so the code is looked up only once the required fields are
// filled.
bool TfrmEditEmployee::CheckInput()
{
    if (!requireText(edtCode, QStringLiteral("工号不能为空。")) ||
        !requireText(edtName, QStringLiteral("姓名不能为空。")) ||
        !requireChoice(cbbSex, QStringLiteral("请选择性别。")) ||
        !requireText(edtClass, QStringLiteral("请选择所属分类。")) ||
        !requireChoice(cbbState, QStringLiteral("请选择职员状态。")))
        return false;
    EmployeeService service(m_dm);
    return newCodeIsFree(service, QStringLiteral("系统已存在相同的工号。"));
}

// Acts only on a ticked box; leaving it empty does not withdraw an existing default. If writing
// the setting fails, the error is shown but the session still takes the name, and saving the
// employee goes on.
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
    // Cleared so that a further save from the same window does not set the default again.
    btnDefault->setChecked(false);
}

bool TfrmEditEmployee::SaveAddRecord()
{
    EmployeeRecord r = record();
    r.code = codeToSave(r.code);
    storeDefaultHandler();
    try {
        EmployeeService(m_dm).saveNew(r, m_dm.session().CurrentUserName);
    } catch (const AppError &e) {
        m_prompter.ShowWarning(QStringLiteral("提示：") + e.fullText());
        return false;
    }
    Q_EMIT saved(r.code);
    return true;
}

bool TfrmEditEmployee::SaveEditRecord()
{
    const EmployeeRecord r = record();
    storeDefaultHandler();
    try {
        EmployeeService(m_dm).saveChange(m_oldCode, r, m_dm.session().CurrentUserName);
    } catch (const AppError &e) {
        if (e.fullText().contains(QStringLiteral("violation of primary or unique key"),
                                  Qt::CaseInsensitive))
            m_prompter.ShowWarning(QStringLiteral("系统已存在相同工号，请重新输入。"));
        else
            showSaveRefusal(QStringLiteral("错误信息："), e, m_oldCode);
        return false;
    }
    Q_EMIT saved(r.code);
    return true;
}
