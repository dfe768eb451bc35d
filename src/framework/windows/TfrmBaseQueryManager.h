#pragma once

#include "PagingStrip.h"
#include "TfrmBaseManager.h"

class DataGrid;
class QMenu;
class QToolButton;
class RecordSetModel;

// The read-only report window: one grid over the window's result a page at a time, with view,
// refresh, export, print and the column settings. A concrete report fills in RefreshRecord (and
// PrintRecord and ViewRecord where it has them) and hides the buttons it has no use for.
class TfrmBaseQueryManager : public TfrmBaseManager
{
    Q_OBJECT

public:
    TfrmBaseQueryManager(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);
    ~TfrmBaseQueryManager() override;

    virtual void ViewRecord() {}
    virtual void RefreshRecord() {}
    virtual void PrintRecord() {}

    void nextPage() { m_paging->nextPage(); }
    void previousPage() { m_paging->previousPage(); }
    void changePageSize() { m_paging->changePageSize(); }
    int pageIndex() const { return m_paging->pageIndex(); }

    DataGrid *grid() const { return m_grid; }
    RecordSetModel *model() const { return m_model; }
    QMenu *moreMenu() const { return m_moreMenu; }
    // True when the grid shows a row and one is current.
    bool hasCurrentRow() const;

protected:
    // Shows the first page of a loader; the paging strip asks it for every further page.
    void openPages(PagingStrip::PageLoader loader) { m_paging->openPages(std::move(loader)); }
    void resetPage() { m_paging->ResetPage(); }
    // Where a derived window puts its query panel (hidden in this base).
    QWidget *leftPanel() const { return m_leftPanel; }

    QToolButton *btnView = nullptr;
    QToolButton *btnRefresh = nullptr;
    QToolButton *btnExcel = nullptr;
    QToolButton *btnPrint = nullptr;
    QToolButton *btnSet = nullptr;
    QToolButton *btnClose = nullptr;

private:
    void viewClicked();
    void printClicked();

    PagingStrip *m_paging = nullptr;
    DataGrid *m_grid = nullptr;
    RecordSetModel *m_model = nullptr;
    QWidget *m_leftPanel = nullptr;
    QMenu *m_moreMenu = nullptr;
};
