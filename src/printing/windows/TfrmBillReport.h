#pragma once

#include "ReportInput.h"
#include "TBillType.h"
#include "TfrmBase.h"

#include <QDate>
#include <QPointF>
#include <QSizeF>
#include <functional>
#include <memory>

class DataGrid;
class PrinterComboBox;
class Prompter;
class QCheckBox;
class QPrinter;
class QPushButton;
class RecordSetModel;
class ReportDocument;
class ReportTemplate;
class ReportStoreService;
class Tdm;

// "送货单报表管理": the print templates of one kind. The user picks a template and previews,
// prints or designs it with the data the caller handed over, and manages the templates of the
// kind (rename, order, hide, delete, export, import).
//
// A caller creates the window, sets FBeginDate/FEndDate when it prints a period, calls
// ShowReport (which shows the window modally) and frees the window afterwards. A list window
// hands over its loaded rows and its current row:
//
//     TfrmBillReport report(m_dm, m_prompter, this);
//     report.ShowReport(btSXCH, currentCode(), *model(), grid()->currentRow());
//
// Kind 0 then prints the bill of the current row with its lines read here; the other kinds
// print the given rows. The bill entry window uses the second form with its own header and
// lines.
class TfrmBillReport : public TfrmBase
{
    Q_OBJECT

public:
    enum class RunMode
    {
        Preview,
        Print,
        Design
    };

    // What the window asks of the system. The defaults use the installed printers, the preview,
    // the printer and the designer; tests replace them. Modal windows (the preview, the designer,
    // the print dialog, the import dialog) open through the Prompter.
    struct Platform
    {
        std::function<QStringList()> printerNames;
        // Shows the prepared report modally; true when it was printed from there.
        std::function<bool(const ReportDocument &)> preview;
        std::function<void(const ReportDocument &, QPrinter &, QPointF offsetMm)> print;
        // Opens the designer on a template file modally; its own save writes the file.
        std::function<void(const QString &path, const ReportInput &sample)> design;
    };

    TfrmBillReport(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);
    ~TfrmBillReport() override;

    // The period of the calling report window; null when a document list or entry window prints.
    QDate FBeginDate;
    QDate FEndDate;
    TBillType MyBillType = btSXCH;
    // 1 keeps the window open after a preview, print or design.
    int printfclosefrm = 0;

    // First form. Kind 0: "主表" is the caller's list at its current row, "从表" the lines of the
    // bill sBillCode, read here (a failure of that read throws AppError to the caller). Other
    // kinds: "主表" and "从表" both get the caller's rows.
    void ShowReport(TBillType BillType, const QString &sBillCode, const ReportDataSet &listRows,
                    int currentRow);
    void ShowReport(TBillType BillType, const QString &sBillCode, const RecordSetModel &list,
                    int currentRow);
    // Second form: the caller's own header (at its current row) and lines.
    void ShowReport(TBillType BillType, const ReportDataSet &fdMaster, int masterRow,
                    const ReportDataSet &fdDetail);

    // 批量打印: several delivery notes of the caller's list (rows in list order) printed as one
    // job, each note with its own lines and pages; every one is marked printed. The designer
    // shows the first note. Reading the lines fails as ShowReport's first form does.
    void ShowBatchReport(const RecordSetModel &list, const QList<int> &rows);
    bool prepareBatch(const ReportDataSet &listRows, const QList<int> &rows);
    int batchSize() const { return int(m_batchRows.size()); }

    // Everything ShowReport does before showing the window. False when the template list could
    // not be loaded; the error has been shown and the window must not be shown.
    bool prepareReport(TBillType BillType, const QString &sBillCode, const ReportDataSet &listRows,
                       int currentRow);
    bool prepareReport(TBillType BillType, const ReportDataSet &fdMaster, int masterRow,
                       const ReportDataSet &fdDetail);

    Platform &platform() { return m_platform; }

    // Reloads the templates of the window's kind; throws AppError.
    void LoadReportList();
    // The variables, data and functions a template run receives.
    ReportInput reportInput() const;

    // The buttons.
    void runReport(RunMode mode);
    void editName();
    void editOrderNo();
    void hideTemplate();
    void showTemplate();
    void deleteTemplate();
    void exportTemplate();
    void importTemplate();
    void refillPrinters();

    DataGrid *grid() const { return m_grid; }
    RecordSetModel *model() const { return m_model; }
    PrinterComboBox *printerBox() const { return cbbPrinter; }

Q_SIGNALS:
    // A delivery note was printed and marked as printed.
    void billPrinted(const QString &billCode);

protected:
    void done(int result) override;

private:
    void runButtonClicked();
    void closeFrmToggled(bool on);
    void stateToggled(bool on);
    void printerChanged(const QString &text);
    // The checks every list operation starts with; false when a message was shown.
    bool hasCurrentRow();
    int currentRow() const;
    QString currentName() const;
    QSizeF currentPaperMm() const;
    bool loadListShowingError(const QString &prefix);
    void reloadKeepingRow(const QString &name);
    void runMode(RunMode mode);
    bool printReport(const ReportDocument &document);
    void designReport(const QByteArray &xml, const ReportInput &input);
    void afterPrinting();
    ReportInput reportInputFor(int masterRow, const ReportDataSet &detail) const;
    ReportDocument prepareDocument(const ReportTemplate &tpl) const;
    void setPosted(const QString &field, const QVariant &value);
    void setTemplateVisible(bool visible);

    Tdm &m_dm;
    Prompter &m_prompter;
    std::unique_ptr<ReportStoreService> m_service;
    Platform m_platform;
    ReportDataSet m_master;
    int m_masterRow = 0;
    ReportDataSet m_detail;
    // A batch: the notes' rows in m_master and their lines, in print order.
    QList<int> m_batchRows;
    QVector<ReportDataSet> m_batchDetails;

    RecordSetModel *m_model = nullptr;
    DataGrid *m_grid = nullptr;
    QPushButton *btnYes = nullptr;
    QPushButton *btnPrint = nullptr;
    QPushButton *btnDes = nullptr;
    QPushButton *btnEditName = nullptr;
    QPushButton *btnEditSN = nullptr;
    QPushButton *btnHi = nullptr;
    QPushButton *btnShow = nullptr;
    QPushButton *btnDel = nullptr;
    QPushButton *btnOutFR = nullptr;
    QPushButton *btnInFR = nullptr;
    PrinterComboBox *cbbPrinter = nullptr;
    QCheckBox *btnCloseFrm = nullptr;
    QCheckBox *btnState = nullptr;
};
