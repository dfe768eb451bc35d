#pragma once

#include "TfrmBaseManager.h"

class DataGrid;
class QToolButton;
class QTreeWidget;
class RecordSetModel;

// "操作员权限管理": the operators, and the permission tree of the operator in the current row.
// Only the built-in administrator manages other operators; an operator may change his own entry
// and permissions.
class TfrmUserManager : public TfrmBaseManager
{
    Q_OBJECT

public:
    enum class Command
    {
        Modify,
        Delete,
        SavePermissions,
        SelectAll,
        ClearAll
    };
    // The warning that refuses the command of the current operator on the selected one (an empty
    // selected code: no row), or "" when it is allowed.
    static QString refusal(Command command, const QString &currentCode,
                           const QString &selectedCode);

    TfrmUserManager(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);

    // The toolbar's commands.
    void addOperator();
    void modifyOperator();
    void deleteOperator();
    void refreshList();
    void savePermissions();
    void selectAll();
    void clearAll();

    // Reads the operator's permission tree.
    void loadTree(const QString &userCode);

    DataGrid *grid() const { return m_grid; }
    RecordSetModel *model() const { return m_model; }
    QTreeWidget *tree() const { return m_tree; }
    // Code and name of the operator in the current row ("" when there is none).
    QString selectedCode() const;
    QString selectedName() const;
    // Puts the current row on the operator.
    void selectOperator(const QString &userCode);

protected:
    void FormShow() override;
    void closeEvent(QCloseEvent *event) override;

private:
    QString currentCode() const;
    bool allowed(Command command);
    void setAllChecks(bool checked);

    DataGrid *m_grid = nullptr;
    RecordSetModel *m_model = nullptr;
    QTreeWidget *m_tree = nullptr;
    QWidget *m_toolbar = nullptr;
    QString m_treeCode;
};
