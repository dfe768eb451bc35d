/*
 * Shows a tip dialog built from a fixed list of title and text pairs, with a clickable panel, a
 * check box and a close button. The dialog stores nothing itself: its owner listens for
 * manualRequested() and reads dontShowAgain() to learn the user's choice. The panel is a plain
 * label, so its clicks arrive through the event filter installed in the constructor.
 */
#include "TfrmStartTip.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmStartTip::TfrmStartTip(QWidget *parent) : TfrmBase(parent)
{
    setObjectName(QStringLiteral("TfrmStartTip"));
    setWindowTitle(QStringLiteral("提示"));
    // Added to the existing flags, because setWindowFlags() replaces the whole set.
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);

    auto *layout = new QVBoxLayout(this);
    const QList<QPair<QString, QString>> steps = {
        {QStringLiteral("第一步：设置好 基础资料"),
         QStringLiteral("录入商品、客户和员工资料，以及颜色、单位、结算方式等常用列表。")},
        {QStringLiteral("第二步：录出入库单据"),
         QStringLiteral("开送货单，审核后登记收款；打印送货单交给客户。")},
        {QStringLiteral("第三步：自动生成统计表"),
         QStringLiteral("对账单、应收款、利润和按日月年的统计由单据自动生成。")},
        {QStringLiteral("第四步：其它项设置"),
         QStringLiteral("在系统管理中设置操作员权限、打印模板、备份和系统参数。")},
    };
    for (const auto &step : steps) {
        auto *title = new QLabel(step.first, this);
        title->setStyleSheet(QStringLiteral("font-weight: bold; color: #238cf5;"));
        layout->addWidget(title);
        layout->addWidget(new QLabel(step.second, this));
    }
    auto *manual = new QLabel(QStringLiteral("点击查看使用教程"), this);
    manual->setObjectName(QStringLiteral("pnlManual"));
    manual->setAlignment(Qt::AlignCenter);
    manual->setCursor(Qt::PointingHandCursor);
    manual->setStyleSheet(
        QStringLiteral("background: #77b9f9; color: white; padding: 8px; font-weight: bold;"));
    // QLabel has no clicked signal, so this dialog watches the label's events and picks out the
    // mouse release in eventFilter().
    manual->installEventFilter(this);
    m_manualPanel = manual;
    layout->addWidget(manual);
    m_dontShow = new QCheckBox(QStringLiteral("以后不再提示这个窗口"), this);
    m_dontShow->setObjectName(QStringLiteral("cbxNoTip"));
    layout->addWidget(m_dontShow);
    auto *ok = new QPushButton(QStringLiteral("关闭"), this);
    ok->setObjectName(QStringLiteral("btnClose"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignRight);
}

bool TfrmStartTip::dontShowAgain() const
{
    return m_dontShow->isChecked();
}

bool TfrmStartTip::eventFilter(QObject *watched, QEvent *event)
{
    // The button is not checked, so a release of the right button counts too. The dialog stays
    // open afterwards.
    if (watched == m_manualPanel && event->type() == QEvent::MouseButtonRelease)
        Q_EMIT manualRequested();
    // The event is passed on even after the signal, so the label still gets its normal handling.
    return TfrmBase::eventFilter(watched, event);
}
