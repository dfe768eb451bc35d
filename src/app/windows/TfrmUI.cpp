#include "TfrmUI.h"

#include "Prompter.h"
#include "TfrmMain.h"

#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// The report tree: text, and the command it runs (period items open the period pop-up).
const QList<QPair<QString, QString>> &reportItems()
{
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

TfrmUI::TfrmUI(TfrmMain &main, Prompter &prompter, QWidget *parent)
    : TfrmBase(parent), m_main(main), m_prompter(prompter)
{
    setObjectName(QStringLiteral("TfrmUI"));
    setWindowTitle(TfrmMain::homeCaption());
    setStyleSheet(QStringLiteral(
        "QToolButton { border: 1px solid #b8d8fb; border-radius: 6px; background: #f4f9ff;"
        " font-size: 15px; min-width: 130px; min-height: 90px; }"
        "QToolButton:hover { color: red; border-color: red; }"));

    m_periodMenu = new QMenu(this);
    m_periodMenu->setObjectName(QStringLiteral("pmPeriod"));
    m_periodMenu->addAction(QStringLiteral("按整单统计"), this,
                            [this] { runChecked(periodCommands(m_periodItem).first); });
    m_periodMenu->addAction(QStringLiteral("按商品统计"), this,
                            [this] { runChecked(periodCommands(m_periodItem).second); });

    m_reportMenu = new QMenu(this);
    m_reportMenu->setObjectName(QStringLiteral("pmReport"));
    const QList<QPair<QString, int>> reportEntries = {
        {QStringLiteral("送货明细对账单"), 0},   {QStringLiteral("客户应收款统计"), 1},
        {QStringLiteral("送货商品利润明细"), 2}, {QStringLiteral("整张送货单利润统计"), 3},
        {QStringLiteral("每日商品送货统计"), 4}, {QStringLiteral("每月商品送货统计"), 5},
        {QStringLiteral("年终商品送货统计"), 6}, {QStringLiteral("按客户统计送货"), 7},
        {QStringLiteral("按经手人统计送货"), 8},
    };
    for (const auto &entry : reportEntries) {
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

QWidget *TfrmUI::buildPage(const QList<QPair<QString, QString>> &buttons, bool withReports)
{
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
            const QString item = commands.value(name);
            connect(b, &QToolButton::clicked, this, [this, item] { runChecked(item); });
        }
        grid->addWidget(b, i / 3, i % 3);
    }
    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(30, 30, 30, 30);
    auto *left = new QVBoxLayout;
    left->addLayout(grid);
    left->addStretch();
    layout->addLayout(left);
    if (withReports) {
        layout->addSpacing(40);
        m_tree = new QTreeWidget(page);
        m_tree->setObjectName(QStringLiteral("tvReport"));
        m_tree->setHeaderLabel(QStringLiteral("统计报表"));
        m_tree->setRootIsDecorated(false);
        m_tree->setFixedSize(260, 9 * 25 + 30);
        m_tree->setStyleSheet(QStringLiteral("QTreeView::item { height: 25px; }"));
        for (const auto &entry : reportItems())
            m_tree->addTopLevelItem(new QTreeWidgetItem(QStringList{entry.first}));
        connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
            runReportItem(m_tree->indexOfTopLevelItem(item), QCursor::pos());
        });
        layout->addWidget(m_tree, 0, Qt::AlignTop);
    }
    layout->addStretch();
    return page;
}

bool TfrmUI::commandEnabled(const QString &itemName) const
{
    const QAction *a = m_main.command(itemName);
    return a && a->isEnabled();
}

void TfrmUI::runChecked(const QString &itemName)
{
    if (!commandEnabled(itemName)) {
        m_prompter.ShowError(permissionMessage(), QStringLiteral("错误提示"));
        return;
    }
    m_main.runCommand(itemName);
}

void TfrmUI::runReportItem(int item, const QPoint &popupAt)
{
    if (item < 0 || item >= reportItems().size())
        return;
    const QString itemName = reportItems().at(item).second;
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

void TfrmUI::showPeriodMenu(int item, const QPoint &at)
{
    m_periodItem = item;
    m_periodMenu->popup(at);
}

void TfrmUI::closeEvent(QCloseEvent *event)
{
    // The home page stays as long as the main window.
    event->ignore();
}

void TfrmUI::reject()
{
    // Esc inside the page would end it as a dialog and take its tab away until the next start.
}
