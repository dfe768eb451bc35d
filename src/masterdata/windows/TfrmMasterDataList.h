#pragma once

#include "TfrmBaseBaseInfoLeftManager.h"

#include <QList>
#include <QPair>

class MasterDataService;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TfrmMasterDataEntry;

// The paged list of coded master records (customers, employees, products) with the category tree
// on its left: choosing a category shows its records and those of the categories below it, and
// the entry window's saved(code) brings the list back standing on that record.
class TfrmMasterDataList : public TfrmBaseBaseInfoLeftManager
{
    Q_OBJECT

public:
    // What differs between the lists.
    struct Config
    {
        QString classTable;   // the category tree
        QString captionTable; // column captions
        QString codeField;    // upper case, as the grid names it
        QString moduleName;   // the permission module of the list
        QString refreshClassCaption;
        QString treeToolTip;  // none when empty
        QString treeMenuName; // object name of the tree's menu, none when empty
        // The warnings of "修改" and "查看" on an empty list.
        QString noRowsToEdit;
        QString noRowsToView;
    };

    void AddRecord() override;
    void EditRecord() override;
    void ViewRecord() override;
    QString captionTable() const override { return m_config.captionTable; }

    // "生成拼音简码" for the records of the current page.
    virtual void generateInitials() = 0;
    // Reloads the category tree (which shows every record again).
    void loadTree();
    // "类别": the category window, then the tree again.
    void classifyCategories();

    QTreeWidget *tree() const { return tvClass; }

protected:
    TfrmMasterDataList(Tdm &dm, Prompter &prompter, const Config &config,
                       QWidget *parent = nullptr);

    void FormShow() override;
    // The entry window of this kind of record; the list owns it for one action.
    virtual TfrmMasterDataEntry *newEntryWindow() = 0;
    // The code of the current row (of the first row when none is current).
    virtual QString currentCode() const;

    // The field list of the search strip: the base is built before this list's fields exist, so
    // a concrete list calls this at the end of its constructor.
    void fillSearchFieldList();
    bool hasRows() const;
    // The current page again, standing on the record with that code.
    void showSaved(const QString &code);
    // Deletes the record of the current row unless a delivery note names it by usedValue, after
    // the user agreed; then the page again.
    void deleteCurrent(MasterDataService &service, const QString &usedValue,
                       const QString &usedWarning, const QString &question);
    // (code, name) of every row of the page.
    QList<QPair<QString, QString>> pageCodesAndNames(const QString &nameField) const;

    const Config m_config;
    QTreeWidget *tvClass = nullptr;
    QPushButton *BitBtn1 = nullptr;

private:
    void classChanged(QTreeWidgetItem *node);
    TfrmMasterDataEntry *entryWindow();
};
