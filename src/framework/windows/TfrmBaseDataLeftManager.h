#pragma once

#include "TSearchObj.h"
#include "TfrmBaseBaseInfoLeftManager.h" // TFieldObj
#include "TfrmBaseDataManager.h"

#include <QDate>
#include <QSqlQuery>
#include <functional>
#include <optional>
#include <utility>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

// The document list with the search panel on the left (date range, year and month shortcuts,
// one field, audit state) and the lines of the current document under the main grid.
class TfrmBaseDataLeftManager : public TfrmBaseDataManager
{
    Q_OBJECT

public:
    TfrmBaseDataLeftManager(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);
    ~TfrmBaseDataLeftManager() override;

    // The fields offered for searching, in order; asked each time the field list opens.
    virtual QList<TFieldObj> FillComboBoxField() const { return {}; }
    // Opens the list for the criteria; the field condition belongs in it only when both field
    // name and value are given. Every search starts again at page 1.
    virtual void SearchRecord(const QString &beginDate, const QString &endDate,
                              const QString &fieldName, const QString &fieldValue, bool like,
                              TBillState bs)
    {
        Q_UNUSED(beginDate);
        Q_UNUSED(endDate);
        Q_UNUSED(fieldName);
        Q_UNUSED(fieldValue);
        Q_UNUSED(like);
        Q_UNUSED(bs);
    }

    // "查询(&S)": takes the criteria from the panel and searches.
    void search();
    // A click on an entry of the year list, the month list or an audit-state radio button.
    void chooseYear(const QString &entry);
    void chooseMonth(const QString &entry);
    void chooseState(TBillState bs);
    // SearchRecord with the criteria as they stand, under the wait window.
    void searchNow();

    // The range an entry of the year list stands for; year Y is taken from the range's current
    // begin date, "今年", "去年", "前年" count from today. Nothing for an unknown entry.
    static std::optional<std::pair<QDate, QDate>> yearRange(const QString &entry,
                                                            const QDate &begin, const QDate &today);
    // The range of an entry of the month list within the year of the current begin date.
    static std::optional<std::pair<QDate, QDate>> monthRange(const QString &entry,
                                                             const QDate &begin);

    const TSearchObj &searchObj() const { return FSearchObj; }
    DataGrid *detailGrid() const { return m_detailGrid; }
    RecordSetModel *detailModel() const { return fdQuery; }

protected:
    void FormShow() override;
    // The criteria of the current month: all documents, no field.
    void ResetSearchObj();
    // Feeds the line grid from a statement with bound values; errors are shown and leave it empty.
    void openDetail(const QString &sql, const QVariantList &values);
    // The same over a query a service runs.
    void openDetail(const std::function<QSqlQuery()> &query);
    // The main grid's current document changed (-1: none); the derived window shows its lines.
    virtual void CurrentBillChanged(int row) { Q_UNUSED(row); }

    TSearchObj FSearchObj;
    RecordSetModel *fdQuery = nullptr;
    QComboBox *cbbField = nullptr;
    QLineEdit *edtKey = nullptr;
    QCheckBox *cbxLike = nullptr;
    QPushButton *btnSearch = nullptr;
    QDateEdit *dtpBegin = nullptr;
    QDateEdit *dtpEnd = nullptr;
    QListWidget *lstYear = nullptr;
    QListWidget *lstMonth = nullptr;
    QRadioButton *rbComfir = nullptr;
    QRadioButton *rbCancel = nullptr;
    QRadioButton *rbAll = nullptr;

private:
    void fillFields();
    void setRange(const QDate &begin, const QDate &end);
    void showRange();

    QList<TFieldObj> m_fields;
    DataGrid *m_detailGrid = nullptr;
};
