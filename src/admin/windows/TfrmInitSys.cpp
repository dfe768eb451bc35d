/*
 * Lets the user pick tables through presets or single ticks, then backs up the account set and
 * empties the picked tables. The check states in the tree are the only record of the selection:
 * presets write them and the run reads them back, even while the list is hidden. A run passes a
 * confirmation, a test that something is ticked and the backup, and each of these can end it with
 * nothing deleted. After that every ticked row is handled by itself and shows its own outcome.
 */
#include "TfrmInitSys.h"

#include "AppError.h"
#include "DataInitService.h"
#include "Prompter.h"
#include "Tdm.h"

#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrmInitSys::TfrmInitSys(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmBase(parent), m_dm(dm), m_prompter(prompter),
      m_clock([] { return QDateTime::currentDateTime(); })
{
    setObjectName(QStringLiteral("TfrmInitSys"));
    setWindowTitle(QStringLiteral("系统初始化\\清除所有系统数据"));

    RadioButton3 = new QRadioButton(QStringLiteral("清空业务数据，保留基础资料"), this);
    RadioButton4 = new QRadioButton(QStringLiteral("清空系统所有数据"), this);
    RadioButton1 = new QRadioButton(QStringLiteral("全选"), this);
    RadioButton2 = new QRadioButton(QStringLiteral("全不选"), this);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton3->setObjectName(QStringLiteral("RadioButton3"));
    RadioButton4->setObjectName(QStringLiteral("RadioButton4"));
    // clicked comes from the user and is not emitted by setChecked, so the setChecked call in
    // applyPreset does not start the preset again.
    for (QRadioButton *b : {RadioButton1, RadioButton2, RadioButton3, RadioButton4})
        connect(b, &QRadioButton::clicked, this, [this, b] { applyPreset(b); });
    auto *note3 = new QLabel(
        QStringLiteral("说明：此项操作会清空销售送货单、收款单等，只保留基础资料信息"), this);
    auto *note4 =
        new QLabel(QStringLiteral("说明：此项操作将清空所有系统数据，操作前请谨慎"), this);
    note4->setStyleSheet(QStringLiteral("color: #b00000;"));
    auto *presets = new QGridLayout;
    presets->addWidget(RadioButton3, 0, 0);
    presets->addWidget(note3, 0, 1);
    presets->addWidget(RadioButton4, 1, 0);
    presets->addWidget(note4, 1, 1);
    auto *selection = new QHBoxLayout;
    selection->addWidget(RadioButton1);
    selection->addWidget(RadioButton2);
    selection->addStretch();
    presets->addLayout(selection, 2, 0, 1, 2);

    lstView = new QTreeWidget(this);
    lstView->setObjectName(QStringLiteral("lstView"));
    lstView->setRootIsDecorated(false);
    lstView->setColumnCount(3);
    lstView->setHeaderLabels({QString(), QStringLiteral("表名描述"), QStringLiteral("状态")});
    // Column 0 holds the bare table name, which applyPreset compares with the business tables and
    // start hands to the service; it must not be translated or decorated. The rows keep the
    // service's order, and that is the order in which a run empties them.
    for (const DataInitService::Table &t : DataInitService::tables()) {
        auto *item = new QTreeWidgetItem(lstView, {t.name, t.description, QString()});
        // Setting a state is also what makes the check box appear. All rows begin unticked, so a
        // run without any choice ends at the warning in start.
        item->setCheckState(0, Qt::Unchecked);
    }
    lstView->setColumnWidth(0, 170);
    lstView->setColumnWidth(1, 180);
    lstView->setMinimumHeight(260);
    lstView->hide();

    lbStatus = new QLabel(this);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    lbStatus->setWordWrap(true);

    QPushButton *btnYes = addButton(QStringLiteral("btnYes"), QStringLiteral("开始清除(&Y)"));
    btnAdvanced = addButton(QStringLiteral("btnAdvanced"), QStringLiteral("高级选项>>"));
    QPushButton *btnClose = addButton(QStringLiteral("btnClose"), QStringLiteral("关闭(&C)"));
    connect(btnYes, &QPushButton::clicked, this, &TfrmInitSys::start);
    connect(btnAdvanced, &QPushButton::clicked, this, &TfrmInitSys::toggleAdvanced);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    auto *body = new QVBoxLayout;
    body->addLayout(presets);
    body->addWidget(lstView, 1);
    body->addWidget(lbStatus);
    setBodyAndButtons(body, {btnAdvanced, btnYes, btnClose});
    setMinimumWidth(720);
}

QString TfrmInitSys::statusText() const
{
    return lbStatus->text();
}

void TfrmInitSys::toggleAdvanced()
{
    // isHidden looks at the list's own flag. isVisible would also be false while the window itself
    // is not shown, and the toggle would then misjudge the state.
    const bool tall = lstView->isHidden();
    lstView->setVisible(tall);
    btnAdvanced->setText(tall ? QStringLiteral("<<高级选项") : QStringLiteral("高级选项>>"));
    adjustSize();
}

void TfrmInitSys::setAllChecked(bool checked)
{
    for (int i = 0; i < lstView->topLevelItemCount(); ++i)
        lstView->topLevelItem(i)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

// Replaces the whole selection, including ticks set by hand. RadioButton3 leaves exactly the
// business tables ticked, RadioButton4 and RadioButton1 tick all rows, and RadioButton2 leaves
// none.
void TfrmInitSys::applyPreset(QRadioButton *preset)
{
    // Needed when the method is called directly and not through a click, which has already checked
    // the button.
    preset->setChecked(true);
    if (preset == RadioButton3) {
        // Unticking everything first removes ticks left from an earlier choice; the loop below
        // only adds.
        setAllChecked(false);
        const QStringList business = DataInitService::businessTables();
        for (int i = 0; i < lstView->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = lstView->topLevelItem(i);
            if (business.contains(item->text(0)))
                item->setCheckState(0, Qt::Checked);
        }
    } else {
        setAllChecked(preset == RadioButton4 || preset == RadioButton1);
    }
}

void TfrmInitSys::start()
{
    if (!m_prompter.AskYesNo(QStringLiteral("是否真的要执行此操作，数据将不能再恢复，继续吗？")))
        return;
    bool any = false;
    for (int i = 0; i < lstView->topLevelItemCount(); ++i)
        any = any || lstView->topLevelItem(i)->checkState(0) == Qt::Checked;
    if (!any) {
        m_prompter.ShowWarning(QStringLiteral("至少要选中一个项目。"));
        return;
    }

    DataInitService service(m_dm);
    service.setServicePort(m_servicePort);
    // Nothing is deleted without a backup to go back to.
    try {
        lbStatus->setText(QStringLiteral("正在备份当前账套……"));
        // Lets the label repaint before the backup blocks this thread. User input is held back
        // until later, so a second click cannot start another run inside this one.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // The text returned by the service tells where the backup is, and it stays on the label
        // while the tables are emptied.
        lbStatus->setText(service.backup(m_clock()));
    } catch (const AppError &e) {
        lbStatus->setText(QStringLiteral("备份失败，没有清除任何数据。"));
        m_prompter.ShowError(QStringLiteral("备份当前账套失败，没有清除任何数据：") + e.fullText());
        return;
    }

    for (int i = 0; i < lstView->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = lstView->topLevelItem(i);
        // Unticked rows are reset as well, so an outcome from an earlier run is not taken for one
        // of this run.
        item->setText(2, QString());
        if (item->checkState(0) != Qt::Checked)
            continue;
        // The try block sits inside the loop because each table is committed by itself: when the
        // third of five fails, the first two stay empty and the last two are still attempted.
        try {
            service.clear(item->text(0));
            item->setText(2, QStringLiteral("已清除"));
        } catch (const AppError &e) {
            item->setText(2, QStringLiteral("已失败"));
            item->setToolTip(2, e.fullText());
        }
        // Shows the outcome of this row before the next table is started, again without accepting
        // clicks.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}
