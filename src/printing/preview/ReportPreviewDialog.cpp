#include "ReportPreviewDialog.h"

#include "PrinterCalibration.h"

ReportPreviewDialog::ReportPreviewDialog(const ReportDocument &doc, Prompter &prompter,
                                         QWidget *parent)
    : QDialog(parent), m_doc(doc), m_prompter(prompter),
      m_iniPath(PrinterCalibration::defaultIniPath())
{}

void ReportPreviewDialog::setSettingsFile(const QString &iniPath)
{
    m_iniPath = iniPath;
}

void ReportPreviewDialog::setCurrentPage(int page)
{
    m_page = page;
}

void ReportPreviewDialog::setZoomPercent(int percent)
{
    m_zoom = percent;
}

bool ReportPreviewDialog::printWithDialog()
{
    return false;
}

bool ReportPreviewDialog::savePdf()
{
    return false;
}

bool ReportPreviewDialog::savePng()
{
    return false;
}

void ReportPreviewDialog::updatePage() {}
