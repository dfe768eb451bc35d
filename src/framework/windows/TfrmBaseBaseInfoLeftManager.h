#pragma once

#include "TfrmBaseBaseInfoManager.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// One entry of the search-field list: the column searched and the caption shown.
struct TFieldObj
{
    QString FEnName;
    QString FChName;
};

// The master-data list with the search strip above the grid: field, value, exact match.
class TfrmBaseBaseInfoLeftManager : public TfrmBaseBaseInfoManager
{
    Q_OBJECT

public:
    TfrmBaseBaseInfoLeftManager(Tdm &dm, Prompter &prompter, QWidget *parent = nullptr);

    // The fields offered for searching, in order.
    virtual QList<TFieldObj> FillSearchFields() const { return {}; }
    // Builds the condition of a search and refreshes the list with it.
    virtual void DoSearch(const QString &field, const QString &value, bool exact);
    // "查找(&S)".
    void search();
    // The condition a search builds (empty for a blank value; nothing for an invalid date).
    static std::optional<QString> searchCondition(const TFieldObj &field, const QString &value,
                                                  bool exact);

    QComboBox *fieldBox() const { return cbbField; }

protected:
    void showEvent(QShowEvent *event) override;
    // Where concrete lists add their own buttons, right of the search button.
    QHBoxLayout *searchStrip() const { return m_strip; }

    QComboBox *cbbField = nullptr;
    QLineEdit *edtKey = nullptr;
    QCheckBox *cbxLike = nullptr;
    QPushButton *btnSearch = nullptr;

private:
    void fillFields();
    QHBoxLayout *m_strip = nullptr;
};
