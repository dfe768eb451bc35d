#pragma once

#include "PagingStrip.h"
#include "TfrmBaseManager.h"

class DataGrid;
class QHBoxLayout;
class QLabel;
class QMenu;
class QToolButton;
class QVBoxLayout;
class QWidget;
class RecordSetModel;

// The paged master-data list: toolbar, grid, paging strip, grid popup menu and the "更多" menu.
// A concrete list fills in the record operations and sets the list's SQL in RefreshRecord.
class TfrmBaseBaseInfoManager : public TfrmBaseManager
{
    Q_OBJECT

public:
    TfrmBaseBaseInfoManager(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);
    ~TfrmBaseBaseInfoManager() override;

    virtual void AddRecord() {}
    virtual void EditRecord() {}
    virtual void DelRecord() {}
    virtual void ViewRecord() {}
    virtual void RefreshRecord(const QString &condition) { Q_UNUSED(condition); }
    virtual void PrintRecord() {}

    // Paging: the list's statement stays as RefreshRecord last set it.
    void ResetPage() { m_paging->ResetPage(); }
    void nextPage() { m_paging->nextPage(); }
    void previousPage() { m_paging->previousPage(); }
    void changePageSize() { m_paging->changePageSize(); }
    int pageIndex() const { return m_paging->pageIndex(); }

    DataGrid *grid() const { return m_grid; }
    RecordSetModel *model() const { return m_model; }
    QMenu *moreMenu() const { return m_moreMenu; }
    QMenu *popupMenu() const { return m_popupMenu; }

protected:
    // Opens the first page of a statement (resets the page first).
    void openList(const QString &sql) { m_paging->openList(sql); }
    // Opens the current page again (after a change of a record).
    void reloadPage() { m_paging->reloadPage(); }
    QString listSql() const { return m_paging->sql(); }

    // Where concrete windows put their own parts: the panel left of the grid (a category tree)
    // and the strip above it.
    QWidget *leftPanel() const { return m_leftPanel; }
    QVBoxLayout *aboveGridLayout() const { return m_aboveGrid; }

    QToolButton *btnClass = nullptr;
    QToolButton *btnAdd = nullptr;
    QToolButton *btnMod = nullptr;
    QToolButton *btnDel = nullptr;
    QToolButton *btnView = nullptr;
    QToolButton *btnRefresh = nullptr;
    QToolButton *btnExcel = nullptr;
    QToolButton *btnPrint = nullptr;
    QToolButton *btnSet = nullptr;
    QToolButton *btnClose = nullptr;

private:
    PagingStrip *m_paging = nullptr;
    DataGrid *m_grid = nullptr;
    RecordSetModel *m_model = nullptr;
    QWidget *m_leftPanel = nullptr;
    QVBoxLayout *m_aboveGrid = nullptr;
    QMenu *m_popupMenu = nullptr;
    QMenu *m_moreMenu = nullptr;
};
