#pragma once

#include "TfrmBase.h"

#include <functional>

class DataGrid;
class QHBoxLayout;
class QMenu;
class QToolButton;
class RecordSetModel;
class Prompter;
class Tdm;

// Root of every list window: lives in a tab of the main window and exports its grid to a
// spreadsheet file.
class TfrmBaseManager : public TfrmBase
{
    Q_OBJECT

public:
    TfrmBaseManager(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);

    // "导出": the rows of the grid (the current page of a paged list) with the visible columns'
    // titles into a new .xls or .xlsx file chosen by the user.
    virtual void ToExcel(DataGrid *grid, const QString &sheetName);
    // Writes the grid to the file; false (after an error message) when it could not be written.
    bool ExportGridToXlsFile(DataGrid *grid, const QString &fileName, const QString &sheetName);

    // Runs the toolbar button's command only while the button is enabled and visible: the
    // operator's permissions govern the popup menu and the double click as well.
    bool runButton(QToolButton *button);
    QToolButton *toolButton(const QString &name) const;

    // The name the window's layout file is stored under (the window's name without the "T").
    QString layoutName() const;

    // The table whose column captions the list shows (for "表格列设置").
    virtual QString captionTable() const { return QString(); }

    Tdm &dm() { return m_dm; }
    Prompter &prompter() { return m_prompter; }

protected:
    // The toolbar strip "ttBar" of a list window, and its buttons from left to right.
    QWidget *createToolbar();
    QToolButton *addToolButton(const QString &name, const QString &caption);
    // The same, running the action on a click.
    QToolButton *addToolButton(const QString &name, const QString &caption,
                               const std::function<void()> &action);
    void addToolbarStretch();
    // The last buttons of a paged list's toolbar: "更多" with its menu "MoreMenu" (the column
    // settings of the list grid, its captions renamable or not, and its default widths), a stretch
    // and "退出".
    struct ToolbarEnd
    {
        QToolButton *more = nullptr;
        QMenu *moreMenu = nullptr;
        QToolButton *close = nullptr;
    };
    ToolbarEnd finishToolbar(bool captionsRenamable);
    // The grid "DBGrid" of a paged list over the model, in the session's font size. Its column
    // layout is stored when the window closes.
    DataGrid *createListGrid(RecordSetModel *model);
    // The toolbar on top, the body in the middle taking the room, the paging strip at the bottom.
    void layOutList(QWidget *toolbar, QWidget *body, QWidget *paging);
    // The grid's popup menu "PopupMenu": each entry runs its toolbar button (an empty caption is a
    // separator).
    QMenu *createPopupMenu(DataGrid *grid, const QList<QPair<QString, QToolButton *>> &entries);

    // Runs once, when the window is first shown.
    virtual void FormShow() {}
    void showEvent(QShowEvent *event) override;
    // Esc closes a list window like "退出" (a hidden window would leave its tab behind).
    void reject() override;
    void closeEvent(QCloseEvent *event) override;

    Tdm &m_dm;
    Prompter &m_prompter;

private:
    bool m_shown = false;
    QHBoxLayout *m_toolbar = nullptr;
    DataGrid *m_listGrid = nullptr;
};
