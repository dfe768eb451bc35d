/*
 * Builds a search panel and a document-line grid around the paged document list and turns panel
 * input into searches. The criteria live in FSearchObj: the search button and Enter copy the
 * dates, field and key text into it, while a click on a year, month or audit state changes just
 * that part. Both paths end in searchNow, which resets the page and hands the criteria to the
 * virtual SearchRecord. When the main grid's row changes, CurrentBillChanged lets a derived window
 * load the lines through openDetail.
 */
#include "TfrmBaseDataLeftManager.h"

#include "AppError.h"
#include "DataGrid.h"
#include "DateFormats.h"
#include "Prompter.h"
#include "RecordSetModel.h"
#include "Session.h"
#include "Tdm.h"
#include "TextHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QVBoxLayout>
#include <functional>

namespace {
// The field list takes no typed keys and is filled afresh each time it opens.
class FieldComboBox : public QComboBox
{
public:
    FieldComboBox(std::function<void()> fill, QWidget *parent)
        : QComboBox(parent), m_fill(std::move(fill))
    {}
    void showPopup() override
    {
        // The refill comes first because the popup shows the items present when the base call
        // opens it.
        m_fill();
        QComboBox::showPopup();
    }

protected:
    // Keys other than these four stop here, arrows included, so the keyboard cannot change the
    // chosen field.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab ||
            event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            QComboBox::keyPressEvent(event);
    }

private:
    std::function<void()> m_fill;
};

// Qt keeps override cursors on a stack, so each set needs exactly one restore; tying the pair to a
// scope keeps it balanced on early exits and exceptions too.
class HourglassCursor
{
public:
    HourglassCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~HourglassCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor a second time for a single set.
    HourglassCursor(const HourglassCursor &) = delete;
    HourglassCursor &operator=(const HourglassCursor &) = delete;
};

// Reads the criteria's date text back. Text in another format gives an invalid date, for which
// yearRange and monthRange fall back to today's year.
QDate parsedDate(const QString &text)
{
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}
} // namespace

TfrmBaseDataLeftManager::TfrmBaseDataLeftManager(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmBaseDataManager(dm, prompter, parent)
{
    fdQuery = new RecordSetModel(this);
    m_detailGrid = new DataGrid(belowGridArea());
    m_detailGrid->setObjectName(QStringLiteral("DBGridDetail"));
    m_detailGrid->setModel(fdQuery);
    m_detailGrid->setFontSize(dm.session().FontSize);
    belowGridLayout()->addWidget(m_detailGrid);
    belowGridArea()->show();
    // The lambda calls the virtual when the signal arrives, so a derived window's override is
    // reached although the connection is made in this constructor.
    connect(grid(), &DataGrid::currentRowChanged, this,
            [this](int row) { CurrentBillChanged(row); });

    auto *tabs = new QTabWidget(leftPanel());
    tabs->setObjectName(QStringLiteral("pgcSearch"));
    auto *leftLayout = new QVBoxLayout(leftPanel());
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(tabs);
    auto *sheet = new QWidget(tabs);
    tabs->addTab(sheet, QStringLiteral("查询信息"));
    auto *sheetLayout = new QVBoxLayout(sheet);
    sheetLayout->setContentsMargins(6, 6, 6, 6);

    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The box starts empty; its fields are asked for when it opens, by which time the derived
    // class is fully constructed.
    cbbField = new FieldComboBox([this] { fillFields(); }, sheet);
    cbbField->setObjectName(QStringLiteral("cbbField"));
    form->addRow(QStringLiteral("查询字段 "), cbbField);
    edtKey = new QLineEdit(sheet);
    edtKey->setObjectName(QStringLiteral("edtKey"));
    setOwnEnterAction(edtKey);
    connect(edtKey, &QLineEdit::returnPressed, this, &TfrmBaseDataLeftManager::search);
    form->addRow(QStringLiteral("查询内容"), edtKey);
    cbxLike = new QCheckBox(QStringLiteral("确精查询"), sheet);
    cbxLike->setObjectName(QStringLiteral("cbxLike"));
    btnSearch = new QPushButton(QStringLiteral("查询(&S)"), sheet);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    // In a dialog, an auto-default button can be pressed by Enter in some other field, which would
    // start an unwanted search.
    btnSearch->setAutoDefault(false);
    connect(btnSearch, &QPushButton::clicked, this, &TfrmBaseDataLeftManager::search);
    auto *likeRow = new QHBoxLayout;
    likeRow->addWidget(cbxLike);
    likeRow->addStretch();
    likeRow->addWidget(btnSearch);
    form->addRow(likeRow);
    auto dateEdit = [sheet](const QString &name) {
        auto *edit = new QDateEdit(sheet);
        edit->setObjectName(name);
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        return edit;
    };
    dtpBegin = dateEdit(QStringLiteral("dtpBegin"));
    dtpEnd = dateEdit(QStringLiteral("dtpEnd"));
    form->addRow(QStringLiteral("开始日期 "), dtpBegin);
    form->addRow(QStringLiteral("结束日期"), dtpEnd);
    sheetLayout->addLayout(form);

    auto *lists = new QHBoxLayout;
    lstYear = new QListWidget(sheet);
    lstYear->setObjectName(QStringLiteral("lstYear"));
    // The order matters: the constructor selects row 4, "今年", by position.
    lstYear->addItems({QStringLiteral("上一年"), QStringLiteral("下一年"), QStringLiteral("前年"),
                       QStringLiteral("去年"), QStringLiteral("今年")});
    lstMonth = new QListWidget(sheet);
    lstMonth->setObjectName(QStringLiteral("lstMonth"));
    for (int m = 1; m <= 12; ++m)
        lstMonth->addItem(QStringLiteral("%1月份").arg(m));
    lstMonth->addItems(
        {QStringLiteral("全年"), QStringLiteral("上半年"), QStringLiteral("下半年")});
    // itemClicked also fires for the entry already selected, so repeated clicks on "上一年" step back
    // one year each time.
    connect(lstYear, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { chooseYear(item->text()); });
    connect(lstMonth, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { chooseMonth(item->text()); });
    lists->addWidget(lstYear);
    lists->addWidget(lstMonth);
    sheetLayout->addLayout(lists, 1);

    auto *options = new QGroupBox(QStringLiteral("选项"), sheet);
    options->setObjectName(QStringLiteral("gbOption"));
    auto *optionLayout = new QVBoxLayout(options);
    rbComfir = new QRadioButton(QStringLiteral("已审核单据"), options);
    rbComfir->setObjectName(QStringLiteral("rbComfir"));
    rbCancel = new QRadioButton(QStringLiteral("未审核单据"), options);
    rbCancel->setObjectName(QStringLiteral("rbCancel"));
    rbAll = new QRadioButton(QStringLiteral("全部单据"), options);
    rbAll->setObjectName(QStringLiteral("rbAll"));
    rbAll->setChecked(true);
    // clicked comes from the user alone. toggled would also fire on the setChecked in chooseState
    // and on the button being switched off, giving extra searches.
    connect(rbComfir, &QRadioButton::clicked, this, [this] { chooseState(bsComfir); });
    connect(rbCancel, &QRadioButton::clicked, this, [this] { chooseState(bsCancel); });
    connect(rbAll, &QRadioButton::clicked, this, [this] { chooseState(bsAll); });
    optionLayout->addWidget(rbComfir);
    optionLayout->addWidget(rbCancel);
    optionLayout->addWidget(rbAll);
    sheetLayout->addWidget(options);
    leftPanel()->show();

    // Has to follow the creation of both date edits, because showRange writes into them.
    ResetSearchObj();
    const QDate today = QDate::currentDate();
    // Selecting rows in code emits no itemClicked, so nothing is searched yet. Rows count from 0:
    // March is row 2.
    lstYear->setCurrentRow(4);
    lstMonth->setCurrentRow(today.month() - 1);
}

TfrmBaseDataLeftManager::~TfrmBaseDataLeftManager() = default;

// The first search waits until the window is shown; from the constructor, SearchRecord would still
// resolve to the empty version of this class.
void TfrmBaseDataLeftManager::FormShow()
{
    TfrmBaseDataManager::FormShow();
    searchNow();
}

// Assigning a fresh TSearchObj drops the field and value of earlier searches. The key box, field
// box and radio buttons are not touched, and no search is started.
void TfrmBaseDataLeftManager::ResetSearchObj()
{
    const QDate today = QDate::currentDate();
    FSearchObj = TSearchObj();
    FSearchObj.FBeginDate = DateText(QDate(today.year(), today.month(), 1));
    FSearchObj.FEndDate = DateText(LastDayOfMonth(today));
    FSearchObj.FBs = bsAll;
    showRange();
}

void TfrmBaseDataLeftManager::showRange()
{
    dtpBegin->setDate(parsedDate(FSearchObj.FBeginDate));
    dtpEnd->setDate(parsedDate(FSearchObj.FEndDate));
}

// Clearing the box loses the selection, so the shown text is remembered and looked up again among
// the new items.
void TfrmBaseDataLeftManager::fillFields()
{
    const QString current = cbbField->currentText();
    m_fields = FillComboBoxField();
    cbbField->clear();
    for (const TFieldObj &f : std::as_const(m_fields))
        cbbField->addItem(f.FChName, f.FEnName);
    // findText gives -1 when the former field is gone; the box then shows no selection instead of
    // the first item that addItem made current.
    cbbField->setCurrentIndex(cbbField->findText(current));
}

void TfrmBaseDataLeftManager::searchNow()
{
    WaitScope wait(m_prompter);
    HourglassCursor cursor;
    // The page is reset before the query, so new criteria do not open at the page number of the
    // previous result.
    ResetPage();
    SearchRecord(FSearchObj.FBeginDate, FSearchObj.FEndDate, FSearchObj.FFieldName,
                 FSearchObj.FFieldValue, FSearchObj.FLike, FSearchObj.FBs);
}

// Without a selected field, FFieldName keeps its former value. The audit state is not read here
// because chooseState stores it on each click.
void TfrmBaseDataLeftManager::search()
{
    FSearchObj.FBeginDate = DateText(dtpBegin->date());
    FSearchObj.FEndDate = DateText(dtpEnd->date());
    // The field name only ever comes from the window's own list, never from typed text.
    if (cbbField->currentIndex() >= 0 && !cbbField->currentData().toString().isEmpty())
        FSearchObj.FFieldName = cbbField->currentData().toString();
    FSearchObj.FFieldValue = edtKey->text().trimmed();
    // The check box asks for an exact match, so it is the inverse of FLike: unchecked means a
    // "like" search.
    FSearchObj.FLike = !cbxLike->isChecked();
    searchNow();
}

// Overwrites dates typed into the edits but not yet searched. Field, value and audit state stay as
// last stored, so text newly typed into the key box is not taken up.
void TfrmBaseDataLeftManager::setRange(const QDate &begin, const QDate &end)
{
    FSearchObj.FBeginDate = DateText(begin);
    FSearchObj.FEndDate = DateText(end);
    showRange();
    searchNow();
}

void TfrmBaseDataLeftManager::chooseYear(const QString &entry)
{
    const auto range = yearRange(entry, parsedDate(FSearchObj.FBeginDate), QDate::currentDate());
    if (range)
        setRange(range->first, range->second);
}

// The year comes from the stored begin date, not from the date edit, so a typed date counts only
// after a search.
void TfrmBaseDataLeftManager::chooseMonth(const QString &entry)
{
    const auto range = monthRange(entry, parsedDate(FSearchObj.FBeginDate));
    if (range)
        setRange(range->first, range->second);
}

void TfrmBaseDataLeftManager::chooseState(TBillState bs)
{
    FSearchObj.FBs = bs;
    QRadioButton *button = bs == bsComfir ? rbComfir : bs == bsCancel ? rbCancel : rbAll;
    // Needed when the state is chosen from code; after a click the button is already checked.
    button->setChecked(true);
    searchNow();
}

// With begin 2023-05-10 and today in 2025, "上一年" gives 2022-01-01 to 2022-12-31, while "去年" gives
// the whole of 2024. The result is a full calendar year whatever the length of the former range.
std::optional<std::pair<QDate, QDate>>
TfrmBaseDataLeftManager::yearRange(const QString &entry, const QDate &begin, const QDate &today)
{
    const int y = begin.isValid() ? begin.year() : today.year();
    const int t = today.year();
    int year = 0;
    if (entry == QStringLiteral("今年"))
        year = t;
    else if (entry == QStringLiteral("去年"))
        year = t - 1;
    else if (entry == QStringLiteral("前年"))
        year = t - 2;
    else if (entry == QStringLiteral("上一年"))
        year = y - 1;
    else if (entry == QStringLiteral("下一年"))
        year = y + 1;
    else
        return std::nullopt;
    return std::make_pair(QDate(year, 1, 1), QDate(year, 12, 31));
}

std::optional<std::pair<QDate, QDate>> TfrmBaseDataLeftManager::monthRange(const QString &entry,
                                                                           const QDate &begin)
{
    const int y = begin.isValid() ? begin.year() : QDate::currentDate().year();
    if (entry == QStringLiteral("全年"))
        return std::make_pair(QDate(y, 1, 1), QDate(y, 12, 31));
    if (entry == QStringLiteral("上半年"))
        return std::make_pair(QDate(y, 1, 1), QDate(y, 6, 30));
    // The halves do not overlap: together they are the year.
    if (entry == QStringLiteral("下半年"))
        return std::make_pair(QDate(y, 7, 1), QDate(y, 12, 31));
    if (!entry.endsWith(QStringLiteral("月份")))
        return std::nullopt;
    bool ok = false;
    // Cutting the two characters of "月份" leaves the number: "3月份" becomes 3, and with a begin date
    // in 2023 the range starts at 2023-03-01. "13月份" or a non-number gives nothing, and
    // chooseMonth then leaves the criteria alone.
    const int month = entry.chopped(2).toInt(&ok);
    if (!ok || month < 1 || month > 12)
        return std::nullopt;
    const QDate first(y, month, 1);
    return std::make_pair(first, LastDayOfMonth(first));
}

void TfrmBaseDataLeftManager::openDetail(const QString &sql, const QVariantList &values)
{
    // Capturing by reference works because the overload runs the callable before it returns.
    openDetail([&] { return m_dm.exec(sql, values); });
}

// The query runs inside the try block, so an AppError from running it or from loading its rows is
// handled alike; other exception types pass through to the caller.
void TfrmBaseDataLeftManager::openDetail(const std::function<QSqlQuery()> &query)
{
    try {
        QSqlQuery q = query();
        fdQuery->load(q);
    } catch (const AppError &e) {
        // Emptying the grid keeps the previous document's lines from standing under the newly
        // selected one.
        fdQuery->clear();
        m_prompter.ShowError(e.fullText(), QStringLiteral("错误提示"));
    }
}
