/*
 * Builds the home page: three tabs of large buttons, the report tree and its pop-up menus, the
 * first-run guide and the dashboard. Clicks are turned into command names, and runChecked() hands
 * a name to TfrmMain only when its action is enabled. Tree and report menu share the item numbers
 * 0 to 8; runReportItem() maps a number to its command, and sends 4, 5 and 6 through the period
 * menu, which reads the item back from m_periodItem. The main window's commands must exist before
 * the page is built, since the dashboard depends on them.
 */
#include "TfrmUI.h"

#include "AppError.h"
#include "FirstRunGuideService.h"
#include "HomeDashboardWidget.h"
#include "Prompter.h"
#include "TfrmMain.h"

#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// The report tree: text, and the command it runs (period items open the period pop-up).
const QList<QPair<QString, QString>> &reportItems()
{
    // The position in this list is the item number used by the tree rows, by reportEntries and by
    // the test for 4 to 6, so inserting or moving a line changes all of them. Being static, the
    // list lives on after the call and can be returned by reference.
    static const QList<QPair<QString, QString>> items = {
        {QStringLiteral("销售送货明细对账单"), QStringLiteral("mmSXCHDetail")},
        {QStringLiteral("客户应收款统计表"), QStringLiteral("mmYs")},
        {QStringLiteral("商品利润明细报表"), QStringLiteral("mmSpLR")},
        {QStringLiteral("整张送货单利润表"), QStringLiteral("mmBillLR")},
        {QStringLiteral("每日商品销售统计"), QStringLiteral("mmDaySaleReport")},
        {QStringLiteral("每月商品销售统计"), QStringLiteral("mmMonthSaleReport")},
        {QStringLiteral("年终商品销售统计"), QStringLiteral("mmYearSaleReport")},
        {QStringLiteral("按客户统计销售报表"), QStringLiteral("mmkhsum")},
        {QStringLiteral("按经手人统计销售报表"), QStringLiteral("mmEmpSum")},
    };
    return items;
}

// By-bill and by-product commands of the day, month and year items (4, 5, 6).
QPair<QString, QString> periodCommands(int item)
{
    // The first command is by bill, the second by product: item 5 gives N6 and N7. Item 4 has no
    // case of its own and takes the default.
    switch (item) {
    case 5:
        return {QStringLiteral("N6"), QStringLiteral("N7")};
    case 6:
        return {QStringLiteral("N10"), QStringLiteral("N12")};
    default:
        return {QStringLiteral("N3"), QStringLiteral("N5")};
    }
}
} // namespace

// Main window, data module and prompter are kept as references and must outlive the page. Both
// menus are built before the tabs, whose buttons and tree open them.
TfrmUI::TfrmUI(TfrmMain &main, Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmBase(parent), m_main(main), m_dm(dm), m_prompter(prompter)
{
    setObjectName(QStringLiteral("TfrmUI"));
    setWindowTitle(TfrmMain::homeCaption());
    // Set on the whole page but limited to QToolButton, so the large buttons get this look and the
    // guide's QPushButtons do not.
    setStyleSheet(QStringLiteral(
        "QToolButton { border: 1px solid #b8d8fb; border-radius: 6px; background: #f4f9ff;"
        " font-size: 15px; min-width: 130px; min-height: 90px; }"
        "QToolButton:hover { color: red; border-color: red; }"));

    m_periodMenu = new QMenu(this);
    m_periodMenu->setObjectName(QStringLiteral("pmPeriod"));
    // The item is read when the entry is clicked, not when the menu is built, so one menu serves
    // day, month and year. showPeriodMenu() has to store it first.
    m_periodMenu->addAction(QStringLiteral("按整单统计"), this,
                            [this] { runChecked(periodCommands(m_periodItem).first); });
    m_periodMenu->addAction(QStringLiteral("按商品统计"), this,
                            [this] { runChecked(periodCommands(m_periodItem).second); });

    m_reportMenu = new QMenu(this);
    m_reportMenu->setObjectName(QStringLiteral("pmReport"));
    // The captions differ from those of the tree, but each number is an index into reportItems()
    // and must name the same report.
    const QList<QPair<QString, int>> reportEntries = {
        {QStringLiteral("送货明细对账单"), 0},   {QStringLiteral("客户应收款统计"), 1},
        {QStringLiteral("送货商品利润明细"), 2}, {QStringLiteral("整张送货单利润统计"), 3},
        {QStringLiteral("每日商品送货统计"), 4}, {QStringLiteral("每月商品送货统计"), 5},
        {QStringLiteral("年终商品送货统计"), 6}, {QStringLiteral("按客户统计送货"), 7},
        {QStringLiteral("按经手人统计送货"), 8},
    };
    for (const auto &entry : reportEntries) {
        // Copied by value, so each action keeps its own number after the loop has ended. The mouse
        // position is taken at the click, for a period menu that may follow.
        const int item = entry.second;
        m_reportMenu->addAction(entry.first, this,
                                [this, item] { runReportItem(item, QCursor::pos()); });
    }

    auto *banner = new QLabel(QStringLiteral("栖川销售送货单软件"), this);
    banner->setObjectName(QStringLiteral("lbBanner"));
    banner->setStyleSheet(QStringLiteral("background: #77b9f9; color: white; font-size: 22px;"
                                         " font-weight: bold; padding: 14px;"));

    auto *pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pgcHome"));
    // Only this page is built with reports. Tree, guide and dashboard each have a single member,
    // so a second such page would overwrite the pointers.
    pages->addTab(buildPage({{QStringLiteral("btnSXCH"), QStringLiteral("开送货单")},
                             {QStringLiteral("btnSK"), QStringLiteral("收款管理")},
                             {QStringLiteral("btnQuery"), QStringLiteral("查询统计")},
                             {QStringLiteral("btnSpInfo"), QStringLiteral("商品管理")},
                             {QStringLiteral("btnCustom"), QStringLiteral("客户资料")},
                             {QStringLiteral("btnEmp"), QStringLiteral("职员资料")}},
                            true),
                  QStringLiteral("送货管理"));
    pages->addTab(buildPage({{QStringLiteral("btnSysSet"), QStringLiteral("系统设置")},
                             {QStringLiteral("btnOperMan"), QStringLiteral("操作员")},
                             {QStringLiteral("btnModPas"), QStringLiteral("修改密码")},
                             {QStringLiteral("btnBackup"), QStringLiteral("备份数据")},
                             {QStringLiteral("btnRest"), QStringLiteral("恢复数据")},
                             {QStringLiteral("btnClean"), QStringLiteral("清除数据")}},
                            false),
                  QStringLiteral("系统管理"));
    pages->addTab(buildPage({{QStringLiteral("btnUrl"), QStringLiteral("官方网站")},
                             {QStringLiteral("btnAbout"), QStringLiteral("关于")}},
                            false),
                  QStringLiteral("系统帮助"));
    pages->setCurrentIndex(0);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(banner);
    layout->addWidget(pages, 1);
}

// Turns pairs of object name and caption into a grid of buttons and, if asked, adds the report
// column. The tab widget takes ownership of the returned page.
QWidget *TfrmUI::buildPage(const QList<QPair<QString, QString>> &buttons, bool withReports)
{
    // A button finds its command by its object name, so a new button needs an entry here; without
    // one, value() gives an empty command name. btnQuery is absent because it opens a menu
    // instead.
    static const QHash<QString, QString> commands = {
        {QStringLiteral("btnSXCH"), QStringLiteral("mmSXCH")},
        {QStringLiteral("btnSK"), QStringLiteral("mmSK")},
        {QStringLiteral("btnSpInfo"), QStringLiteral("mmSpInfo")},
        {QStringLiteral("btnCustom"), QStringLiteral("mmCustom")},
        {QStringLiteral("btnEmp"), QStringLiteral("mmEmp")},
        {QStringLiteral("btnSysSet"), QStringLiteral("mmSysSet")},
        {QStringLiteral("btnOperMan"), QStringLiteral("mmOperMan")},
        {QStringLiteral("btnModPas"), QStringLiteral("mmModPas")},
        {QStringLiteral("btnBackup"), QStringLiteral("mmBackup")},
        {QStringLiteral("btnRest"), QStringLiteral("mmRest")},
        {QStringLiteral("btnClean"), QStringLiteral("mmClean")},
        {QStringLiteral("btnUrl"), QStringLiteral("mmUrl")},
        {QStringLiteral("btnAbout"), QStringLiteral("mmAbout")},
    };
    auto *page = new QWidget(this);
    auto *grid = new QGridLayout;
    grid->setSpacing(18);
    for (int i = 0; i < buttons.size(); ++i) {
        auto *b = new QToolButton(page);
        b->setObjectName(buttons[i].first);
        b->setText(buttons[i].second);
        const QString name = buttons[i].first;
        if (name == QStringLiteral("btnQuery")) {
            // The report pop-up opens at the mouse, without a permission check of its own.
            connect(b, &QToolButton::clicked, this,
                    [this] { m_reportMenu->popup(QCursor::pos()); });
        } else {
            // Looked up once while building and captured by value. Whether the command is allowed
            // is decided at each click.
            const QString item = commands.value(name);
            connect(b, &QToolButton::clicked, this, [this, item] { runChecked(item); });
        }
        // Three buttons to a row: index 4 goes to row 1, column 1, and six buttons fill two rows.
        grid->addWidget(b, i / 3, i % 3);
    }
    auto *top = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addLayout(grid);
    left->addStretch();
    top->addLayout(left);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(30, 30, 30, 20);
    layout->setSpacing(20);
    layout->addLayout(top);
    if (withReports) {
        top->addSpacing(40);
        m_tree = new QTreeWidget(page);
        m_tree->setObjectName(QStringLiteral("tvReport"));
        m_tree->setHeaderLabel(QStringLiteral("统计报表"));
        m_tree->setRootIsDecorated(false);
        // Nine reports of 25 pixels, the item height set in the style sheet below, plus 30 make
        // 255. Another report or another item height must be reflected here.
        m_tree->setFixedSize(260, 9 * 25 + 30);
        m_tree->setStyleSheet(QStringLiteral("QTreeView::item { height: 25px; }"));
        for (const auto &entry : reportItems())
            m_tree->addTopLevelItem(new QTreeWidgetItem(QStringList{entry.first}));
        // Rows were added in the order of reportItems(), so the row's index is the item number.
        connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
            runReportItem(m_tree->indexOfTopLevelItem(item), QCursor::pos());
        });
        top->addWidget(m_tree, 0, Qt::AlignTop);

        bool showGuide = false;
        try {
            showGuide = FirstRunGuideService(m_dm).shouldShow();
        } catch (const AppError &) {
            // The guide is a help, not a function: an account set that cannot be read shows
            // its error when a window uses it.
        }
        // When the guide is not shown m_guide stays null, which dismissGuide() checks.
        if (showGuide) {
            top->addSpacing(30);
            m_guide = buildGuide(page);
            top->addWidget(m_guide, 0, Qt::AlignTop);
        }

        // The month at a glance: figures and trend follow the monthly statistics' permission,
        // the debtors the receivables'.
        const bool months = commandEnabled(QStringLiteral("mmMonthSaleReport"));
        // Both flags are read once, while the page is built; a command enabled later does not
        // bring its part of the dashboard back.
        const bool debtors = commandEnabled(QStringLiteral("mmYs"));
        // One of the two permissions is enough for the dashboard, which is told which of them
        // hold.
        if (months || debtors) {
            m_dashboard = new HomeDashboardWidget(m_dm, months, debtors, page);
            // Has to follow the creation of the dashboard, because without one the call returns at
            // once. The empty function installs the default opener.
            setDebtorOpener({});
            layout->addWidget(m_dashboard, 1);
        }
    }
    top->addStretch();
    if (!m_dashboard)
        layout->addStretch();
    return page;
}

// A name without an action counts as disabled, so callers need not test for null and an unknown
// name leads to the permission message.
bool TfrmUI::commandEnabled(const QString &itemName) const
{
    const QAction *a = m_main.command(itemName);
    return a && a->isEnabled();
}

// The page's buttons stay enabled whatever the user's permissions; the check is made here, at the
// click, and a refusal is explained by a message.
void TfrmUI::runChecked(const QString &itemName)
{
    if (!commandEnabled(itemName)) {
        m_prompter.ShowError(permissionMessage(), QStringLiteral("错误提示"));
        return;
    }
    m_main.runCommand(itemName);
}

// Common end of the tree and the report menu. The position matters only for items 4 to 6, where a
// second menu opens.
void TfrmUI::runReportItem(int item, const QPoint &popupAt)
{
    // indexOfTopLevelItem() gives -1 for an item it does not find. With nine reports, 0 to 8 pass.
    if (item < 0 || item >= reportItems().size())
        return;
    const QString itemName = reportItems().at(item).second;
    // Permission is checked twice for these items: first on the report's own command before the
    // menu opens, then on the chosen one in runChecked(). Item 5 needs mmMonthSaleReport to open
    // the menu, then N6 or N7 to run.
    if (item >= 4 && item <= 6) {
        if (!commandEnabled(itemName)) {
            m_prompter.ShowError(permissionMessage(), QStringLiteral("错误提示"));
            return;
        }
        showPeriodMenu(item, popupAt);
        return;
    }
    runChecked(itemName);
}

// popup() returns at once and the choice comes later, so the item is stored in a member for the
// menu's actions to read.
void TfrmUI::showPeriodMenu(int item, const QPoint &at)
{
    m_periodItem = item;
    m_periodMenu->popup(at);
}

// Only builds the frame; buildPage() places it and keeps it in m_guide. The step buttons go
// through runChecked(), so the guide opens nothing that the user may not open elsewhere.
QFrame *TfrmUI::buildGuide(QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("frmGuide"));
    frame->setStyleSheet(QStringLiteral(
        "#frmGuide { background: #fffbe8; border: 1px solid #f0d98c; border-radius: 6px; }"
        "QLabel { background: transparent; }"));
    frame->setMaximumWidth(420);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(8);
    auto *title = new QLabel(QStringLiteral("新账套，三步开好第一张送货单"), frame);
    title->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: bold; color: #8a6d0b;"));
    layout->addWidget(title);

    // Each step: its text and the commands its buttons run.
    struct Step
    {
        QString text;
        QList<QPair<QString, QString>> buttons; // caption, main-menu command
    };
    // A step may have several buttons: the second has two, for products and for customers, and the
    // others one each.
    const QList<Step> steps = {
        // Named as the menu names the command, so the user finds it there again.
        {QStringLiteral("1. 填写公司名称、地址和电话，打印的单据会用到"),
         {{QStringLiteral("系统参数设置"), QStringLiteral("mmSysSet")}}},
        {QStringLiteral("2. 录入商品和客户；已有表格的，可在列表中点“导入”成批导入"),
         {{QStringLiteral("商品资料"), QStringLiteral("mmSpInfo")},
          {QStringLiteral("客户资料"), QStringLiteral("mmCustom")}}},
        {QStringLiteral("3. 开出第一张送货单，审核后即可打印和收款"),
         {{QStringLiteral("开送货单"), QStringLiteral("mmSXCH")}}},
    };
    for (const Step &step : steps) {
        auto *text = new QLabel(step.text, frame);
        text->setWordWrap(true);
        layout->addWidget(text);
        auto *row = new QHBoxLayout;
        row->setContentsMargins(14, 0, 0, 0);
        for (const auto &button : step.buttons) {
            auto *b = new QPushButton(button.first, frame);
            // The name is made from the command, as in btnGuide_mmSXCH, which keeps it apart from
            // the large button btnSXCH with the same command.
            b->setObjectName(QStringLiteral("btnGuide_") + button.second);
            b->setCursor(Qt::PointingHandCursor);
            // The steps are local and gone when the method returns, while the click comes later;
            // the handler therefore holds its own copy.
            const QString command = button.second;
            connect(b, &QPushButton::clicked, this, [this, command] { runChecked(command); });
            row->addWidget(b);
        }
        row->addStretch();
        layout->addLayout(row);
    }
    auto *close = new QHBoxLayout;
    close->addStretch();
    auto *dismiss = new QPushButton(QStringLiteral("不再显示"), frame);
    dismiss->setObjectName(QStringLiteral("btnGuideDismiss"));
    connect(dismiss, &QPushButton::clicked, this, &TfrmUI::dismissGuide);
    close->addWidget(dismiss);
    layout->addLayout(close);
    return frame;
}

// Without a guide there is nothing to do, so a repeated call is harmless.
void TfrmUI::dismissGuide()
{
    if (!m_guide)
        return;
    // The dismissal is stored before the frame goes away. If storing fails, the error is shown and
    // the guide stays, so the user can try again.
    try {
        FirstRunGuideService(m_dm).dismiss();
    } catch (const AppError &e) {
        m_prompter.ShowError(e.fullText(), QStringLiteral("错误提示"));
        return;
    }
    // The click comes from a button inside this frame, and deleting it directly would destroy the
    // sender during its own signal. It is hidden now and deleted once control returns to the event
    // loop; the null pointer marks it as gone.
    m_guide->hide();
    m_guide->deleteLater();
    m_guide = nullptr;
}

// Sets what happens when a debtor is opened from the dashboard. Without a dashboard the function
// is dropped and not kept for later.
void TfrmUI::setDebtorOpener(std::function<void(const QString &, const QString &)> open)
{
    if (!m_dashboard)
        return;
    // The default ignores both arguments and opens the receivables report as a whole, with the
    // usual permission check.
    if (!open)
        open = [this](const QString &, const QString &) { runChecked(QStringLiteral("mmYs")); };
    m_dashboard->setDebtorOpener(std::move(open));
}

// An ignored close event makes close() return false and leaves the page visible. Deleting the page
// together with its parent does not pass through here.
void TfrmUI::closeEvent(QCloseEvent *event)
{
    // The home page stays as long as the main window.
    event->ignore();
}

// The base method is deliberately not called, since it would finish the dialog and hide it.
// Closing has its own override above, so the two together cover both ways out.
void TfrmUI::reject()
{
    // Esc inside the page would end it as a dialog and take its tab away until the next start.
}
