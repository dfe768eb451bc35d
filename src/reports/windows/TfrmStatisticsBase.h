#pragma once

#include "RecordSet.h"
#include "ReportInput.h"
#include "StatisticsService.h"
#include "StatisticsWindowDefinition.h"
#include "TfrmBaseQueryLeftManager.h"

#include <QHash>
#include <optional>

class ChoiceComboBox;
class PickerComboBox;
class QCheckBox;
class QComboBox;
class QRadioButton;

// A statistics window: the query panel with the period, the window's filters, its audit choice
// and period shortcuts; the result computed once per "生成报表" and shown a page at a time.
class TfrmStatisticsBase : public TfrmBaseQueryLeftManager
{
    Q_OBJECT

public:
    TfrmStatisticsBase(Tdm &dm, Prompter &prompter, StatisticsWindowDefinition definition,
                       QWidget *parent = nullptr);
    ~TfrmStatisticsBase() override;

    void RefreshRecord() override;
    void PrintRecord() override;

    const StatisticsWindowDefinition &definition() const { return m_definition; }
    // The criteria as the panel shows them.
    StatisticsFilter currentFilter() const;
    // The whole result of the last "生成报表" (aggregated windows; empty for line windows).
    const RecordSet &result() const { return m_result; }
    // The rows a print of the statistics receives: all of them, as of the last run. Throws
    // AppError.
    ReportDataSet printRows();
    // A period shortcut of the month or year list: sets the dates, does not rerun.
    void choosePreset(const QString &entry);

    QCheckBox *filterCheck(StatisticsField field) const;
    PickerComboBox *filterBox(StatisticsField field) const;

protected:
    void FormShow() override;

private:
    void buildFilters();
    void loadPage(RecordSetModel &model, int pageIndex, int pageSize);
    std::optional<QString> pick(const StatisticsWindowDefinition::Filter &filter);

    StatisticsWindowDefinition m_definition;
    StatisticsService m_service;
    StatisticsFilter m_filter;
    RecordSet m_result;
    std::optional<RecordSet> m_firstPage;
    QHash<int, QCheckBox *> m_checks;
    QHash<int, PickerComboBox *> m_boxes;
    QRadioButton *RadioButton1 = nullptr;
    QRadioButton *RadioButton2 = nullptr;
    QRadioButton *RadioButton3 = nullptr;
    QCheckBox *btnSh = nullptr;
    ChoiceComboBox *cbbSh = nullptr;
    ChoiceComboBox *m_presets = nullptr;
};
