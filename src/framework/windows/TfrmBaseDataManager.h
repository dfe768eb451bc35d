#pragma once

#include "PagingStrip.h"
#include "TfrmBaseManager.h"

class DataGrid;
class QHBoxLayout;
class QLabel;
class QMenu;
class QSplitter;
class QToolButton;
class QVBoxLayout;
class RecordSetModel;

// The paged list of business documents: document toolbar with audit and unaudit, grid popup
// menu, "更多" menu and the paging strip. A concrete list fills in the record operations and
// opens its statement with openList().
class TfrmBaseDataManager : public TfrmBaseManager
{
    Q_OBJECT

public:
    TfrmBaseDataManager(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);
    ~TfrmBaseDataManager() override;

    virtual void AddRecord() {}
    virtual void EditRecord() {}
    virtual void DelRecord() {}
    virtual void ViewRecord() {}
    virtual void RefreshRecord() {}
    virtual void PrintRecord() {}
    virtual void ConfirRecord() {}
    virtual void CancelRecord() {}

    // Paging: the list's statement stays as the concrete window last opened it.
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
    // Opens the first page of a loader (which shows its own errors).
    void openPages(PagingStrip::PageLoader loader) { m_paging->openPages(std::move(loader)); }
    // Opens the current page again (after a change of a document).
    void reloadPage() { m_paging->reloadPage(); }
    QString listSql() const { return m_paging->sql(); }

    // Where derived windows put their parts: the panel left of the grids and the area under the
    // main grid (both empty and hidden in this base).
    QWidget *leftPanel() const { return m_leftPanel; }
    QVBoxLayout *belowGridLayout() const { return m_belowGrid; }
    QWidget *belowGridArea() const { return m_belowArea; }

    QToolButton *btnAdd = nullptr;
    QToolButton *btnMod = nullptr;
    QToolButton *btnDel = nullptr;
    QToolButton *btnView = nullptr;
    QToolButton *btnRefresh = nullptr;
    QToolButton *btnExcel = nullptr;
    QToolButton *btnPrint = nullptr;
    QToolButton *btnConfir = nullptr;
    QToolButton *btnCancel = nullptr;
    QToolButton *btnSet = nullptr;
    QToolButton *btnClose = nullptr;

private:
    PagingStrip *m_paging = nullptr;
    DataGrid *m_grid = nullptr;
    RecordSetModel *m_model = nullptr;
    QWidget *m_leftPanel = nullptr;
    QWidget *m_belowArea = nullptr;
    QVBoxLayout *m_belowGrid = nullptr;
    QMenu *m_popupMenu = nullptr;
    QMenu *m_moreMenu = nullptr;
};
