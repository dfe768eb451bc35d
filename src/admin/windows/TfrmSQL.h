#pragma once

#include "TfrmBase.h"

class Prompter;
class QPlainTextEdit;
class QRadioButton;
class QSqlQueryModel;
class QTableView;
class Tdm;

// "SQL脚本维护工具": runs a typed or loaded SQL text against the open account set, as a query
// whose rows fill the grid page by page, or as an update command.
class TfrmSQL : public TfrmBase
{
    Q_OBJECT

public:
    TfrmSQL(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);
    ~TfrmSQL() override;

    // "执行", "载入SQL文件", "清空命令".
    void execute();
    void loadFile();
    void clearCommand();

    QPlainTextEdit *commandBox() const { return mmSQL; }
    QTableView *grid() const { return m_grid; }
    QSqlQueryModel *model() const { return m_model; }

private:
    Tdm &m_dm;
    Prompter &m_prompter;
    QRadioButton *RadioButton1 = nullptr;
    QRadioButton *RadioButton2 = nullptr;
    QPlainTextEdit *mmSQL = nullptr;
    QTableView *m_grid = nullptr;
    QSqlQueryModel *m_model = nullptr;
};
