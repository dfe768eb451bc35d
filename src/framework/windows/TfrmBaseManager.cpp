/*
 * Supplies the parts a list window is assembled from: toolbar, "更多" menu, grid, popup menu and the
 * export to a spreadsheet. createToolbar has to run first, because the other toolbar methods add
 * to the layout it creates; createListGrid sets the grid that the column settings, the default
 * widths and the saving on close share. Popup entries go through runButton, so the state of the
 * toolbar button decides whether a command runs. ToExcel settles the file name with the user and
 * leaves the writing to ExportGridToXlsFile.
 */
#include "TfrmBaseManager.h"

#include "AppError.h"
#include "DataGrid.h"
#include "DateFormats.h"
#include "Decimal.h"
#include "GridLayoutStore.h"
#include "Prompter.h"
#include "RecordSetModel.h"
#include "Session.h"
#include "SpreadsheetTable.h"
#include "Tdm.h"
#include "TfrmSetCol.h"
#include "XlsWriter.h"
#include "XlsxWriter.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QTableView>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

TfrmBaseManager::TfrmBaseManager(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmBase(parent), m_dm(dm), m_prompter(prompter)
{}

// Strips a single leading capital "T": "TfrmSetCol" gives "frmSetCol", and any other name is
// returned as it is. Both saving the layout and restoring the default widths use this key, so
// changing a window's object name changes where its layout is looked up.
QString TfrmBaseManager::layoutName() const
{
    const QString name = objectName();
    return name.startsWith(QLatin1Char('T')) ? name.mid(1) : name;
}

void TfrmBaseManager::showEvent(QShowEvent *event)
{
    TfrmBase::showEvent(event);
    // A show event arrives again whenever a hidden window is shown again. The flag is set before
    // the call, so a show event raised inside FormShow does not start it a second time.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

QWidget *TfrmBaseManager::createToolbar()
{
    // The selectors match object names, so a strip that is no longer called "ttBar" or "pnlPage"
    // loses its look.
    setStyleSheet(
        QStringLiteral("#ttBar { background: #eaf2fc; border-bottom: 1px solid #c8d8ec; }"
                       "#ttBar QToolButton { padding: 4px 10px; border: 1px solid transparent; }"
                       "#ttBar QToolButton:hover { border-color: #77b9f9; background: #f4f9ff; }"
                       "#pnlPage { background: #f4f7fb; border-top: 1px solid #c8d8ec; }"));
    auto *toolbar = new QWidget(this);
    toolbar->setObjectName(QStringLiteral("ttBar"));
    m_toolbar = new QHBoxLayout(toolbar);
    m_toolbar->setContentsMargins(6, 4, 6, 4);
    return toolbar;
}

QToolButton *TfrmBaseManager::addToolButton(const QString &name, const QString &caption)
{
    auto *button = new QToolButton(this);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_toolbar->addWidget(button);
    return button;
}

QToolButton *TfrmBaseManager::addToolButton(const QString &name, const QString &caption,
                                            const std::function<void()> &action)
{
    QToolButton *button = addToolButton(name, caption);
    // The lambda holds its own copy of the action, because the reference passed in may be to a
    // temporary that is gone by the time of the click.
    connect(button, &QToolButton::clicked, this, [action] { action(); });
    return button;
}

void TfrmBaseManager::addToolbarStretch()
{
    m_toolbar->addStretch();
}

// Call this after the window's own buttons have been added: the stretch between the two last
// buttons pushes "退出" to the right edge, and anything added later would land beyond it.
TfrmBaseManager::ToolbarEnd TfrmBaseManager::finishToolbar(bool captionsRenamable)
{
    ToolbarEnd end;
    end.more = addToolButton(QStringLiteral("btnSet"), QStringLiteral("更多"));
    addToolbarStretch();
    end.close = addToolButton(QStringLiteral("btnClose"), QStringLiteral("退出"));
    connect(end.close, &QToolButton::clicked, this, &QWidget::close);

    end.moreMenu = new QMenu(this);
    end.moreMenu->setObjectName(QStringLiteral("MoreMenu"));
    QAction *setCol = end.moreMenu->addAction(QStringLiteral("表格列设置"));
    setCol->setObjectName(QStringLiteral("N1"));
    // The grid is read when the entry is chosen, not when the menu is built, so finishToolbar may
    // run before createListGrid. Without a grid ShowMe returns at once. With renaming off, the
    // empty table name is not used, since the dialog then skips storing captions.
    connect(setCol, &QAction::triggered, this, [this, captionsRenamable] {
        TfrmSetCol settings(m_dm, m_prompter, this);
        settings.ShowMe(m_listGrid, captionsRenamable ? captionTable() : QString(),
                        captionsRenamable);
    });
    QAction *defaults = end.moreMenu->addAction(QStringLiteral("恢复默认表格列宽度"));
    defaults->setObjectName(QStringLiteral("mmDefault"));
    connect(defaults, &QAction::triggered, this, [this] {
        if (m_listGrid)
            GridLayoutStore::restoreDefaultWidths(m_dm.session().AppPath, layoutName(), m_listGrid);
    });
    end.more->setMenu(end.moreMenu);
    end.more->setPopupMode(QToolButton::InstantPopup);
    return end;
}

DataGrid *TfrmBaseManager::createListGrid(RecordSetModel *model)
{
    m_listGrid = new DataGrid(this);
    m_listGrid->setObjectName(QStringLiteral("DBGrid"));
    m_listGrid->setModel(model);
    m_listGrid->setFontSize(m_dm.session().FontSize);
    return m_listGrid;
}

void TfrmBaseManager::layOutList(QWidget *toolbar, QWidget *body, QWidget *paging)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(body, 1);
    layout->addWidget(paging);
}

void TfrmBaseManager::closeEvent(QCloseEvent *event)
{
    // A window that did not use createListGrid has no layout to store.
    if (m_listGrid)
        GridLayoutStore::SaveDBGridCol(m_dm.session().AppPath, layoutName(), m_listGrid);
    TfrmBase::closeEvent(event);
}

QToolButton *TfrmBaseManager::toolButton(const QString &name) const
{
    return findChild<QToolButton *>(name);
}

bool TfrmBaseManager::runButton(QToolButton *button)
{
    // isHidden() is true just for a button that was itself hidden, whereas isVisible() would also
    // be false while a parent is not on screen. The result true means that the click was
    // delivered, not that the command succeeded.
    if (!button || !button->isEnabled() || button->isHidden())
        return false;
    button->click();
    return true;
}

void TfrmBaseManager::reject()
{
    // close() delivers a close event, so leaving with Esc stores the column layout in closeEvent
    // as well.
    close();
}

void TfrmBaseManager::ToExcel(DataGrid *grid, const QString &sheetName)
{
    if (!grid || !grid->model() || !grid->model()->isOpen() || grid->model()->isEmpty()) {
        m_prompter.ShowWarning(QStringLiteral("没有数据可导出。"));
        return;
    }
    QString fileName = m_prompter.saveFileName(
        QStringLiteral("导出EXCEL"),
        QStringLiteral("Excel文件类型 (*.xls);;Excel 2007文件类型 (*.xlsx)"), QString());
    if (fileName.trimmed().isEmpty())
        return;
    fileName = fileName.trimmed();
    const bool xlsx = fileName.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive);
    // "list" becomes "list.xls" and "list.csv" becomes "list.csv.xls", while "list.XLSX" stays as
    // it is. This has to come before the existence check, which must test the final name; an
    // existing file is refused, not overwritten.
    if (!xlsx && !fileName.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive))
        fileName += QStringLiteral(".xls");
    if (QFile::exists(fileName)) {
        m_prompter.ShowWarning(QStringLiteral("该文件名已经存在了，请输入其它的文件名。"));
        return;
    }
    if (!ExportGridToXlsFile(grid, fileName, sheetName)) {
        m_prompter.ShowError(QStringLiteral("导出文件失败，请您重新试一下次。"));
        return;
    }
    if (m_prompter.AskYesNo(QStringLiteral("文件已经成功导出，是否现在打开该文件？")))
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath()));
}

bool TfrmBaseManager::ExportGridToXlsFile(DataGrid *grid, const QString &fileName,
                                          const QString &sheetName)
{
    RecordSetModel *model = grid->model();
    if (!model || model->isEmpty())
        return false;
    WaitScope wait(m_prompter, QStringLiteral("正在导出数据，请稍等。请不要执行任何操作..."));
    const int remembered = grid->currentRow();
    SpreadsheetTable table;
    QList<int> columns;
    // Hidden columns are left out of both the table and the index list, so the n-th cell of each
    // row below belongs to the n-th title.
    for (const DataGrid::Column &c : grid->columns()) {
        if (!c.visible)
            continue;
        const int column = model->fieldIndex(c.field);
        columns << column;
        // Exact numbers go out as numbers with the decimals the grid shows.
        const QVariant sample = model->rowCount() > 0 ? model->value(0, column) : QVariant();
        SpreadsheetColumn::Kind kind = SpreadsheetColumn::Kind::Text;
        int decimals = 0;
        // The first row decides the kind and the decimals for the whole column; if its value is
        // not a Decimal, the column goes out as text.
        if (sample.metaType().id() == qMetaTypeId<Decimal>()) {
            kind = SpreadsheetColumn::Kind::Number;
            const QString shown = model->displayText(0, column);
            const int point = shown.indexOf(QLatin1Char('.'));
            // "12.50" has 5 characters and its point at index 2, which gives 5 - 2 - 1 = 2
            // decimals; "12" has no point and gives 0.
            decimals = point < 0 ? 0 : int(shown.size() - point - 1);
        }
        table.addColumn(c.title, kind, decimals);
    }
    for (int row = 0; row < model->rowCount(); ++row) {
        QVariantList cells;
        // Number columns also receive the display text, so the writer is handed "12.50" and not
        // the Decimal itself.
        for (int column : std::as_const(columns))
            cells << model->displayText(row, column);
        table.addRow(cells);
    }
    try {
        // The extension alone picks the format, by the same case-insensitive test as in ToExcel; a
        // name without ".xlsx" is written as xls.
        if (fileName.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
            XlsxWriter::write(fileName, sheetName, table);
        else
            XlsWriter::write(fileName, sheetName, table);
    } catch (const AppError &e) {
        grid->setCurrentRow(remembered);
        m_prompter.ShowError(QStringLiteral("错误：") + e.fullText());
        return false;
    }
    grid->setCurrentRow(remembered);
    m_prompter.ShowInfo(QStringLiteral("数据导出成功"));
    return true;
}

QMenu *TfrmBaseManager::createPopupMenu(DataGrid *grid,
                                        const QList<QPair<QString, QToolButton *>> &entries)
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PopupMenu"));
    for (const auto &entry : entries) {
        // The null button is what marks a separator; the caption of such an entry is not read.
        if (!entry.second) {
            menu->addSeparator();
            continue;
        }
        // The lambdas outlive the loop, so they capture this pointer by value instead of referring
        // to the entry.
        QToolButton *button = entry.second;
        // The copy of a toolbar command follows it: the same right, and enabled only with it.
        QAction *copy = menu->addAction(entry.first, this, [this, button] { runButton(button); });
        copy->setObjectName(button->objectName() + QStringLiteral("Pop"));
        // The state is taken over each time the menu is about to open, so a button enabled or
        // hidden after the menu was built is still followed.
        connect(menu, &QMenu::aboutToShow, copy,
                [copy, button] { copy->setEnabled(button->isEnabled() && !button->isHidden()); });
    }
    // Without this policy the view would not emit customContextMenuRequested, and the menu would
    // not open.
    grid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid->view(), &QWidget::customContextMenuRequested, this,
            [menu, grid](const QPoint &at) { menu->popup(grid->view()->mapToGlobal(at)); });
    return menu;
}
