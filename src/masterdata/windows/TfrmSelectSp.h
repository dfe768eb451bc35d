#pragma once

#include "TfrmSelectBase.h"

// "商品选择": picks one or several products in use.
class TfrmSelectSp : public TfrmSelectBase
{
    Q_OBJECT

public:
    TfrmSelectSp(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);

    // The document type of the caller ("XS" for delivery notes), kept for its price rules.
    QString FBillType;
    // Set by a caller that has listed the rows itself (openRows): the dialog then shows them.
    bool bIsSnScan = false;

    // Stores the bill type, lists the products in use (unless bIsSnScan) and shows the dialog
    // modally. Afterwards, when FIsSelect is true, the chosen rows are selectedRows().
    void ShowSpInfo(const QString &billType);
    // Everything ShowSpInfo does before showing the dialog.
    void prepare(const QString &billType);
    // Lists the rows of a statement of the caller's (bound values), page by page.
    void openRows(const QString &sql, const QVariantList &values = {});

    // "新增" is offered only to operators who may manage products (the main menu's mmSpInfo).
    void setAddAllowed(bool allowed);
};
