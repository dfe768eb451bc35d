#pragma once

#include "TfrmExcelImport.h"

// "商品资料导入": the import of products from a worksheet.
class TfrmExcelToSp : public TfrmExcelImport
{
    Q_OBJECT

public:
    TfrmExcelToSp(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);
};
