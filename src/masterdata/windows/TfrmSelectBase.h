#pragma once

#include "PickerListService.h"
#include "TfrmBase.h"

#include <QVariant>
#include <QVariantList>
#include <functional>
#include <utility>

class DataGrid;
class Prompter;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class RecordSetModel;
class Tdm;

// What the three pickers of products, customers and employees share: records in use only, a
// category tree, one keyword box over several columns, paging, and a "新增" that adds a record on
// the spot. The dialog owns its rows; once it has been shown the caller reads the choice from it
// when FIsSelect is true.
class TfrmSelectBase : public TfrmBase
{
    Q_OBJECT

public:
    struct Config
    {
        QString objectName; // also the name of the layout file
        // The list window whose "新增" right decides over this picker's "新增" (its main-menu
        // item, for example "mmSpInfo"), wherever the picker is opened.
        QString addRight;
        QString title;
        PickerListService::Kind kind = PickerListService::Kind::Product;
        QString emptyMessage; // warned when there is nothing to choose
        QString classTable;   // the category tree
        QString keywordName;  // object name of the keyword edit
        QString placeholder;  // grey text of the empty keyword edit
        QString errorPrefix;  // shown before the database's message when a refresh fails
        QString errorCaption;
        QList<QPair<QString, QString>> columns;
        bool multiSelect = false;
        bool treeReactsToClick = false; // else to a change of the current node
        bool showsWait = false;         // the wait window while the list is read
        bool ownPageSize = false;       // "修改每页行数" writes iPageSize_Select
    };

    TfrmSelectBase(Tdm &dm, Prompter &prompter, const Config &config, QWidget *parent = nullptr);
    ~TfrmSelectBase() override;

    // True once the user chose; false at creation and when the dialog was closed otherwise.
    bool FIsSelect = false;

    RecordSetModel *model() const { return m_model; }
    DataGrid *grid() const { return m_grid; }
    QTreeWidget *tree() const { return m_tree; }
    QLineEdit *keywordEdit() const { return m_edtKey; }
    int pageIndex() const { return iPageIndex; }
    // The current row of the list (-1 when it is empty).
    int currentRow() const;
    // A value of the current row: the chosen record after a single pick.
    QVariant value(const QString &field) const;
    // The trimmed text of a value of the current row.
    QString text(const QString &field) const;

    // Loads the category tree, lists every record in use of the root and restores the layout.
    // Runs by itself when the dialog is first shown.
    void load();

    // Lists every record in use, from page 1.
    void RefreshRecord();
    // Lists the records of the category node (the root: all records in use).
    void refreshCategory(QTreeWidgetItem *node);
    // Enter in the keyword edit: searches when the trimmed text is not blank.
    void searchKeyword();

    void nextPage();
    void previousPage();
    void changePageSize();

    // "       选择       ", a double click or Enter in the grid.
    void choose();
    // "新增".
    void addRecord();
    // "全选" / "全清" of the multi-row picker.
    void selectAll();
    void clearAll();
    // The rows chosen in the multi-row picker, ascending.
    QList<int> selectedRows() const;

    // The SQL of the list without its page, and its bound values.
    QString listSql() const { return m_list.sql(); }

protected:
    // "新增" runs this (the entry window's AddRecord) and then lists again; without an action the
    // button stays disabled.
    void setAddRecordAction(std::function<void()> action);
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void updateAddButton();
    // Reads the statement chosen in m_list from page 1.
    void openList();

    Tdm &m_dm;
    Prompter &m_prompter;
    Config m_config;
    PickerListService m_list;
    int iPageIndex = 0;
    bool m_loaded = false;
    bool m_addAllowed = true;

private:
    void readPage();
    void updateCount();
    QString layoutName() const;

    std::function<void()> m_addAction;
    RecordSetModel *m_model = nullptr;
    DataGrid *m_grid = nullptr;
    QTreeWidget *m_tree = nullptr;
    QLineEdit *m_edtKey = nullptr;
    QLabel *lbTotal = nullptr;
    QLabel *lbPage = nullptr;
    QLabel *lbCount = nullptr;
    QWidget *m_toolbar = nullptr;
    QPushButton *m_btnAdd = nullptr;
};
