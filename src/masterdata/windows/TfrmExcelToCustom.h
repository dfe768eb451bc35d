#pragma once

#include "TfrmExcelImport.h"

// "往来单位EXCEL文件导入": the import of customers from a worksheet.
class TfrmExcelToCustom : public TfrmExcelImport
{
    Q_OBJECT

public:
    TfrmExcelToCustom(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);
};
