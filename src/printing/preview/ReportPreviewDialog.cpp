/*
 * A prepared report is shown one page at a time and can be printed or saved as PDF or PNG. Page
 * and zoom changes all end in updatePage(), which hands the current state to the page widget.
 * Output works on the whole document and does not depend on the page or zoom shown. Printing looks
 * up the calibration offset only after the user has confirmed the dialog, since the printer may
 * change there.
 */
#include "ReportPreviewDialog.h"

#include "AppError.h"
#include "PrintDialogPageSize.h"
#include "PrinterCalibration.h"
#include "Prompter.h"
#include "ReportEngine.h"
#include "ReportPageWidget.h"
#include "ReportPrinter.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton *toolButton(QWidget *parent, const char *objectName, const QString &text)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setText(text);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

} // namespace

ReportPreviewDialog::ReportPreviewDialog(const ReportDocument &doc, Prompter &prompter,
                                         QWidget *parent)
    : QDialog(parent), m_doc(doc), m_prompter(prompter),
      m_iniPath(PrinterCalibration::defaultIniPath())
{
    setObjectName(QStringLiteral("ReportPreviewDialog"));
    setWindowTitle(QStringLiteral("打印预览"));
    resize(1000, 720);

    auto *bar = new QHBoxLayout;
    auto *print = toolButton(this, "btnPrint", QStringLiteral("打印(&P)"));
    auto *pdf = toolButton(this, "btnPdf", QStringLiteral("保存PDF(&S)"));
    auto *png = toolButton(this, "btnPng", QStringLiteral("保存图片(&G)"));
    auto *first = toolButton(this, "btnFirst", QStringLiteral("首页"));
    auto *prior = toolButton(this, "btnPrior", QStringLiteral("上一页"));
    auto *next = toolButton(this, "btnNext", QStringLiteral("下一页"));
    auto *last = toolButton(this, "btnLast", QStringLiteral("末页"));
    auto *close = toolButton(this, "btnClose", QStringLiteral("关闭(&C)"));
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("lbPage"));
    m_zoomBox = new QComboBox(this);
    m_zoomBox->setObjectName(QStringLiteral("cbbZoom"));
    // The percentage is stored as item data, so lookups use the number and not the displayed text.
    for (const int percent : {50, 75, 100, 125, 150, 200, 300})
        m_zoomBox->addItem(QStringLiteral("%1%").arg(percent), percent);
    m_zoomBox->setCurrentIndex(m_zoomBox->findData(100));
    auto *zoomLabel = new QLabel(QStringLiteral("缩放(&Z)："), this);
    zoomLabel->setBuddy(m_zoomBox);
    for (QWidget *w : std::initializer_list<QWidget *>{print, pdf, png, first, prior, m_pageLabel,
                                                       next, last, zoomLabel, m_zoomBox})
        bar->addWidget(w);
    bar->addStretch();
    bar->addWidget(close);

    m_scroll = new QScrollArea(this);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    // Created without a parent because setWidget() makes the scroll area its owner.
    m_pageWidget = new ReportPageWidget;
    m_scroll->setWidget(m_pageWidget);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_scroll, 1);

    connect(print, &QToolButton::clicked, this, &ReportPreviewDialog::printWithDialog);
    connect(pdf, &QToolButton::clicked, this, &ReportPreviewDialog::savePdf);
    connect(png, &QToolButton::clicked, this, &ReportPreviewDialog::savePng);
    // The navigation buttons pass their target unchecked; setCurrentPage() brings it into range.
    // "Previous" on the first page asks for -1 and stays on 0.
    connect(first, &QToolButton::clicked, this, [this] { setCurrentPage(0); });
    connect(prior, &QToolButton::clicked, this, [this] { setCurrentPage(m_page - 1); });
    connect(next, &QToolButton::clicked, this, [this] { setCurrentPage(m_page + 1); });
    connect(last, &QToolButton::clicked, this, [this] { setCurrentPage(m_doc.pageCount() - 1); });
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    // activated fires only on a choice by the user, so the setCurrentIndex() call in
    // setZoomPercent() does not come back here.
    connect(m_zoomBox, &QComboBox::activated, this,
            [this](int index) { setZoomPercent(m_zoomBox->itemData(index).toInt()); });
    updatePage();
}

void ReportPreviewDialog::setSettingsFile(const QString &iniPath)
{
    m_iniPath = iniPath;
}

void ReportPreviewDialog::setPrinterName(const QString &printerName)
{
    m_printerName = printerName.trimmed();
}

// The name set by setPrinterName() counts only while that printer is installed on this computer;
// otherwise the document's own printer is used. The result may be empty.
QString ReportPreviewDialog::printerName() const
{
    if (!m_printerName.isEmpty() && QPrinterInfo::availablePrinterNames().contains(m_printerName))
        return m_printerName;
    return m_doc.printerName();
}

void ReportPreviewDialog::setCurrentPage(int page)
{
    // The inner qMax covers a document without pages: pageCount() - 1 is -1 there, and the page
    // becomes 0 instead of using a negative upper bound.
    m_page = qBound(0, page, qMax(0, m_doc.pageCount() - 1));
    updatePage();
}

void ReportPreviewDialog::setZoomPercent(int percent)
{
    // Values between the listed steps are allowed: 110 is applied as it is, while the box keeps
    // its previous entry because findData() returns -1. A request for 5 becomes 10.
    m_zoom = qBound(10, percent, 800);
    const int index = m_zoomBox->findData(m_zoom);
    if (index >= 0)
        m_zoomBox->setCurrentIndex(index);
    updatePage();
}

void ReportPreviewDialog::updatePage()
{
    // Pages count from 0 inside and from 1 on the label; an empty document shows 0 / 0.
    m_pageLabel->setText(QStringLiteral("第 %1 / %2 页")
                             .arg(m_doc.pageCount() ? m_page + 1 : 0)
                             .arg(m_doc.pageCount()));
    // The divisor is a double so that 75 gives 0.75; whole-number division would give 0.
    m_pageWidget->setPage(m_doc, m_page, m_zoom / 100.0);
}

// Returns true only when the document was handed to the printer without an error. Cancelling the
// dialog returns false without a message.
bool ReportPreviewDialog::printWithDialog()
{
    if (m_doc.pageCount() == 0) {
        m_prompter.ShowWarning(QStringLiteral("没有可打印的内容。"));
        return false;
    }
    QPrinter printer(QPrinter::HighResolution);
    const QString name = printerName();
    // With no name, QPrinter stays on the system's default printer.
    if (!name.isEmpty())
        printer.setPrinterName(name);
    printer.setCopyCount(m_doc.copies());
    // Full page puts the origin at the corner of the paper and not at the printer's printable
    // area.
    printer.setFullPage(true);
    // The copies and the first page's layout are set before the dialog is built on this printer,
    // so that it opens with them.
    ReportEngine::applyPageLayout(m_doc, 0, printer);
    QPrintDialog dialog(&printer, this);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    PrintDialogPageSize::keep(dialog, m_doc.pageSizeMm(0));
    if (m_prompter.runDialog(dialog) != QDialog::Accepted)
        return false;
    // The offset is looked up by printer.printerName(), not by the name chosen above, because the
    // user may have switched printers in the dialog. The first page's paper size selects the entry
    // for the whole job.
    try {
        // print() sets the exact page layout again: the dialog may have put the driver's default.
        const QPointF offset =
            PrinterCalibration(m_iniPath).offsetMm(printer.printerName(), m_doc.pageSizeMm(0));
        ReportPrinter::print(m_doc, printer, offset);
    } catch (const AppError &e) {
        m_prompter.ShowError(QStringLiteral("打印失败：") + e.fullText());
        return false;
    }
    // Emitted only after print() returned without throwing, so listeners are not told of cancelled
    // or failed jobs.
    Q_EMIT printed();
    return true;
}

bool ReportPreviewDialog::savePdf()
{
    QString path =
        m_prompter.saveFileName(QStringLiteral("保存为PDF文件"), QStringLiteral("PDF文件 (*.pdf)"),
                                QStringLiteral("报表.pdf"));
    // An empty path means that no file was chosen; this ends quietly.
    if (path.trimmed().isEmpty())
        return false;
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    try {
        ReportEngine::exportPdf(m_doc, path);
    } catch (const AppError &e) {
        m_prompter.ShowError(QStringLiteral("保存失败：") + e.fullText());
        return false;
    }
    m_prompter.ShowInfo(QStringLiteral("已成功保存到：") + path);
    return true;
}

bool ReportPreviewDialog::savePng()
{
    QString path =
        m_prompter.saveFileName(QStringLiteral("保存为图片"), QStringLiteral("PNG图片 (*.png)"),
                                QStringLiteral("报表.png"));
    if (path.trimmed().isEmpty())
        return false;
    if (!path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        path += QStringLiteral(".png");
    // One file per page: "报表.png", "报表-2.png", ...
    const QFileInfo info(path);
    // completeBaseName() drops only the last suffix, so "a.b.png" gives "a.b-2.png" for the second
    // page and keeps the dot in the name.
    const QString stem = info.path() + QLatin1Char('/') + info.completeBaseName();
    for (int page = 0; page < m_doc.pageCount(); ++page) {
        const QString file = page == 0 ? path : QStringLiteral("%1-%2.png").arg(stem).arg(page + 1);
        // Pages are rendered at 200 and written one by one. The first failure stops the loop and
        // names the file; pages written before it stay on disk.
        if (!ReportEngine::renderPage(m_doc, page, 200).save(file, "PNG")) {
            m_prompter.ShowError(QStringLiteral("保存失败：无法写入文件“%1”。").arg(file));
            return false;
        }
    }
    // The message names the chosen path, which holds page one; further pages lie beside it.
    m_prompter.ShowInfo(QStringLiteral("已成功保存到：") + path);
    return true;
}
