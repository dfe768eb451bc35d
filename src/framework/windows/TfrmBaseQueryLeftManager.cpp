/*
 * Fills the left panel of the report window with a tab holding two date fields, room for further
 * filters and the button that builds the report. The button calls the virtual RefreshRecord, where
 * a derived report can read beginDate and endDate. The constructor also gives the base's model a
 * rule that colours rows by their IsSH value.
 */
#include "TfrmBaseQueryLeftManager.h"

#include "RecordSetModel.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

TfrmBaseQueryLeftManager::TfrmBaseQueryLeftManager(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmBaseQueryManager(dm, prompter, parent)
{
    model()->setRowColour([](const RecordSetModel &rows, int row) {
        const int column = rows.fieldIndex(QStringLiteral("IsSH"));
        // Only a non-null false value gives red. A true value, a null or a result without the
        // column gets an invalid QColor, so reports lacking IsSH work too.
        if (column >= 0) {
            const QVariant v = rows.value(row, column);
            if (!v.isNull() && !v.toBool())
                return QColor(Qt::red);
        }
        return QColor();
    });

    auto *tabs = new QTabWidget(leftPanel());
    tabs->setObjectName(QStringLiteral("pgcQuery"));
    auto *panelLayout = new QVBoxLayout(leftPanel());
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(tabs);
    auto *sheet = new QWidget(tabs);
    sheet->setObjectName(QStringLiteral("tsQuery"));
    tabs->addTab(sheet, QStringLiteral("查询信息"));
    auto *sheetLayout = new QVBoxLayout(sheet);
    sheetLayout->setContentsMargins(6, 6, 6, 6);

    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto dateEdit = [sheet](const QString &name) {
        auto *edit = new QDateEdit(sheet);
        edit->setObjectName(name);
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        return edit;
    };
    dDate1 = dateEdit(QStringLiteral("dDate1"));
    dDate2 = dateEdit(QStringLiteral("dDate2"));
    form->addRow(QStringLiteral("开始日期 "), dDate1);
    form->addRow(QStringLiteral("结束日期 "), dDate2);
    sheetLayout->addLayout(form);

    // Empty until a derived constructor adds its filters; its place in the sheet is fixed here,
    // ahead of the button.
    m_filters = new QVBoxLayout;
    m_filters->setContentsMargins(0, 4, 0, 4);
    sheetLayout->addLayout(m_filters);

    btnCount = new QPushButton(QStringLiteral("生成报表"), sheet);
    btnCount->setObjectName(QStringLiteral("btnCount"));
    // Push buttons in a dialog are auto-default, so without this Enter in a date field could start
    // the report.
    btnCount->setAutoDefault(false);
    btnCount->setMinimumHeight(30);
    connect(btnCount, &QPushButton::clicked, this, [this] { RefreshRecord(); });
    sheetLayout->addWidget(btnCount);
    sheetLayout->addStretch();
    // The base hides the panel explicitly, so it would not appear along with its parent without
    // this call.
    leftPanel()->show();
}

QDate TfrmBaseQueryLeftManager::beginDate() const
{
    return dDate1->date();
}

QDate TfrmBaseQueryLeftManager::endDate() const
{
    return dDate2->date();
}

void TfrmBaseQueryLeftManager::setPeriod(const QDate &begin, const QDate &end)
{
    // The dates are taken as given: their order is not compared, and the report is not refreshed.
    dDate1->setDate(begin);
    dDate2->setDate(end);
}
