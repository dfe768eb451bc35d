/*
 * Lets the user pick or type a printer and edit the two millimetre values of its calibration. A
 * change of the printer text loads that printer's stored offset into the spin boxes, and saving
 * writes the boxes back under the name then shown. The dialog closes as accepted only after the
 * write succeeded.
 */
#include "PrinterCalibrationDialog.h"

#include "AppError.h"
#include "PrinterCalibration.h"
#include "Prompter.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPrinterInfo>
#include <QPushButton>

PrinterCalibrationDialog::PrinterCalibrationDialog(const QString &iniPath, Prompter &prompter,
                                                   const QString &printerName, QWidget *parent)
    : QDialog(parent), m_iniPath(iniPath), m_prompter(prompter)
{
    setObjectName(QStringLiteral("PrinterCalibrationDialog"));
    setWindowTitle(QStringLiteral("打印位置校准"));
    m_printer = new QComboBox(this);
    m_printer->setObjectName(QStringLiteral("cbbPrinter"));
    m_printer->setEditable(true);
    // The list is filled first, since adding items to an empty box selects the first one. The
    // given name then replaces that selection; as the box is editable, a name outside the list is
    // shown too.
    m_printer->addItems(QPrinterInfo::availablePrinterNames());
    if (!printerName.isEmpty())
        m_printer->setCurrentText(printerName);
    const auto spin = [this](const char *name) {
        auto *box = new QDoubleSpinBox(this);
        box->setObjectName(QString::fromLatin1(name));
        // setValue clamps to this range, so a stored offset of 60 would show as 50.
        box->setRange(-50, 50);
        box->setDecimals(1);
        box->setSingleStep(0.5);
        box->setSuffix(QStringLiteral(" 毫米"));
        return box;
    };
    m_x = spin("edtOffsetX");
    m_y = spin("edtOffsetY");
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("打印机(&P)："), m_printer);
    form->addRow(QStringLiteral("向右移动(&X)："), m_x);
    form->addRow(QStringLiteral("向下移动(&Y)："), m_y);
    form->addRow(new QLabel(QStringLiteral("负数表示向左或向上移动。"), this));
    auto *buttons = new QDialogButtonBox(this);
    auto *save = buttons->addButton(QStringLiteral("保存(&S)"), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("btnSave"));
    auto *close = buttons->addButton(QStringLiteral("关闭(&C)"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btnClose"));
    form->addRow(buttons);
    connect(save, &QPushButton::clicked, this, &PrinterCalibrationDialog::save);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Connected after the box is filled and both spin boxes exist, because loadPrinter writes to
    // them. The first load therefore needs the explicit call below.
    connect(m_printer, &QComboBox::currentTextChanged, this,
            &PrinterCalibrationDialog::loadPrinter);
    loadPrinter();
}

// Runs on each text change, also while a name is being typed. A name without an entry sets both
// boxes to 0, and values not yet saved are replaced.
void PrinterCalibrationDialog::loadPrinter()
{
    const QPointF offset = PrinterCalibration(m_iniPath).offsetMm(m_printer->currentText());
    m_x->setValue(offset.x());
    m_y->setValue(offset.y());
}

void PrinterCalibrationDialog::save()
{
    const QString name = m_printer->currentText().trimmed();
    // offsetMm answers an empty name with no shift without reading the file, so an offset saved
    // under one could not be read back.
    if (name.isEmpty()) {
        m_prompter.ShowWarning(QStringLiteral("请选择打印机。"));
        return;
    }
    try {
        PrinterCalibration(m_iniPath).setOffsetMm(name, QPointF(m_x->value(), m_y->value()));
    } catch (const AppError &e) {
        // The dialog stays open after a failed write, with the entered values still in the boxes.
        m_prompter.ShowError(QStringLiteral("保存失败：") + e.fullText());
        return;
    }
    accept();
}
