#pragma once

#include "TfrmExcelImport.h"

// "职员信息EXCEL文件导入": the import of employees from a worksheet.
class TfrmExceltoEmp : public TfrmExcelImport
{
    Q_OBJECT

public:
    TfrmExceltoEmp(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);
};
