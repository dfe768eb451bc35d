#pragma once

#include "TfrmMasterDataList.h"

// "客户资料管理": the paged customer list with the category tree on its left.
class TfrmZlCustom : public TfrmMasterDataList
{
    Q_OBJECT

public:
    TfrmZlCustom(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);

    QList<TFieldObj> FillSearchFields() const override;
    void RefreshRecord(const QString &condition) override;
    void DelRecord() override;

    // "生成拼音简码" for the customers of the current page.
    void generateInitials() override;
    // "导入": the worksheet import, then the list again.
    void PrintRecord() override;

protected:
    TfrmMasterDataEntry *newEntryWindow() override;
};
