#pragma once

#include "TfrmBase.h"

class Prompter;
class QTreeWidget;
class Tdm;

// "选择": manages one category tree and returns a chosen category as ID + ")" + name.
class TfrmClassSelect : public TfrmBase
{
    Q_OBJECT

public:
    TfrmClassSelect(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);

    // Remembers the table, loads its tree and shows the window modally.
    void ShowMe(const QString &classTable);
    // Loads the tree of the table without showing the window.
    void load(const QString &classTable);
    // The chosen category, or "" when the window was closed without a choice.
    QString GetClass() const { return m_result; }

    // The buttons' actions.
    void choose();
    void addSibling();
    void addChild();
    void renameCurrent();
    void deleteCurrent();

    QTreeWidget *tree() const { return m_tree; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Tdm &m_dm;
    Prompter &m_prompter;
    QString m_table;
    QString m_result;
    QTreeWidget *m_tree = nullptr;
};
