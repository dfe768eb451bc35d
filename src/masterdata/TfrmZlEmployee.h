#pragma once

#include "TfrmBaseBaseInfoLeftManager.h"

class QPushButton;
class QTreeWidget;

// "员工资料管理": the paged employee list with the category tree on its left.
class TfrmZlEmployee : public TfrmBaseBaseInfoLeftManager
{
    Q_OBJECT

public:
    TfrmZlEmployee(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);

    QList<TFieldObj> FillSearchFields() const override;
    void RefreshRecord(const QString &condition) override;
    void AddRecord() override;
    void EditRecord() override;
    void DelRecord() override;
    void ViewRecord() override;
    QString captionTable() const override { return QStringLiteral("ZLEMPLOYEE"); }

    // "生成拼音简码" for the employees of the current page.
    void generateInitials();
    // Reloads the category tree (which shows every employee again).
    void loadTree();

    QTreeWidget *tree() const { return tvClass; }

protected:
    void FormShow() override;

private:
    void classChanged();
    // The current page again, standing on the employee with that code.
    void showSaved(const QString &code);
    QString currentCode() const;
    bool hasRows() const;

    QTreeWidget *tvClass = nullptr;
    QPushButton *BitBtn1 = nullptr;
};
