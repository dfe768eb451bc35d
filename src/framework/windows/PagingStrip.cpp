/*
 * Holds a page index and one source of rows, a statement or a loader, and fills the given model
 * with the page at that index. Opening one source drops the other and starts at the first page;
 * the page buttons move the index and load again from the same source. The count label follows the
 * model's signals, while the page label has to be refreshed by each method that changes the index.
 */
#include "PagingStrip.h"

#include "DataModuleWindows.h"

#include "PageSizeQuestion.h"
#include "RecordSetModel.h"
#include "Session.h"
#include "Tdm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

PagingStrip::PagingStrip(Tdm &dm, Prompter &prompter, RecordSetModel *model, QWidget *parent)
    : QWidget(parent), m_dm(dm), m_prompter(prompter), m_model(model)
{
    setObjectName(QStringLiteral("pnlPage"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 3, 8, 3);
    m_lbTotal = new QLabel(this);
    m_lbTotal->setObjectName(QStringLiteral("lbTotal"));
    m_lbPage = new QLabel(this);
    m_lbPage->setObjectName(QStringLiteral("lbPage"));
    m_lbCount = new QLabel(this);
    m_lbCount->setObjectName(QStringLiteral("lbCount"));
    auto button = [this](const QString &name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        // Inside a dialog an auto-default button would answer Enter pressed in some other field.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton *btnUpPage = button(QStringLiteral("btnUpPage"), QStringLiteral("<<上一页"));
    QPushButton *btnNextPage = button(QStringLiteral("btnNextPage"), QStringLiteral("下一页>>"));
    QPushButton *btnModPage = button(QStringLiteral("btnModPage"), QStringLiteral("修改每页行数"));
    connect(btnUpPage, &QPushButton::clicked, this, &PagingStrip::previousPage);
    connect(btnNextPage, &QPushButton::clicked, this, &PagingStrip::nextPage);
    connect(btnModPage, &QPushButton::clicked, this, &PagingStrip::changePageSize);
    layout->addWidget(m_lbTotal);
    layout->addSpacing(16);
    layout->addWidget(m_lbPage);
    layout->addSpacing(16);
    layout->addWidget(m_lbCount);
    layout->addStretch();
    layout->addWidget(btnUpPage);
    layout->addWidget(btnNextPage);
    layout->addWidget(btnModPage);

    connect(m_model, &QAbstractItemModel::modelReset, this, &PagingStrip::updateCount);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &PagingStrip::updateCount);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &PagingStrip::updateCount);
    m_lbTotal->setText(QStringLiteral("每页%1条").arg(dm.session().iPageSize));
    showPage();
    updateCount();
}

void PagingStrip::showPage()
{
    m_lbPage->setText(QStringLiteral("第%1页").arg(m_pageIndex + 1));
}

void PagingStrip::updateCount()
{
    // The rows of the current page, not of the whole table.
    m_lbCount->setText(QStringLiteral("当前%1条").arg(m_model->rowCount()));
}

void PagingStrip::ResetPage()
{
    // Sets the index and its label only; the rows shown stay until something loads.
    m_pageIndex = 0;
    showPage();
}

void PagingStrip::openList(const QString &sql)
{
    m_sql = sql;
    // A loader left from before would win over the new statement in loadPage.
    m_loader = nullptr;
    ResetPage();
    loadPage();
}

void PagingStrip::openPages(PageLoader loader)
{
    // Cleared so that sql() does not report a statement the rows no longer come from.
    m_sql.clear();
    m_loader = std::move(loader);
    ResetPage();
    loadPage();
}

void PagingStrip::loadPage()
{
    // The loader never gets a page size below 1: a stored 0 arrives as 1. With neither source set,
    // the model is left as it is.
    if (m_loader)
        m_loader(*m_model, m_pageIndex, qMax(1, m_dm.session().iPageSize));
    else if (!m_sql.isEmpty())
        DataModuleWindows::PageQuery(m_dm, m_prompter, *m_model, m_sql, m_pageIndex);
}

void PagingStrip::reloadPage()
{
    loadPage();
}

void PagingStrip::nextPage()
{
    // With 40 rows at 20 a page, page 3 still opens, empty, and the press after that does nothing.
    if (m_model->isEmpty())
        return;
    ++m_pageIndex;
    showPage();
    loadPage();
}

void PagingStrip::previousPage()
{
    if (m_pageIndex <= 0)
        return;
    --m_pageIndex;
    showPage();
    loadPage();
}

void PagingStrip::changePageSize()
{
    const std::optional<QString> size =
        PageSizeQuestion::ask(m_dm, m_prompter, Settings::Key::iPageSize);
    if (!size)
        return;
    // The same index means other rows under a new size: page 3 starts at row 41 with 20 a page, at
    // row 101 with 50. Hence the return to the first page.
    m_lbTotal->setText(QStringLiteral("每页") + *size + QStringLiteral("条"));
    ResetPage();
    loadPage();
}
