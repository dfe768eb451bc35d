/*
 * Edits the program's settings on three tabbed pages and stores the pages that changed. Company
 * data goes through CompanyService; decimals and parameters go to Settings and from there, or
 * alongside, into the Session. Pages are known by their index throughout, 0 for the company, 1 for
 * decimals and 2 for parameters, so the order in which the tabs are added has to match the
 * branches in the other methods. Loading or storing a page records its widget values, and
 * comparing against that record decides what is saved and whether closing asks first.
 */
#include "TfrmSysSet.h"

#include "AppError.h"
#include "CompanyService.h"
#include "InputMethods.h"
#include "Prompter.h"
#include "Session.h"
#include "Settings.h"
#include "Tdm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
using K = Settings::Key;

// The check boxes of "系统参数" with their keys, in the order they are shown.
struct CheckItem
{
    // Identifies the stored value and, through keyName, the check box. A stored 1 shows as ticked
    // and any other number as unticked.
    K key;
    // Becomes the object name and is read as Latin-1, so it has to stay plain ASCII.
    const char *name;
    // Decoded as UTF-8, which requires string literals in that encoding.
    const char *caption;
};
// Building, loading, comparing and storing the boxes all loop over this table, so a new row is
// picked up there by itself. The copy into the Session at the end of saveParameters is written out
// by hand and needs its own line.
const CheckItem CheckItems[] = {
    {K::IfLogin, "btnUpUser", "记住上次登陆的用户名"},
    {K::AutoSpCode, "btnSpAutoCode", "商品资料自动编码"},
    {K::AutoCusCode, "btnCusAutoCode", "客户供应商自动编码"},
    {K::AutoEmpCode, "btnEmpAutoCode", "职员档案自动编码"},
    {K::SavedPopPrint, "btnSavedPopPrint", "单据保存成功后弹出打印窗口"},
    {K::SaveAndSh, "btnSaveAndSh", "单据保存成功后自动执行审核过程"},
    {K::ManType, "btnOpMan", "经手人默认为当前操作员"},
    {K::iPage, "btnPage", "启用分批分页机制显示数据"},
    {K::SameSpName, "btnSameName", "录入商品时不允许商品名称相同"},
    {K::SameSpKg, "btnSameKg", "录入商品时不允许规格型号相同"},
};

// The enum's number as text serves as the key into m_checks. It lives only in memory, so
// renumbering the enum does not disturb this lookup.
QString keyName(K key)
{
    return QString::number(int(key));
}

// "0.00" shows 2 decimals; "0." none; a pattern without a point counts its whole length.
int decimalsOf(const QString &pattern)
{
    const qsizetype point = pattern.indexOf(QLatin1Char('.'));
    // "0.00" has 4 characters with its point at position 1, giving 4 - 1 - 1 = 2. An empty pattern
    // gives 0. The result has no upper limit here; loadPage bounds it.
    return int(point < 0 ? pattern.size() : pattern.size() - point - 1);
}

// The inverse of decimalsOf: 2 gives "0.00" and 0 gives "0.". The point is written even without
// decimals, since a bare "0" would be read back as one decimal.
QString patternOf(int decimals)
{
    return QStringLiteral("0.") + QString(decimals, QLatin1Char('0'));
}
} // namespace

TfrmSysSet::TfrmSysSet(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmBase(parent), m_dm(dm), m_prompter(prompter)
{
    setObjectName(QStringLiteral("TfrmSysSet"));
    setWindowTitle(QStringLiteral("系统设置"));
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pgcSet"));

    // 公司信息
    auto *company = new QWidget(m_pages);
    company->setObjectName(QStringLiteral("tsCompany"));
    auto *companyForm = new QFormLayout(company);
    // The first text of each pair is both the object name and the key in m_company. pageValues,
    // loadPage, save and saveCompany look the edits up by the same text, and a lookup that misses
    // yields a null pointer, so a renamed field has to be renamed in all of them.
    const QList<QPair<QString, QString>> fields = {
        {QStringLiteral("edtName"), QStringLiteral("公司名称")},
        {QStringLiteral("edtAddr"), QStringLiteral("联系地址")},
        {QStringLiteral("edtMan"), QStringLiteral("联系人")},
        {QStringLiteral("edtPhone"), QStringLiteral("联系电话")},
        {QStringLiteral("edtFax"), QStringLiteral("传真号码")},
        {QStringLiteral("edtEmail"), QStringLiteral("电子邮箱")},
        {QStringLiteral("edtYB"), QStringLiteral("邮政编码")},
        {QStringLiteral("edtURL"), QStringLiteral("公司网址")},
        {QStringLiteral("edtNote"), QStringLiteral("公司描述")},
    };
    for (const auto &f : fields) {
        auto *edit = new QLineEdit(company);
        edit->setObjectName(f.first);
        // The limit also applies to text set by code, so loadPage cannot show more than this many
        // characters.
        edit->setMaxLength(f.first == QLatin1String("edtNote") ? 1000 : 200);
        edit->setMinimumWidth(360);
        m_company.insert(f.first, edit);
        addFormRow(companyForm, f.second, edit);
    }
    m_pages->addTab(company, QStringLiteral("公司信息"));

    // 小数点设置
    auto *decimals = new QWidget(m_pages);
    decimals->setObjectName(QStringLiteral("tsFloat"));
    auto *decimalsLayout = new QVBoxLayout(decimals);
    auto *decimalsForm = new QFormLayout;
    // The entries 0 to 4 stand in ascending order without gaps, so an entry's index equals its
    // number of decimals. loadPage and saveDecimals work with the index alone and rely on this.
    const auto decimalsBox = [decimals](const QString &name) {
        auto *box = new QComboBox(decimals);
        box->setObjectName(name);
        box->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                       QStringLiteral("3"), QStringLiteral("4")});
        return box;
    };
    cbbPrice = decimalsBox(QStringLiteral("cbbPrice"));
    cbbCnt = decimalsBox(QStringLiteral("cbbCnt"));
    cbbMoney = decimalsBox(QStringLiteral("cbbMoney"));
    addFormRow(decimalsForm, QStringLiteral("单价小数位数 "), cbbPrice);
    addFormRow(decimalsForm, QStringLiteral("数量小数位数 "), cbbCnt);
    addFormRow(decimalsForm, QStringLiteral("金额小数位数 "), cbbMoney);
    decimalsLayout->addLayout(decimalsForm);
    auto *decimalsNote = new QLabel(
        QStringLiteral("提示：建议在系统正式开帐前设置好小数位数，使用过程中设置小数点\r\n"
                       "位数会影响已录入单据的小数点位数。"),
        decimals);
    decimalsNote->setStyleSheet(QStringLiteral("color: #b00000;"));
    decimalsLayout->addWidget(decimalsNote);
    decimalsLayout->addStretch();
    m_pages->addTab(decimals, QStringLiteral("小数点设置"));

    // 系统参数
    auto *params = new QWidget(m_pages);
    params->setObjectName(QStringLiteral("tsSys"));
    auto *paramsLayout = new QVBoxLayout(params);
    auto *checks = new QGridLayout;
    int at = 0;
    for (const CheckItem &item : CheckItems) {
        auto *box = new QCheckBox(QString::fromUtf8(item.caption), params);
        box->setObjectName(QString::fromLatin1(item.name));
        m_checks.insert(keyName(item.key), box);
        // Fills two columns row by row: the fifth box has at = 4 and lands in row 2, column 0.
        checks->addWidget(box, at / 2, at % 2);
        ++at;
    }
    paramsLayout->addLayout(checks);
    auto *font = new QHBoxLayout;
    cbbFontSize = new QComboBox(params);
    cbbFontSize->setObjectName(QStringLiteral("cbbFontSize"));
    // Sizes outside 8 to 22 can be typed, so the value is read from the current text and not from
    // the index.
    cbbFontSize->setEditable(true);
    for (int size = 8; size <= 22; ++size)
        cbbFontSize->addItem(QString::number(size));
    auto *fontLabel = new QLabel(QStringLiteral("设置表格中的字体为"), params);
    fontLabel->setBuddy(cbbFontSize);
    font->addWidget(fontLabel);
    font->addWidget(cbbFontSize);
    font->addWidget(new QLabel(QStringLiteral("号"), params));
    font->addSpacing(24);
    cbbIme = new QComboBox(params);
    cbbIme->setObjectName(QStringLiteral("cbbIme"));
    cbbIme->setEditable(true);
    cbbIme->setMinimumWidth(180);
    auto *imeLabel = new QLabel(QStringLiteral("设置默认输入法 "), params);
    imeLabel->setBuddy(cbbIme);
    font->addWidget(imeLabel);
    font->addWidget(cbbIme);
    font->addStretch();
    paramsLayout->addLayout(font);
    auto *dir = new QHBoxLayout;
    edtAutoDir = new QLineEdit(params);
    edtAutoDir->setObjectName(QStringLiteral("edtAutoDir"));
    // The path cannot be typed; it comes from the settings or from the directory dialog.
    edtAutoDir->setReadOnly(true);
    auto *dirLabel = new QLabel(QStringLiteral("自动备份目录："), params);
    dirLabel->setBuddy(edtAutoDir);
    auto *dirButton = addButton(QStringLiteral("btnAutoDir"), QStringLiteral("..."));
    dirButton->setFixedWidth(36);
    connect(dirButton, &QPushButton::clicked, this, &TfrmSysSet::chooseBackupDir);
    dir->addWidget(dirLabel);
    dir->addWidget(edtAutoDir, 1);
    dir->addWidget(dirButton);
    paramsLayout->addLayout(dir);
    auto *prices = new QGroupBox(QStringLiteral("销售送货价格设置"), params);
    auto *pricesLayout = new QVBoxLayout(prices);
    btnSXPrice1 =
        new QRadioButton(QStringLiteral("使用商品资料中的预设售价作为销售单中的单价"), prices);
    btnSXPrice2 =
        new QRadioButton(QStringLiteral("使用商品的最后一次售价作为销售单中的单价"), prices);
    btnSXPrice3 =
        new QRadioButton(QStringLiteral("使用客户的最后一次售价作为销售单中的单价"), prices);
    btnSXPrice1->setObjectName(QStringLiteral("btnSXPrice1"));
    btnSXPrice2->setObjectName(QStringLiteral("btnSXPrice2"));
    btnSXPrice3->setObjectName(QStringLiteral("btnSXPrice3"));
    for (QRadioButton *b : {btnSXPrice1, btnSXPrice2, btnSXPrice3})
        pricesLayout->addWidget(b);
    paramsLayout->addWidget(prices);
    paramsLayout->addStretch();
    m_pages->addTab(params, QStringLiteral("系统参数"));

    QPushButton *btnSave = addButton(QStringLiteral("btnSave"), QStringLiteral("保存(&S)"));
    QPushButton *btnClose = addButton(QStringLiteral("btnClose"), QStringLiteral("关闭(&C)"));
    connect(btnSave, &QPushButton::clicked, this, &TfrmSysSet::save);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    auto *body = new QVBoxLayout;
    body->addWidget(m_pages);
    setBodyAndButtons(body, {btnSave, btnClose});

    // All pages are read once: moving between them keeps what was typed.
    m_pages->setCurrentIndex(0);
    // loadPage writes into the widgets and then records them, so it can run only once all three
    // pages have been built.
    for (int i = 0; i < m_pages->count(); ++i)
        loadPage(i);
}

// Flattens a page into a list of strings that can be compared as a whole. The decimals page with
// 2, 0 and 2 gives "2", "0", "2". The order matters only in being the same at each call. An index
// without a branch gives an empty list, so a further page would never count as changed until it
// gets one.
QStringList TfrmSysSet::pageValues(int index) const
{
    QStringList values;
    if (index == 0) {
        for (const char *name : {"edtName", "edtAddr", "edtMan", "edtPhone", "edtFax", "edtEmail",
                                 "edtYB", "edtURL", "edtNote"})
            values << m_company.value(QString::fromLatin1(name))->text();
    } else if (index == 1) {
        for (const QComboBox *box : {cbbPrice, cbbCnt, cbbMoney})
            values << QString::number(box->currentIndex());
    } else if (index == 2) {
        for (const CheckItem &item : CheckItems)
            values << QString::number(m_checks.value(keyName(item.key))->isChecked());
        values << cbbFontSize->currentText() << cbbIme->currentText() << edtAutoDir->text();
        for (const QRadioButton *b : {btnSXPrice1, btnSXPrice2, btnSXPrice3})
            values << QString::number(b->isChecked());
    }
    return values;
}

// Compares the present values with the recorded ones, so an edit that is typed and then undone
// does not count. value() returns an empty list for a page not yet recorded, where operator[]
// would go out of range.
QList<int> TfrmSysSet::changedPages() const
{
    QList<int> pages;
    for (int i = 0; i < m_pages->count(); ++i) {
        if (pageValues(i) != m_loaded.value(i))
            pages << i;
    }
    return pages;
}

// The close button is connected to QDialog::reject, which is virtual, so a click arrives here.
// Answering no keeps the window open with everything typed. A successful save ends through accept
// and does not pass this question.
void TfrmSysSet::reject()
{
    const QList<int> changed = changedPages();
    if (!changed.isEmpty()) {
        QStringList names;
        for (int i : changed)
            names << QStringLiteral("“") + m_pages->tabText(i) + QStringLiteral("”");
        if (!m_prompter.AskYesNo(
                names.join(QStringLiteral("、")) +
                QStringLiteral("页上的修改尚未保存，确定要放弃这些修改并关闭吗？")))
            return;
    }
    TfrmBase::reject();
}

// Fills the widgets of one page from storage and then records them as the unchanged state.
void TfrmSysSet::loadPage(int index)
{
    Settings &settings = m_dm.settings();
    if (index == 0) {
        CompanyInfo info;
        // When reading fails, the message is shown and the fields are filled from a default
        // CompanyInfo, so the window still opens with its other pages usable.
        try {
            info = CompanyService(m_dm).load();
        } catch (const AppError &e) {
            m_prompter.ShowError(QStringLiteral("读取公司信息失败：") + e.fullText());
        }
        m_company.value(QStringLiteral("edtName"))->setText(info.name);
        m_company.value(QStringLiteral("edtAddr"))->setText(info.addr);
        m_company.value(QStringLiteral("edtMan"))->setText(info.man);
        m_company.value(QStringLiteral("edtPhone"))->setText(info.phone);
        m_company.value(QStringLiteral("edtFax"))->setText(info.fax);
        m_company.value(QStringLiteral("edtEmail"))->setText(info.email);
        m_company.value(QStringLiteral("edtYB"))->setText(info.yb);
        m_company.value(QStringLiteral("edtURL"))->setText(info.url);
        m_company.value(QStringLiteral("edtNote"))->setText(info.note);
    } else if (index == 1) {
        // The bounds match the five entries of the box. A stored pattern with 6 decimals selects
        // 4, and an index beyond the list would otherwise select nothing.
        cbbPrice->setCurrentIndex(qBound(0, decimalsOf(settings.readString(K::PriceSet)), 4));
        cbbCnt->setCurrentIndex(qBound(0, decimalsOf(settings.readString(K::CountSet)), 4));
        cbbMoney->setCurrentIndex(qBound(0, decimalsOf(settings.readString(K::MoneySet)), 4));
    } else if (index == 2) {
        for (const CheckItem &item : CheckItems)
            m_checks.value(keyName(item.key))->setChecked(settings.readInteger(item.key) == 1);
        cbbFontSize->setCurrentText(QString::number(settings.readInteger(K::FontSize)));
        const QString ime = settings.readString(K::IME).trimmed();
        // Without this, loading the page again would append the installed names a second time.
        cbbIme->clear();
        // The input methods installed here; a stored name that is not among them (another
        // machine's) stays shown, so saving the page does not change it unasked.
        cbbIme->addItems(InputMethods::installed());
        // MatchFixedString ignores case, so a stored name that differs only in capitals is not
        // added twice.
        if (!ime.isEmpty() && cbbIme->findText(ime, Qt::MatchFixedString) < 0)
            cbbIme->addItem(ime);
        // In an editable box this sets the text itself, so an empty stored name shows as blank
        // although adding the items had selected the first one.
        cbbIme->setCurrentText(ime);
        edtAutoDir->setText(settings.readString(K::AutoDir).trimmed());
        const int sxPrice = settings.readInteger(K::SXPrice);
        // Qt does not let the checked button of an exclusive group be unchecked by code. With the
        // rule lifted, a stored value outside 1 to 3 can leave all three buttons clear.
        for (QRadioButton *b : {btnSXPrice1, btnSXPrice2, btnSXPrice3})
            b->setAutoExclusive(false);
        btnSXPrice1->setChecked(sxPrice == 1);
        btnSXPrice2->setChecked(sxPrice == 2);
        btnSXPrice3->setChecked(sxPrice == 3);
        // Restored so that a click on one button clears the other two again.
        for (QRadioButton *b : {btnSXPrice1, btnSXPrice2, btnSXPrice3})
            b->setAutoExclusive(true);
    }
    // Grows the list until the index exists; the constructor loads pages in ascending order, so
    // each call there adds one entry.
    while (m_loaded.size() <= index)
        m_loaded.append(QStringList());
    // The record is taken from the widgets and not from the stored values. A value that was
    // bounded, trimmed or cut while loading therefore does not look like an edit by the user.
    m_loaded[index] = pageValues(index);
}

// A cancelled dialog gives an empty path and keeps the old one. The choice is only shown here; it
// is stored with the parameters page.
void TfrmSysSet::chooseBackupDir()
{
    const QString dir = m_prompter.existingDirectory(QStringLiteral("自动备份目录选择")).trimmed();
    if (!dir.isEmpty())
        edtAutoDir->setText(dir);
}

// Stores the changed pages one after another and closes the window only when all of them
// succeeded.
void TfrmSysSet::save()
{
    QList<int> pages = changedPages();
    // The visible page is stored even when nothing on it changed, so the button always has
    // something to do and to report. With edits on page 2 while page 0 is shown, the list becomes
    // 2, 0 and is sorted to 0, 2.
    if (!pages.contains(m_pages->currentIndex()))
        pages << m_pages->currentIndex();
    std::sort(pages.begin(), pages.end());
    // This check stands before the loop, so an empty company name stops the whole save before any
    // page is stored. It is skipped when the company page is not among those to be stored.
    if (pages.contains(0)) {
        QLineEdit *name = m_company.value(QStringLiteral("edtName"));
        if (name->text().trimmed().isEmpty()) {
            m_pages->setCurrentIndex(0);
            m_prompter.ShowWarning(
                QStringLiteral("公司名称不能为空，这里将作为所有报表的标题信息打印。"));
            name->setFocus();
            return;
        }
    }
    QStringList stored;
    // as_const keeps the loop from detaching the shared Qt list.
    for (int page : std::as_const(pages)) {
        try {
            // Each of the three methods returns its success message or throws, so the list holds
            // messages only for pages that were stored.
            stored << (page == 0 ? saveCompany() : page == 1 ? saveDecimals() : saveParameters());
            // Recording right after each page keeps a partial save consistent. If pages 0, 1 and 2
            // are to be stored and 1 fails, page 0 counts as unchanged, while the next attempt or
            // a close still sees the edits on 1 and 2.
            m_loaded[page] = pageValues(page);
        } catch (const AppError &e) {
            // What was stored is said; the page that failed stays on screen with what was typed.
            m_pages->setCurrentIndex(page);
            QString text = QStringLiteral("保存失败，错误信息：") + e.fullText();
            if (!stored.isEmpty())
                text = stored.join(QLatin1Char('\n')) + QLatin1Char('\n') + text;
            m_prompter.ShowError(text);
            return;
        }
    }
    m_prompter.ShowInfo(stored.join(QLatin1Char('\n')));
    accept();
}

// Hands the fields over exactly as typed, without trimming; save has already refused a name made
// of blanks only.
QString TfrmSysSet::saveCompany()
{
    CompanyInfo info;
    info.name = m_company.value(QStringLiteral("edtName"))->text();
    info.addr = m_company.value(QStringLiteral("edtAddr"))->text();
    info.man = m_company.value(QStringLiteral("edtMan"))->text();
    info.phone = m_company.value(QStringLiteral("edtPhone"))->text();
    info.fax = m_company.value(QStringLiteral("edtFax"))->text();
    info.email = m_company.value(QStringLiteral("edtEmail"))->text();
    info.yb = m_company.value(QStringLiteral("edtYB"))->text();
    info.url = m_company.value(QStringLiteral("edtURL"))->text();
    info.note = m_company.value(QStringLiteral("edtNote"))->text();
    CompanyService(m_dm).save(info);
    return QStringLiteral("公司信息保存成功！");
}

QString TfrmSysSet::saveDecimals()
{
    Settings &settings = m_dm.settings();
    // The index is the number of decimals, so choosing 2, 0 and 2 stores "0.00", "0." and "0.00".
    const QString price = patternOf(cbbPrice->currentIndex());
    const QString count = patternOf(cbbCnt->currentIndex());
    const QString money = patternOf(cbbMoney->currentIndex());
    settings.writeString(K::PriceSet, price);
    settings.writeString(K::CountSet, count);
    settings.writeString(K::MoneySet, money);
    // The session changes once the file holds the patterns; open windows read it at their next
    // query.
    Session &s = m_dm.session();
    s.PriceSet = price;
    s.CountSet = count;
    s.MoneySet = money;
    return QStringLiteral("小数点设置成功！");
}

// Writes every parameter to the settings first and then refreshes the Session from them.
QString TfrmSysSet::saveParameters()
{
    Settings &settings = m_dm.settings();
    Session &s = m_dm.session();
    for (const CheckItem &item : CheckItems)
        settings.writeInteger(item.key, m_checks.value(keyName(item.key))->isChecked() ? 1 : 0);
    bool isNumber = false;
    // The box accepts free text. " 12 " is trimmed and gives 12, while an empty box or "12pt" does
    // not convert and is stored as 8.
    const int fontSize = cbbFontSize->currentText().trimmed().toInt(&isNumber);
    settings.writeInteger(K::FontSize, isNumber ? fontSize : 8);
    settings.writeString(K::IME, cbbIme->currentText().trimmed());
    settings.writeString(K::AutoDir, edtAutoDir->text().trimmed());
    // 1 covers the first button and also the case where none is checked, which loadPage can leave
    // behind for an unknown stored value.
    settings.writeInteger(K::SXPrice, btnSXPrice2->isChecked()   ? 2
                                      : btnSXPrice3->isChecked() ? 3
                                                                 : 1);

    // The Session is filled by reading the settings back and not from the widgets, so it holds the
    // values as Settings returns them, such as the replaced font size.
    s.IME = settings.readString(K::IME);
    s.iPage = settings.readInteger(K::iPage);
    s.IfLogin = settings.readInteger(K::IfLogin);
    s.FontSize = settings.readInteger(K::FontSize);
    s.AutoSpCode = settings.readInteger(K::AutoSpCode);
    s.AutoEmpCode = settings.readInteger(K::AutoEmpCode);
    s.AutoCusCode = settings.readInteger(K::AutoCusCode);
    s.AutoDir = settings.readString(K::AutoDir);
    s.SavedPopPrint = settings.readInteger(K::SavedPopPrint);
    s.SaveAndSh = settings.readInteger(K::SaveAndSh);
    s.ManType = settings.readInteger(K::ManType);
    s.SameSpName = settings.readInteger(K::SameSpName);
    s.SameSpKg = settings.readInteger(K::SameSpKg);
    s.SXPrice = settings.readInteger(K::SXPrice);
    return QStringLiteral("参数已更改成功！");
}
