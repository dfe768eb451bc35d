#pragma once

#include "TfrmMasterDataList.h"

// "员工资料管理": the paged employee list with the category tree on its left.
class TfrmZlEmployee : public TfrmMasterDataList
{
    Q_OBJECT

public:
    TfrmZlEmployee(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);

    QList<TFieldObj> FillSearchFields() const override;
    // The state is a yes/no column: "在职" and "离职" search it as such.
    void DoSearch(const QString &field, const QString &value, bool exact) override;
    void RefreshRecord(const QString &condition) override;
    void DelRecord() override;

    // "生成拼音简码" for the employees of the current page.
    void generateInitials() override;
    // "导入": the worksheet import, then the list again.
    void PrintRecord() override;

protected:
    TfrmMasterDataEntry *newEntryWindow() override;
};
