/*
 * The offset fields always belong to the printer and paper shown above them: changing either one
 * reads the stored offset again through PrinterCalibration. Saving writes the fields under that
 * same pair and closes the dialog. Nothing is written before that, so closing or rejecting the
 * dialog leaves the file as it was.
 */
#include "PrinterCalibrationDialog.h"

#include "AppError.h"
#include "PrinterCalibration.h"
#include "Prompter.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrinterInfo>
#include <QPushButton>

PrinterCalibrationDialog::PrinterCalibrationDialog(const QString &iniPath, Prompter &prompter,
                                                   const QString &printerName, QSizeF paperMm,
                                                   QWidget *parent)
    : QDialog(parent), m_iniPath(iniPath), m_prompter(prompter)
{
    setObjectName(QStringLiteral("PrinterCalibrationDialog"));
    setWindowTitle(QStringLiteral("打印位置校准"));
    m_printer = new QComboBox(this);
    m_printer->setObjectName(QStringLiteral("cbbPrinter"));
    // Editable, so an offset can also be kept for a printer that is not in the installed list,
    // including the one passed in by the caller.
    m_printer->setEditable(true);
    m_printer->addItems(QPrinterInfo::availablePrinterNames());
    if (!printerName.isEmpty())
        m_printer->setCurrentText(printerName);
    // The defaults suit the offset fields: one decimal, steps of half a millimetre. The paper
    // fields override both below.
    const auto spin = [this](const char *name, double from, double to) {
        auto *box = new QDoubleSpinBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setRange(from, to);
        box->setDecimals(1);
        box->setSingleStep(0.5);
        box->setSuffix(QStringLiteral(" 毫米"));
        return box;
    };
    m_paperWidth = spin("edtPaperWidth", 10, 2000);
    m_paperHeight = spin("edtPaperHeight", 10, 5000);
    // Whole millimetres are enough, because the storage key rounds the paper size to them. A paper
    // of 241.3 mm passed in is shown as 241 and leads to the same entry.
    m_paperWidth->setDecimals(0);
    m_paperHeight->setDecimals(0);
    m_paperWidth->setSingleStep(1);
    m_paperHeight->setSingleStep(1);
    // An empty size, which includes one with a zero or negative side, starts with 241 × 140. The
    // ranges set above limit whatever is passed in.
    const QSizeF paperStart = paperMm.isEmpty() ? QSizeF(241, 140) : paperMm;
    m_paperWidth->setValue(paperStart.width());
    m_paperHeight->setValue(paperStart.height());
    m_x = spin("edtOffsetX", -50, 50);
    m_y = spin("edtOffsetY", -50, 50);

    auto *paperRow = new QHBoxLayout;
    paperRow->addWidget(m_paperWidth);
    paperRow->addWidget(new QLabel(QStringLiteral("×"), this));
    paperRow->addWidget(m_paperHeight);
    auto *form = new QFormLayout(this);
    auto *note =
        new QLabel(QStringLiteral("偏移只用于所选打印机上这种纸张大小的打印：\n"
                                  "同一台打印机打印送货单和条码标签时，各自校准，互不影响。"),
                   this);
    note->setObjectName(QStringLiteral("lbNote"));
    form->addRow(note);
    auto *printerLabel = new QLabel(QStringLiteral("打印机(&P)："), this);
    printerLabel->setBuddy(m_printer);
    form->addRow(printerLabel, m_printer);
    auto *paperLabel = new QLabel(QStringLiteral("纸张大小(&W)："), this);
    paperLabel->setBuddy(m_paperWidth);
    form->addRow(paperLabel, paperRow);
    auto *xLabel = new QLabel(QStringLiteral("向右移动(&X)："), this);
    xLabel->setBuddy(m_x);
    form->addRow(xLabel, m_x);
    auto *yLabel = new QLabel(QStringLiteral("向下移动(&Y)："), this);
    yLabel->setBuddy(m_y);
    form->addRow(yLabel, m_y);
    form->addRow(new QLabel(QStringLiteral("负数表示向左或向上移动。"), this));
    m_legacy = new QLabel(this);
    m_legacy->setObjectName(QStringLiteral("lbLegacy"));
    m_legacy->setWordWrap(true);
    form->addRow(m_legacy);
    auto *buttons = new QDialogButtonBox(this);
    auto *saveButton = buttons->addButton(QStringLiteral("保存(&S)"), QDialogButtonBox::AcceptRole);
    saveButton->setObjectName(QStringLiteral("btnSave"));
    auto *close = buttons->addButton(QStringLiteral("关闭(&C)"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btnClose"));
    form->addRow(buttons);
    connect(saveButton, &QPushButton::clicked, this, &PrinterCalibrationDialog::save);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // These connections come after the starting values are set and all fields exist, because
    // loadOffset() uses m_x, m_y and m_legacy, which are null until created. The offset fields
    // themselves are not connected, so typing an offset does not trigger a reload.
    connect(m_printer, &QComboBox::currentTextChanged, this, &PrinterCalibrationDialog::loadOffset);
    connect(m_paperWidth, &QDoubleSpinBox::valueChanged, this,
            &PrinterCalibrationDialog::loadOffset);
    connect(m_paperHeight, &QDoubleSpinBox::valueChanged, this,
            &PrinterCalibrationDialog::loadOffset);
    // The starting values were set before the signals were connected, so the first load is called
    // by hand.
    loadOffset();
}

QSizeF PrinterCalibrationDialog::paper() const
{
    return {m_paperWidth->value(), m_paperHeight->value()};
}

// Runs on every change of the printer text, even each typed character, and of the paper size. The
// fields are overwritten each time, with 0 for a pair that has no entry, so an offset typed but
// not saved is lost when the printer or paper changes. Choose the pair first, then enter the
// offset.
void PrinterCalibrationDialog::loadOffset()
{
    const PrinterCalibration calibration(m_iniPath);
    const QString printer = m_printer->currentText();
    const QPointF offset = calibration.offsetMm(printer, paper());
    // The spin boxes limit the stored value to -50 to 50 and round it to one decimal.
    m_x->setValue(offset.x());
    m_y->setValue(offset.y());
    // An offset saved for the whole printer by an earlier version is shown, never applied.
    const QPointF legacy = calibration.legacyOffsetMm(printer);
    m_legacy->setText(
        legacy.isNull() ? QString()
                        : QStringLiteral("此打印机以前保存过不分纸张的偏移：向右 %1 毫米，向下 %2 "
                                         "毫米；现在需按纸张大小分别保存才会生效。")
                              .arg(legacy.x(), 0, 'f', 1)
                              .arg(legacy.y(), 0, 'f', 1));
    // An old offset of exactly 0 in both directions looks the same as none, and the note stays
    // hidden.
    m_legacy->setVisible(!legacy.isNull());
}

void PrinterCalibrationDialog::save()
{
    const QString name = m_printer->currentText().trimmed();
    if (name.isEmpty()) {
        m_prompter.ShowWarning(QStringLiteral("请选择打印机。"));
        return;
    }
    // On failure the dialog stays open with the entered values, so the user can try again;
    // accept() is reached only after a successful write.
    try {
        PrinterCalibration(m_iniPath).setOffsetMm(name, paper(),
                                                  QPointF(m_x->value(), m_y->value()));
    } catch (const AppError &e) {
        m_prompter.ShowError(QStringLiteral("保存失败：") + e.fullText());
        return;
    }
    accept();
}
