#pragma once

#include <QWidget>
#include <functional>

class Prompter;
class QLabel;
class RecordSetModel;
class Tdm;

// The paging strip under a paged list ("每页N条", "第N页", "当前N条", "<<上一页", "下一页>>",
// "修改每页行数") and the paging itself: the list's statement stays as the window last opened
// it, and each page is read with the page size in force.
class PagingStrip : public QWidget
{
    Q_OBJECT

public:
    PagingStrip(Tdm &dm, Prompter &prompter, RecordSetModel *model, QWidget *parent = nullptr);

    // Loads one page (index from 0, at most pageSize rows) into the model and shows its own
    // errors; used where the rows do not come from one statement text.
    using PageLoader = std::function<void(RecordSetModel &model, int pageIndex, int pageSize)>;

    // Opens the first page of a statement.
    void openList(const QString &sql);
    // Opens the first page of a loader.
    void openPages(PageLoader loader);
    // Reads the current page again.
    void reloadPage();
    void ResetPage();
    // "下一页>>" stops at the first empty page (there is no other end-of-list test).
    void nextPage();
    void previousPage();
    void changePageSize();

    int pageIndex() const { return m_pageIndex; }
    QString sql() const { return m_sql; }

private:
    void showPage();
    void updateCount();
    void loadPage();

    Tdm &m_dm;
    Prompter &m_prompter;
    RecordSetModel *m_model;
    QString m_sql;
    PageLoader m_loader;
    int m_pageIndex = 0;
    QLabel *m_lbTotal = nullptr;
    QLabel *m_lbPage = nullptr;
    QLabel *m_lbCount = nullptr;
};
