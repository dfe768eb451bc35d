/*
 * Edits a copy of a page's settings: the constructor loads the fields from the given page and
 * page() builds the result from them. Width and height are the leading values, and the preset
 * entry and orientation buttons are derived from them by syncPresetAndOrientation. In the other
 * direction, applyPreset and setLandscape write new sizes into the boxes. The m_syncing flag keeps
 * these three from answering each other's changes, so code that sets several of these fields at
 * once must raise it first.
 */
#include "PageSetupDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The box rounds to two decimals and clamps to its range, so a loaded value can come back slightly
// changed.
QDoubleSpinBox *millimetreBox(QWidget *parent, const QString &name, double maximum)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    box->setDecimals(2);
    box->setRange(0, maximum);
    box->setSingleStep(1);
    box->setSuffix(QStringLiteral(" mm"));
    return box;
}

bool same(double a, double b)
{
    // Half of the boxes' smallest step of 0.01: 297.00 matches a preset of 297, while 297.01 does
    // not.
    return std::abs(a - b) < 0.005;
}

} // namespace

QVector<PageSetupDialog::Preset> PageSetupDialog::presets()
{
    // The order matters: a position in this list is also the index of the entry in the combo box.
    return {{QStringLiteral("A4 (210×297)"), 210, 297, false},
            {QStringLiteral("A5 (148×210)"), 148, 210, false},
            {QStringLiteral("连续纸 241×140（二等分）"), 241, 140, true},
            {QStringLiteral("连续纸 241×93（三等分）"), 241, 93, true},
            {QStringLiteral("标签 40×30"), 40, 30, false}};
}

PageSetupDialog::PageSetupDialog(const ReportPage &page, QWidget *parent)
    : QDialog(parent), m_page(page), m_preset(new QComboBox(this)),
      m_width(millimetreBox(this, QStringLiteral("edtWidth"), 5000)),
      m_height(millimetreBox(this, QStringLiteral("edtHeight"), 5000)),
      m_portrait(new QRadioButton(QStringLiteral("纵向"), this)),
      m_landscape(new QRadioButton(QStringLiteral("横向"), this)),
      m_continuous(new QCheckBox(QStringLiteral("连续纸（页高即表单长度）"), this)),
      m_printer(new QLineEdit(this)), m_copies(new QSpinBox(this))
{
    setObjectName(QStringLiteral("PageSetupDialog"));
    setWindowTitle(QStringLiteral("页面设置"));

    m_preset->setObjectName(QStringLiteral("cbbPreset"));
    for (const Preset &preset : presets())
        m_preset->addItem(preset.caption);
    // The custom entry must stay last. Its index equals the number of presets, which applyPreset
    // ignores, and syncPresetAndOrientation finds it as count() - 1.
    m_preset->addItem(QStringLiteral("自定义"));
    m_portrait->setObjectName(QStringLiteral("rbPortrait"));
    m_landscape->setObjectName(QStringLiteral("rbLandscape"));
    m_continuous->setObjectName(QStringLiteral("chkContinuous"));
    m_printer->setObjectName(QStringLiteral("edtPrinter"));
    m_printer->setPlaceholderText(QStringLiteral("（由打印窗口选择）"));
    m_copies->setObjectName(QStringLiteral("edtCopies"));
    // setValue clamps to this range, so a stored count of 0 shows as 1.
    m_copies->setRange(1, 99);

    auto *orientation = new QButtonGroup(this);
    orientation->addButton(m_portrait);
    orientation->addButton(m_landscape);
    auto *orientationRow = new QHBoxLayout;
    orientationRow->addWidget(m_portrait);
    orientationRow->addWidget(m_landscape);
    orientationRow->addStretch();

    auto *paper = new QFormLayout;
    auto addRow = [paper, this](const QString &caption, QWidget *field) {
        auto *label = new QLabel(caption, this);
        // The buddy lets the mnemonic in a caption, such as Alt+P, move the focus to its field.
        label->setBuddy(field);
        paper->addRow(label, field);
    };
    addRow(QStringLiteral("纸张(&P)："), m_preset);
    addRow(QStringLiteral("宽度(&W)："), m_width);
    addRow(QStringLiteral("高度(&H)："), m_height);
    paper->addRow(QStringLiteral("方向："), orientationRow);
    paper->addRow(QString(), m_continuous);
    addRow(QStringLiteral("打印机："), m_printer);
    addRow(QStringLiteral("份数："), m_copies);

    // Stored templates have always been laid out this way: the bands run from the top margin
    // to the bottom margin, and objects are placed from the paper's left edge.
    auto *marginBox = new QGroupBox(QStringLiteral("页边距"), this);
    auto *marginLayout = new QFormLayout(marginBox);
    auto *marginNote =
        new QLabel(QStringLiteral("上、下边距决定各区域在纸上的起止位置（会影响分页）；\n"
                                  "左、右边距只是设计时的对齐参考线，对象位置从纸张左边算起。"),
                   marginBox);
    marginNote->setObjectName(QStringLiteral("lbMarginNote"));
    marginLayout->addRow(marginNote);
    // Left, top, right, bottom: both arrays, the loading code below and page() share this order in
    // m_margins, so a change must be made in all of them.
    const QString marginNames[] = {QStringLiteral("左："), QStringLiteral("上："),
                                   QStringLiteral("右："), QStringLiteral("下：")};
    const QString marginObjects[] = {
        QStringLiteral("edtMarginLeft"), QStringLiteral("edtMarginTop"),
        QStringLiteral("edtMarginRight"), QStringLiteral("edtMarginBottom")};
    for (int i = 0; i < 4; ++i) {
        m_margins[i] = millimetreBox(marginBox, marginObjects[i], 200);
        marginLayout->addRow(marginNames[i], m_margins[i]);
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(paper);
    layout->addWidget(marginBox);
    layout->addWidget(buttons);

    // Margins may be 0 but the paper may not, so the lower limit is raised for these two boxes
    // alone, before the values are loaded.
    m_width->setMinimum(1);
    m_height->setMinimum(1);
    m_width->setValue(page.width);
    m_height->setValue(page.height);
    m_continuous->setChecked(page.continuous);
    m_printer->setText(page.printerName);
    m_copies->setValue(page.copies);
    m_margins[0]->setValue(page.marginLeft);
    m_margins[1]->setValue(page.marginTop);
    m_margins[2]->setValue(page.marginRight);
    m_margins[3]->setValue(page.marginBottom);
    // The signals are connected only after this, so loading the fields triggers no slot, and a
    // single explicit call sets the preset and the orientation from the complete size.
    syncPresetAndOrientation();

    // activated fires for a choice by the user, not for setCurrentIndex, so the synchronising code
    // can select an entry without applying it.
    connect(m_preset, qOverload<int>(&QComboBox::activated), this, &PageSetupDialog::applyPreset);
    connect(m_width, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &PageSetupDialog::syncPresetAndOrientation);
    connect(m_height, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &PageSetupDialog::syncPresetAndOrientation);
    // One button is enough: the two exclude each other, so choosing portrait toggles landscape off
    // and arrives here as false.
    connect(m_landscape, &QRadioButton::toggled, this, &PageSetupDialog::setLandscape);
}

ReportPage PageSetupDialog::page() const
{
    // Starts from the page passed in, so settings without a field in this dialog are carried over
    // unchanged.
    ReportPage page = m_page;
    page.width = m_width->value();
    page.height = m_height->value();
    page.continuous = m_continuous->isChecked();
    // A name of blanks only becomes empty, the state in which the field shows its placeholder.
    page.printerName = m_printer->text().trimmed();
    page.copies = m_copies->value();
    page.marginLeft = m_margins[0]->value();
    page.marginTop = m_margins[1]->value();
    page.marginRight = m_margins[2]->value();
    page.marginBottom = m_margins[3]->value();
    return page;
}

void PageSetupDialog::applyPreset(int index)
{
    const QVector<Preset> list = presets();
    // Choosing the custom entry ends here and leaves the size as it is.
    if (index < 0 || index >= list.size())
        return;
    // Held until all three fields are set, so the size is never judged with the new width and the
    // old height, such as 148 × 297 on the way from A4 to A5.
    m_syncing = true;
    m_width->setValue(list.at(index).width);
    m_height->setValue(list.at(index).height);
    m_continuous->setChecked(list.at(index).continuous);
    m_syncing = false;
    m_preset->setCurrentIndex(index);
    // Run once by hand, since the slots were muted above; this brings the orientation buttons in
    // line with the new size.
    syncPresetAndOrientation();
}

void PageSetupDialog::syncPresetAndOrientation()
{
    if (m_syncing)
        return;
    m_syncing = true;
    const double w = m_width->value();
    const double h = m_height->value();
    int found = m_preset->count() - 1; // custom
    const QVector<Preset> list = presets();
    // Cut sheets match either way round, so 297 × 210 is still A4. Continuous paper must match as
    // listed: 140 × 241 is reported as custom.
    for (int i = 0; i < list.size(); ++i)
        if ((same(list.at(i).width, w) && same(list.at(i).height, h)) ||
            (!list.at(i).continuous && same(list.at(i).width, h) && same(list.at(i).height, w)))
            found = i;
    // Updating the buttons emits toggled, and the raised flag makes setLandscape ignore it. A
    // square page counts as portrait.
    m_preset->setCurrentIndex(found);
    (w > h ? m_landscape : m_portrait)->setChecked(true);
    m_syncing = false;
}

void PageSetupDialog::setLandscape(bool landscape)
{
    if (m_syncing)
        return;
    const double w = m_width->value();
    const double h = m_height->value();
    // Swaps only when the size disagrees with the button: 210 × 297 becomes 297 × 210 for
    // landscape, while a page already wider than high stays.
    if ((w > h) != landscape) {
        // Halfway through the swap both boxes hold 297, a square that would be read as portrait
        // and tick the other button.
        m_syncing = true;
        m_width->setValue(h);
        m_height->setValue(w);
        m_syncing = false;
    }
}
