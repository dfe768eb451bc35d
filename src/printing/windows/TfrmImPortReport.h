#pragma once

#include "TfrmBase.h"

class Prompter;
class QLineEdit;
class QPushButton;
class ReportStoreService;

// "导入报表格式": the name and the file of a template to import. Confirmed (accepted) only when
// the name is new across all kinds and the file exists.
class TfrmImPortReport : public TfrmBase
{
    Q_OBJECT

public:
    TfrmImPortReport(ReportStoreService &service, Prompter &prompter, QWidget *parent = nullptr);

    QString reportName() const;
    QString fileName() const;

    // "导入" and the file button.
    void importClicked();
    void chooseFile();

private:
    ReportStoreService &m_service;
    Prompter &m_prompter;
    QLineEdit *edtName = nullptr;
    QLineEdit *edtFile = nullptr;
    QPushButton *btnFile = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnClose = nullptr;
};
