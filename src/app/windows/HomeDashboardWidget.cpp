/*
 * Builds a page with this month's totals, a bar chart of the months and a list of debtors, and
 * fills it from a background query. Showing the page calls reload when the figures are missing or
 * stale; reload starts a worker thread, and finishLoad takes over its outcome on the GUI thread,
 * then calls showFigures and emits loaded. A non-null m_thread marks a load in progress, so two
 * never overlap. The two constructor flags decide which parts exist, and the pointers of an absent
 * part must not be used.
 */
#include "HomeDashboardWidget.h"

#include "AppError.h"
#include "Session.h"
#include "Tdm.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>
#include <QValueAxis>

namespace {
// Figures older than this are read again when the page is shown: the user may have audited
// notes or taken money in another tab meanwhile.
constexpr int StaleSeconds = 10;

// Shared by the card accents and the chart bars, so that a card and its bars can be matched by
// colour.
const QColor DeliveredColor(0x4a, 0x90, 0xd9);
const QColor ReceivedColor(0x5c, 0xb8, 0x5c);

// Returns the frame and hands the two labels that change later back through value and compare; the
// caption stays fixed. The frame owns the labels.
QFrame *card(QWidget *parent, const QString &caption, const QColor &accent, QLabel *&value,
             QLabel *&compare)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("frmCard"));
    // The selector names the frame, so the border is not inherited by the labels inside it.
    frame->setStyleSheet(QStringLiteral("#frmCard { background: white; border: 1px solid #d6e6f7;"
                                        " border-left: 4px solid %1; border-radius: 4px; }")
                             .arg(accent.name()));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(2);
    auto *title = new QLabel(caption, frame);
    title->setStyleSheet(QStringLiteral("color: #555;"));
    value = new QLabel(QStringLiteral("—"), frame);
    value->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold; color: #222;"));
    compare = new QLabel(frame);
    compare->setStyleSheet(QStringLiteral("color: #777;"));
    layout->addWidget(title);
    layout->addWidget(value);
    layout->addWidget(compare);
    return frame;
}
} // namespace

// Creates only the widgets and reads no data; the first showEvent starts the loading.
HomeDashboardWidget::HomeDashboardWidget(Tdm &dm, bool showMonths, bool showDebtors,
                                         QWidget *parent)
    : QWidget(parent), m_dm(dm), m_showMonths(showMonths), m_showDebtors(showDebtors)
{
    setObjectName(QStringLiteral("HomeDashboard"));

    m_title = new QLabel(QStringLiteral("经营概览"), this);
    m_title->setObjectName(QStringLiteral("lbDashboardTitle"));
    m_title->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: bold; color: #2a6db0;"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lbDashboardStatus"));
    m_status->setStyleSheet(QStringLiteral("color: #888;"));
    auto *head = new QHBoxLayout;
    head->addWidget(m_title);
    head->addSpacing(12);
    head->addWidget(m_status);
    head->addStretch();

    auto *body = new QHBoxLayout;
    body->setSpacing(16);
    if (m_showMonths) {
        auto *cards = new QVBoxLayout;
        cards->setSpacing(10);
        cards->addWidget(card(this, QStringLiteral("本月送货金额"), DeliveredColor, m_delivered,
                              m_deliveredCompare));
        cards->addWidget(card(this, QStringLiteral("本月收款金额"), ReceivedColor, m_received,
                              m_receivedCompare));
        cards->addStretch();
        // The labels exist only once card has filled in the pointers, so they are named after both
        // calls.
        m_delivered->setObjectName(QStringLiteral("lbDelivered"));
        m_received->setObjectName(QStringLiteral("lbReceived"));
        auto *cardBox = new QWidget(this);
        cardBox->setLayout(cards);
        cardBox->setFixedWidth(210);
        body->addWidget(cardBox);

        m_chart = new QChartView(this);
        m_chart->setObjectName(QStringLiteral("chtTrend"));
        m_chart->setRenderHint(QPainter::Antialiasing);
        m_chart->setMinimumSize(360, 220);
        m_chart->setFrameShape(QFrame::NoFrame);
        m_chart->setStyleSheet(QStringLiteral("background: transparent;"));
        // The chart has the stretch factor and takes the spare width; the cards and the debtor
        // list keep fixed widths.
        body->addWidget(m_chart, 1);
    }
    if (m_showDebtors) {
        auto *box = new QVBoxLayout;
        box->setSpacing(4);
        auto *caption = new QLabel(QStringLiteral("欠款最多的客户（点击查看）"), this);
        caption->setStyleSheet(QStringLiteral("color: #555;"));
        m_debtors = new QTableWidget(0, 2, this);
        m_debtors->setObjectName(QStringLiteral("tvDebtors"));
        m_debtors->setHorizontalHeaderLabels({QStringLiteral("客户"), QStringLiteral("欠款")});
        m_debtors->verticalHeader()->setVisible(false);
        m_debtors->verticalHeader()->setDefaultSectionSize(22);
        m_debtors->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        m_debtors->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
        m_debtors->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_debtors->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_debtors->setSelectionMode(QAbstractItemView::SingleSelection);
        m_debtors->setShowGrid(false);
        m_debtors->setAlternatingRowColors(true);
        m_debtors->setCursor(Qt::PointingHandCursor);
        connect(m_debtors, &QTableWidget::cellClicked, this, [this](int row, int) {
            // Table rows and m_figures.debtors share the same order, so the row number is the
            // index. The check covers a row beyond the list and a callback that was not set.
            if (row < 0 || row >= m_figures.debtors.size() || !m_openDebtor)
                return;
            const DashboardFigures::Debtor &d = m_figures.debtors.at(row);
            m_openDebtor(d.cusCode, d.cusName);
        });
        box->addWidget(caption);
        box->addWidget(m_debtors, 1);
        auto *debtorBox = new QWidget(this);
        debtorBox->setLayout(box);
        debtorBox->setFixedWidth(300);
        body->addWidget(debtorBox);
    }
    // Without the chart nothing else would take the spare width, so a stretch keeps the debtor
    // list at the left.
    if (!m_showMonths)
        body->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addLayout(head);
    layout->addLayout(body, 1);
}

HomeDashboardWidget::~HomeDashboardWidget()
{
    // The worker uses the account set's connection parameters and its own connection: it must
    // be done before the data module goes away.
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

void HomeDashboardWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // An invalid time means nothing was loaded yet. Figures 9 seconds old are kept, while those 10
    // seconds old are read again.
    if (!m_loadedAt.isValid() || m_loadedAt.secsTo(QDateTime::currentDateTime()) >= StaleSeconds)
        reload();
}

// Returns at once. A call during a running load is dropped, not queued, and the end of a load is
// announced by the loaded signal.
void HomeDashboardWidget::reload()
{
    if (m_thread)
        return;
    m_status->setText(QStringLiteral("正在统计……"));
    // The worker holds its own reference to the outcome, so the object stays alive whichever side
    // finishes first.
    auto outcome = std::make_shared<Outcome>();
    m_outcome = outcome;
    const QString connection = Tdm::ConnectionName;
    // The date is taken here because m_dm is to be used only on the GUI thread.
    const QDate today = m_dm.today();
    // Only values cross to the worker: the connection name (cloned there) and the date.
    m_thread = QThread::create([outcome, connection, today] {
        try {
            outcome->figures = DashboardService::loadOnOwnConnection(connection, today);
        } catch (const AppError &e) {
            outcome->error = e.fullText();
        } catch (const std::exception &e) {
            outcome->error = QString::fromLocal8Bit(e.what());
        }
    });
    // This widget is the receiver, so finishLoad is queued to the GUI thread and is dropped if the
    // widget is destroyed first.
    connect(m_thread, &QThread::finished, this, &HomeDashboardWidget::finishLoad);
    m_thread->start();
}

// The worker has finished writing by now, so the outcome can be read without a lock.
void HomeDashboardWidget::finishLoad()
{
    QThread *thread = m_thread;
    // Cleared before loaded is emitted, so that a slot may call reload again, and so that the
    // destructor does not delete a thread already given to deleteLater.
    m_thread = nullptr;
    thread->deleteLater();
    // Set after a failure too, so a broken connection is not tried again on each showing within
    // the stale time.
    m_loadedAt = QDateTime::currentDateTime();
    m_error = m_outcome->error;
    // After an error the previous figures are kept, and the page goes on showing them below the
    // error text.
    if (m_error.isEmpty())
        m_figures = m_outcome->figures;
    m_outcome.reset();
    showFigures();
    Q_EMIT loaded();
}

QString HomeDashboardWidget::money(const Decimal &value) const
{
    return value.format(m_dm.session().MoneySet);
}

// Gives last month's amount and the change in percent. With 150 now and 120 before, (150 - 120) *
// 100 / 120 = 25 gives an up arrow and 25.0%; with 90 now the result is -25, shown as a down arrow
// and 25.0%. No change counts as up.
QString HomeDashboardWidget::comparison(const Decimal &now, const Decimal &before) const
{
    QString text = QStringLiteral("上月 ") + money(before);
    // The percentage needs a positive base; a month of zero would divide by zero, so only the
    // amount is shown.
    if (before > Decimal()) {
        const Decimal change = (now - before) * Decimal::fromInt(100) / before;
        text += change >= Decimal() ? QStringLiteral("  ↑") : QStringLiteral("  ↓");
        // The arrow already carries the sign, so the number is printed without it.
        text += (change >= Decimal() ? change : -change).format(QStringLiteral("0.0")) +
                QLatin1Char('%');
    }
    return text;
}

void HomeDashboardWidget::showFigures()
{
    if (!m_error.isEmpty()) {
        m_status->setText(QStringLiteral("统计暂不可用：") + m_error);
        return;
    }
    // The comparison below needs this month and the one before it, hence at least two entries.
    if (m_figures.months.size() < 2)
        return;
    m_status->setText(QStringLiteral("截至 %1，近十二个月：%2至%3")
                          .arg(m_dm.today().toString(QStringLiteral("yyyy-MM-dd")),
                               m_figures.months.first().first.toString(QStringLiteral("yyyy年M月")),
                               m_figures.thisMonth().first.toString(QStringLiteral("yyyy年M月"))));

    if (m_showMonths) {
        const DashboardFigures::Month &now = m_figures.thisMonth();
        const DashboardFigures::Month &before = m_figures.lastMonth();
        m_delivered->setText(money(now.delivered));
        m_deliveredCompare->setText(comparison(now.delivered, before.delivered));
        m_received->setText(money(now.received));
        m_receivedCompare->setText(comparison(now.received, before.received));

        // A new chart is built on each load. The series takes ownership of both bar sets, and the
        // chart takes the series and the axes.
        auto *delivered = new QBarSet(QStringLiteral("送货"));
        auto *received = new QBarSet(QStringLiteral("收款"));
        delivered->setColor(DeliveredColor);
        delivered->setBorderColor(DeliveredColor);
        received->setColor(ReceivedColor);
        received->setBorderColor(ReceivedColor);
        QStringList months;
        double top = 0;
        for (const DashboardFigures::Month &m : m_figures.months) {
            // Bars need no exact money: the figures above and the reports carry that.
            const double d = m.delivered.toString().toDouble();
            const double r = m.received.toString().toDouble();
            delivered->append(d);
            received->append(r);
            // Keeps the highest bar of either kind, which sets the height of the value axis.
            top = qMax(top, qMax(d, r));
            months << m.first.toString(QStringLiteral("M月"));
        }
        auto *series = new QBarSeries;
        series->append(delivered);
        series->append(received);
        auto *chart = new QChart;
        chart->addSeries(series);
        chart->setAnimationOptions(QChart::NoAnimation);
        chart->legend()->setAlignment(Qt::AlignTop);
        chart->setMargins(QMargins(4, 4, 4, 4));
        chart->setBackgroundVisible(false);
        auto *axisX = new QBarCategoryAxis;
        axisX->append(months);
        // An axis must belong to the chart before a series can be attached to it.
        chart->addAxis(axisX, Qt::AlignBottom);
        series->attachAxis(axisX);
        auto *axisY = new QValueAxis;
        // An empty year still gets a readable scale.
        axisY->setRange(0, qMax(top * 1.1, 1000.0));
        axisY->setLabelFormat(QStringLiteral("%.0f"));
        // Rounds the range just set to even tick values, so it has to follow setRange.
        axisY->applyNiceNumbers();
        chart->addAxis(axisY, Qt::AlignLeft);
        series->attachAxis(axisY);
        // setChart leaves the replaced chart to the caller, so it is deleted here, after the view
        // has let go of it; its series and axes go with it.
        QChart *old = m_chart->chart();
        m_chart->setChart(chart);
        delete old;
    }

    if (m_showDebtors) {
        // Setting the row count first drops surplus rows of an earlier load and makes room for
        // setItem, which ignores rows outside the table.
        m_debtors->setRowCount(int(m_figures.debtors.size()));
        for (int i = 0; i < m_figures.debtors.size(); ++i) {
            const DashboardFigures::Debtor &d = m_figures.debtors.at(i);
            auto *name = new QTableWidgetItem(d.cusName);
            name->setToolTip(d.cusCode + QStringLiteral(" ") + d.cusName);
            auto *owed = new QTableWidgetItem(money(d.owed));
            owed->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The table takes ownership of the items and deletes those they replace.
            m_debtors->setItem(i, 0, name);
            m_debtors->setItem(i, 1, owed);
        }
    }
}
