#include "TfrmEditSp.h"

#include "AppError.h"
#include "ButtonEdit.h"
#include "ClassTree.h"
#include "FieldLengths.h"
#include "InputMethodPolicy.h"
#include "MasterDataService.h"
#include "ProductService.h"
#include "Prompter.h"
#include "Session.h"
#include "Settings.h"
#include "Tdm.h"
#include "TfrmGroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>

namespace {

// ClassTable serves both the base form and the lookup of the category text. Enabled and Disabled
// are the combo entries as well as the values compared on saving, so both uses must share these
// constants.
const QString ClassTable = QStringLiteral("ZlSpClass");
const QString Enabled = QStringLiteral("启用");
const QString Disabled = QStringLiteral("停用");

// Price fields take digits, "." and the editing keys only: no minus sign, no letters.
class PriceKeyFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    // Returning true swallows the key, false lets the field handle it. Keys without text, such as
    // the arrows, and the listed editing keys pass before the character test.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        if (text.isEmpty() || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Return ||
            key->key() == Qt::Key_Enter || key->key() == Qt::Key_Tab ||
            key->key() == Qt::Key_Backtab || key->matches(QKeySequence::Paste) ||
            key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll))
            return false;
        // Only ASCII digits count: "5" gives false and reaches the field, while "-" and the
        // Arabic-Indic digit U+0663 give true and are dropped, although isDigit() accepts the
        // latter.
        const QChar c = text.at(0);
        return !(c.isDigit() && c.unicode() < 128) && c != QLatin1Char('.');
    }
};

} // namespace

TfrmEditSp::TfrmEditSp(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmMasterDataEntry(dm, prompter,
                          {QStringLiteral("ZlSpInfo"), QStringLiteral("SpCode"),
                           QStringLiteral("S"), Settings::Key::AutoSpCode, &Session::AutoSpCode,
                           QStringLiteral("自动编码"), ClassTable},
                          parent),
      m_service(std::make_unique<ProductService>(dm))
{
    setObjectName(QStringLiteral("TfrmEditSp"));
    setWindowTitle(QStringLiteral("商品资料"));

    // The code row of the base form moves into the two-column grid of this window (a taken
    // row's layout items belong to the caller).
    const QFormLayout::TakeRowResult taken = fieldsLayout()->takeRow(0);
    delete taken.labelItem;
    delete taken.fieldItem;
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    grid->setColumnMinimumWidth(1, 200);
    grid->setColumnMinimumWidth(3, 200);
    auto place = [&](int row, int column, const QString &field, const QString &caption,
                     QWidget *widget, QWidget *buddy, const QString &labelName) {
        auto *label = new QLabel(caption, this);
        label->setObjectName(labelName);
        label->setBuddy(buddy);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(label, row, column * 2);
        grid->addWidget(widget, row, column * 2 + 1);
        setCaption(field, label);
        return label;
    };

    lbCode->setText(QStringLiteral("商品编码"));
    lbCode->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *codeRow = new QWidget(this);
    auto *codeLayout = new QHBoxLayout(codeRow);
    codeLayout->setContentsMargins(0, 0, 0, 0);
    codeLayout->addWidget(edtCode, 1);
    codeLayout->addWidget(btnAutoCode);
    grid->addWidget(lbCode, 0, 0);
    grid->addWidget(codeRow, 0, 1);
    setCaption(QStringLiteral("SPCODE"), lbCode);

    edtSn = new QLineEdit(this);
    edtSn->setObjectName(QStringLiteral("edtSn"));
    edtSn->setMaxLength(FieldLengths::Code);
    place(0, 1, QStringLiteral("SPSN"), QStringLiteral("条形码"), edtSn, edtSn,
          QStringLiteral("lbSn"));

    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setMaxLength(FieldLengths::Name);
    place(1, 0, QStringLiteral("SPNAME"), QStringLiteral("商品名称"), edtName, edtName,
          QStringLiteral("lbName"));
    edtIMCode = new QLineEdit(this);
    edtIMCode->setObjectName(QStringLiteral("edtIMCode"));
    edtIMCode->setMaxLength(FieldLengths::Name);
    place(1, 1, QStringLiteral("IMCODE"), QStringLiteral("拼音简码"), edtIMCode, edtIMCode,
          QStringLiteral("lbIMCode"));
    connect(edtName, &QLineEdit::textChanged, this,
            [this](const QString &name) { edtIMCode->setText(ProductService::pinyinOf(name)); });

    QWidget *row = nullptr;
    edtKG = pickerEdit(
        QStringLiteral("edtKG"), [this] { pickFromList(edtKG, 3); }, &row);
    place(2, 0, QStringLiteral("SPKG"), QStringLiteral("商品规格"), row, edtKG,
          QStringLiteral("lbKG"));
    ButtonEdit *classField =
        addClassField(QStringLiteral("cbbCls"), pickerButton(QStringLiteral("cbbCls")));
    cbbCls = classField->lineEdit();
    cbbCls->setMaxLength(FieldLengths::Name);
    row = classField;
    place(2, 1, QStringLiteral("CLASSID"), QStringLiteral("所属类别"), row, cbbCls,
          QStringLiteral("lbCls"));
    edtPinPai = pickerEdit(
        QStringLiteral("edtPinPai"), [this] { pickFromList(edtPinPai, 2); }, &row);
    place(3, 0, QStringLiteral("SPPINPAI"), QStringLiteral("品牌名称"), row, edtPinPai,
          QStringLiteral("lbPinPai"));
    edtColor = pickerEdit(
        QStringLiteral("edtColor"), [this] { pickFromList(edtColor, 1); }, &row);
    place(3, 1, QStringLiteral("SPCOLOR"), QStringLiteral("商品颜色"), row, edtColor,
          QStringLiteral("lbColor"));
    edtDW = pickerEdit(
        QStringLiteral("edtDW"), [this] { pickFromList(edtDW, 6); }, &row);
    place(4, 0, QStringLiteral("SPDW"), QStringLiteral("计量单位"), row, edtDW,
          QStringLiteral("lbDW"));
    cbbState = new QComboBox(this);
    cbbState->setObjectName(QStringLiteral("cbbState"));
    cbbState->addItems({Disabled, Enabled});
    cbbState->setCurrentText(Enabled);
    place(4, 1, QStringLiteral("SPSTATE"), QStringLiteral("使用状态 "), cbbState, cbbState,
          QStringLiteral("lbState"));

    edtInPrice = priceEdit(QStringLiteral("edtInPrice"));
    place(5, 0, QStringLiteral("SPINPRICE"), QStringLiteral("成本单价"), edtInPrice, edtInPrice,
          QStringLiteral("lbInPrice"));
    edtOutPrice = priceEdit(QStringLiteral("edtOutPrice"));
    place(5, 1, QStringLiteral("SPOUTPRICE"), QStringLiteral("送货单价"), edtOutPrice, edtOutPrice,
          QStringLiteral("lbOutPrice"));
    edtOutPrice2 = priceEdit(QStringLiteral("edtOutPrice2"));
    place(6, 0, QStringLiteral("SPFIELD1"), QStringLiteral("送货单价二"), edtOutPrice2,
          edtOutPrice2, QStringLiteral("lbOutPrice2"));
    edtOutPrice3 = priceEdit(QStringLiteral("edtOutPrice3"));
    place(6, 1, QStringLiteral("SPFIELD2"), QStringLiteral("送货单价三"), edtOutPrice3,
          edtOutPrice3, QStringLiteral("lbOutPrice3"));

    edtRemark = new QLineEdit(this);
    edtRemark->setObjectName(QStringLiteral("edtRemark"));
    edtRemark->setMaxLength(FieldLengths::Note);
    auto *lbRemark = new QLabel(QStringLiteral("备注"), this);
    lbRemark->setObjectName(QStringLiteral("lbRemark"));
    lbRemark->setBuddy(edtRemark);
    lbRemark->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(lbRemark, 7, 0);
    grid->addWidget(edtRemark, 7, 1, 1, 3);
    setCaption(QStringLiteral("SPNOTE"), lbRemark);
    removeCaption(QStringLiteral("CLASSID"));
    fieldsLayout()->addRow(grid);

    // Enter in a field moves on in reading order: left column, then right column, row by row.
    QWidget *order[] = {edtCode,     btnAutoCode,  edtSn,        edtName,   edtIMCode, edtKG,
                        cbbCls,      edtPinPai,    edtColor,     edtDW,     cbbState,  edtInPrice,
                        edtOutPrice, edtOutPrice2, edtOutPrice3, edtRemark, btnSave};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Barcodes, pinyin initials and prices are typed in Latin letters and digits.
    for (QLineEdit *latin : {edtSn, edtIMCode, edtInPrice, edtOutPrice, edtOutPrice2, edtOutPrice3})
        InputMethodPolicy::latinOnly(latin);

    btnEditCode = new QPushButton(QStringLiteral("修改编码"), this);
    btnEditCode->setObjectName(QStringLiteral("btnEditCode"));
    btnEditCode->setAutoDefault(false);
    btnEditCode->hide();
    connect(btnEditCode, &QPushButton::clicked, this, &TfrmEditSp::changeCode);
    addExtraButton(btnEditCode);
}

// Defined here, where ProductService is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
TfrmEditSp::~TfrmEditSp() = default;

QToolButton *TfrmEditSp::pickerButton(const QString &editName)
{
    auto *button = new QToolButton(this);
    button->setObjectName(QStringLiteral("btnPick_") + editName);
    button->setText(QStringLiteral("…"));
    button->setToolTip(QStringLiteral("选择"));
    // Keeps the focus in the line edit when the button is clicked and keeps the button out of the
    // tab chain.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Builds a text field with a pick button and hands back two pointers: the line edit as the result,
// and through row, which must not be null, the composite widget to put in the layout.
QLineEdit *TfrmEditSp::pickerEdit(const QString &name, const std::function<void()> &pick,
                                  QWidget **row)
{
    QToolButton *button = pickerButton(name);
    connect(button, &QToolButton::clicked, this, pick);
    ButtonEdit *field = addPickerField(name, button);
    // The limit also holds for picked values, because QLineEdit cuts text set by code to its
    // maximum length.
    field->lineEdit()->setMaxLength(FieldLengths::Name);
    *row = field;
    return field->lineEdit();
}

// Combines a key filter with a validator; both are children of the field and die with it. The
// pattern checks characters and not the form of a number, so "1.2.3" can still be entered, and the
// real check is parsePrice() in typedProduct().
QLineEdit *TfrmEditSp::priceEdit(const QString &name)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setMaxLength(20);
    edit->installEventFilter(new PriceKeyFilter(edit));
    // Pasted text obeys the same rule as typed keys.
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), edit));
    return edit;
}

void TfrmEditSp::pickFromList(QLineEdit *edit, int listNumber)
{
    TfrmGroup picker(m_dm, m_prompter, this);
    picker.ShowME(listNumber);
    // An empty name means nothing was picked, and the field keeps its text; a picked name replaces
    // it.
    if (!picker.FClassName.isEmpty())
        edit->setText(picker.FClassName);
}

void TfrmEditSp::showEvent(QShowEvent *event)
{
    // Product captions take the column titles exactly as they are.
    applyGridCaptions(false);
    TfrmMasterDataEntry::showEvent(event);
}

// Gives a proposed code, or an empty string when the box is unticked, the session setting is not
// 1, or no code could be obtained. In the last case automatic coding is switched off as well. With
// a code in hand the focus skips to the name.
QString TfrmEditSp::automaticCode()
{
    if (!btnAutoCode->isChecked() || m_dm.session().AutoSpCode != 1)
        return QString();
    const QString code = freshCode();
    if (code.isEmpty()) {
        setAutoCode(false);
        return QString();
    }
    edtName->setFocus();
    return code;
}

void TfrmEditSp::presetNewRecord()
{
    btnEditCode->hide();
    btnAutoCode->setEnabled(true);
    edtCode->setEnabled(true);
}

// Reports a missing product itself, before any field is touched, so callers just stop on false.
// Service exceptions are left to the callers. SaveEditRecord() also uses it to replace the
// window's contents after a conflict.
bool TfrmEditSp::loadRecord(const QString &code)
{
    const std::optional<ProductRecord> p = m_service->load(code);
    if (!p) {
        m_prompter.ShowError(QStringLiteral("该商品资料不存在，可能已被删除。"));
        return false;
    }
    const QString priceSet = m_dm.session().PriceSet;
    edtCode->setText(p->SpCode);
    edtName->setText(p->SpName);
    edtKG->setText(p->SpKg);
    edtPinPai->setText(p->SpPinPai);
    edtColor->setText(p->SpColor);
    edtSn->setText(p->SpSn);
    cbbCls->setText(m_dm.GetZlClassCodeAndName(ClassTable, p->CLASSID));
    edtDW->setText(p->SpDw);
    edtInPrice->setText(p->SpInPrice.format(priceSet));
    edtOutPrice->setText(p->SpOutPrice.format(priceSet));
    // The second and third price are held in the record as text, unlike the two Decimal prices
    // above, and need priceText() to be shown in the same format.
    edtOutPrice2->setText(ProductService::priceText(p->SPFIELD1, priceSet));
    edtOutPrice3->setText(ProductService::priceText(p->SPFIELD2, priceSet));
    edtRemark->setText(p->SpNote);
    cbbState->setCurrentText(p->SpState ? Enabled : Disabled);
    // After the name: typing the name proposes initials, loading keeps the stored ones.
    edtIMCode->setText(p->IMCode);
    // Taken over with the fields, so that the version sent on saving belongs to the values shown.
    m_version = p->version;
    return true;
}

void TfrmEditSp::recordLoaded(const QString &)
{
    // A code is changed only through "修改编码", and only while editing.
    btnEditCode->setVisible(FOpt == otEdit);
    if (FOpt == otEdit)
        edtCode->setEnabled(false);
}

// Checks required fields first, then duplicates in the database, and asks about disabling last, so
// the user is questioned only when nothing else stands in the way.
bool TfrmEditSp::CheckInput()
{
    // Returns false in every case, so a check can warn, set the focus and leave in one statement.
    auto refuse = [this](const QString &text, QWidget *field) {
        m_prompter.ShowWarning(text);
        field->setFocus();
        if (auto *edit = qobject_cast<QLineEdit *>(field))
            edit->selectAll();
        return false;
    };
    if (edtCode->text().trimmed().isEmpty())
        return refuse(QStringLiteral("商品编码不能为空。"), edtCode);
    if (edtName->text().trimmed().isEmpty())
        return refuse(QStringLiteral("商品名称不能为空。"), edtName);
    if (cbbCls->text().trimmed().isEmpty())
        return refuse(QStringLiteral("该商品所属类别不能为空。"), cbbCls);
    if (cbbState->currentText().trimmed().isEmpty()) {
        // The result is dropped here because the list still has to open after the warning, before
        // the method returns.
        refuse(QStringLiteral("使用状态不能为空。"), cbbState);
        cbbState->showPopup();
        return false;
    }
    // An empty price counts as zero. It is written into the field itself, since typedProduct()
    // later parses the field's text.
    for (QLineEdit *price : {edtInPrice, edtOutPrice, edtOutPrice2, edtOutPrice3}) {
        if (price->text().trimmed().isEmpty())
            price->setText(QStringLiteral("0"));
    }
    try {
        // Duplicates are looked up only when adding; during an edit the product would find its own
        // name and be refused. The name and model checks also need their session setting to be 1,
        // and an empty model is never treated as a duplicate.
        if (FOpt == otAdd) {
            if (m_service->codeExists(edtCode->text()))
                return refuse(QStringLiteral("注：商品编号具有唯一性，不能重复。系统已存在了相同的"
                                             "商品资料编码，请重新录入。"),
                              edtCode);
            if (m_dm.session().SameSpName == 1 && m_service->nameExists(edtName->text()))
                return refuse(QStringLiteral("已存在相同商品名称， 不能录入。"), edtName);
            if (m_dm.session().SameSpKg == 1 && !edtKG->text().trimmed().isEmpty() &&
                m_service->modelExists(edtKG->text()))
                return refuse(QStringLiteral("已存在相同商品规格， 不能录入。"), edtKG);
        }
    } catch (const AppError &e) {
        m_prompter.ShowError(e.fullText());
        return false;
    }
    if (cbbState->currentText() == Disabled &&
        !m_prompter.AskYesNo(QStringLiteral("是否真的要停用该商品资料？停用后将不能在业务单据中"
                                            "使用本商品资料，继续吗？")))
        return false;
    return true;
}

// Parses the four prices before building the record and stops at the first bad one with the focus
// on it, so the dereferences below always find a value. The array order fixes the meaning: 0 and 1
// become Decimal columns, 2 and 3 the text columns. The code is passed in because a new product
// may get one that differs from the field.
std::optional<ProductRecord> TfrmEditSp::typedProduct(const QString &code)
{
    const QString priceSet = m_dm.session().PriceSet;
    std::optional<Decimal> prices[4];
    QLineEdit *edits[4] = {edtInPrice, edtOutPrice, edtOutPrice2, edtOutPrice3};
    for (int i = 0; i < 4; ++i) {
        prices[i] = ProductService::parsePrice(edits[i]->text());
        if (!prices[i]) {
            m_prompter.ShowWarning(
                QStringLiteral("提示：“%1”不是有效的价格。").arg(edits[i]->text().trimmed()));
            edits[i]->setFocus();
            edits[i]->selectAll();
            return std::nullopt;
        }
    }
    ProductRecord p;
    p.SpCode = code;
    p.SpName = edtName->text().trimmed();
    p.SpKg = edtKG->text().trimmed();
    p.SpPinPai = edtPinPai->text().trimmed();
    p.SpColor = edtColor->text().trimmed();
    p.SpSn = edtSn->text().trimmed();
    p.CLASSID = ClassTree::idOfCategoryText(cbbCls->text());
    p.SpDw = edtDW->text().trimmed();
    p.SpInPrice = *prices[0];
    p.SpOutPrice = *prices[1];
    // Written with the session's price format, so "8.5" is stored as that format renders it and
    // not as typed.
    p.SPFIELD1 = prices[2]->format(priceSet);
    p.SPFIELD2 = prices[3]->format(priceSet);
    p.SpNote = edtRemark->text().trimmed();
    p.SpState = cbbState->currentText() == Enabled;
    p.IMCode = edtIMCode->text().trimmed();
    p.version = m_version;
    return p;
}

bool TfrmEditSp::SaveAddRecord()
{
    // With the automatic code the code is taken at saving time, so it may be newer than the one
    // shown.
    const QString code = btnAutoCode->isChecked() ? freshCode() : edtCode->text().trimmed();
    if (code.isEmpty())
        return false;
    const std::optional<ProductRecord> product = typedProduct(code);
    if (!product)
        return false;
    try {
        m_service->saveNew(*product);
    } catch (const AppError &e) {
        m_prompter.ShowWarning(QStringLiteral("提示：") + e.fullText());
        return false;
    }
    edtCode->setText(code);
    Q_EMIT saved(code);
    return true;
}

bool TfrmEditSp::SaveEditRecord()
{
    const std::optional<ProductRecord> product = typedProduct(edtCode->text().trimmed());
    if (!product)
        return false;
    try {
        m_service->saveChange(*product);
    } catch (const AppError &e) {
        m_prompter.ShowWarning(QStringLiteral("提示：") + e.fullText());
        if (e.message() == MasterDataService::RecordChanged &&
            m_prompter.AskYesNo(QStringLiteral("是否重新读取该记录的最新内容？重新读取后本窗口中"
                                               "的修改将被放弃。"))) {
            try {
                loadRecord(product->SpCode);
            } catch (const AppError &again) {
                m_prompter.ShowError(again.fullText());
            }
        }
        return false;
    }
    Q_EMIT saved(product->SpCode);
    return true;
}

// Moves the stored product to a new code at once, without going through SaveEditRecord(), so other
// changes typed in the window are not written. An empty answer ends it quietly, and entering the
// current code again is refused as already existing.
void TfrmEditSp::changeCode()
{
    const QString newCode = m_prompter
                                .inputText(QStringLiteral("编码修改"),
                                           QStringLiteral("请输入一个新的编码"), false, QString())
                                .trimmed();
    if (newCode.isEmpty())
        return;
    try {
        if (m_service->codeExists(newCode)) {
            m_prompter.ShowWarning(QStringLiteral("系统已存在该编码，请输入另一个。"));
            return;
        }
        m_service->changeCode(edtCode->text().trimmed(), newCode);
    } catch (const AppError &e) {
        m_prompter.ShowError(QStringLiteral("错误：") + e.fullText(), QStringLiteral("友情提示"));
        return;
    }
    // Runs only after the service has succeeded; the field, the signal and the closing all follow
    // the stored state.
    edtCode->setText(newCode);
    m_prompter.ShowInfo(QStringLiteral("编码修改成功，刷新商品资料窗口将会看到已修改的编码。"));
    Q_EMIT saved(newCode);
    accept();
}
