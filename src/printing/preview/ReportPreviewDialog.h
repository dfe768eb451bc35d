#pragma once

#include "ReportDocument.h"

#include <QDialog>
#include <QString>

class Prompter;
class QLabel;
class QComboBox;
class QScrollArea;
class QToolButton;
class ReportPageWidget;

// The modal preview of a prepared report: zoom (starting at 100 %), page navigation, printing
// through the printer dialog, PDF and PNG export.
class ReportPreviewDialog : public QDialog
{
    Q_OBJECT
public:
    ReportPreviewDialog(const ReportDocument &doc, Prompter &prompter, QWidget *parent = nullptr);

    // SysSet.ini holding the printers' calibration; the default is SysSet.ini beside the program.
    void setSettingsFile(const QString &iniPath);
    // The printer the print window remembers: the print dialog opens on it, not on the first
    // queue of the system. Empty: the template's own printer, else the system's default.
    void setPrinterName(const QString &printerName);
    QString printerName() const;

    int currentPage() const { return m_page; }
    void setCurrentPage(int page);
    int zoomPercent() const { return m_zoom; }
    void setZoomPercent(int percent);

    // The actions of the tool bar, callable directly (tests, the print window).
    bool printWithDialog();
    bool savePdf();
    bool savePng();

Q_SIGNALS:
    void printed(); // emitted only after the preview's own print really printed

private:
    void updatePage();

    ReportDocument m_doc;
    Prompter &m_prompter;
    QString m_iniPath;
    QString m_printerName;
    int m_page = 0;
    int m_zoom = 100;
    ReportPageWidget *m_pageWidget = nullptr;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_pageLabel = nullptr;
    QComboBox *m_zoomBox = nullptr;
};
