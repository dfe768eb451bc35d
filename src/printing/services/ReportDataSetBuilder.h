#pragma once

#include "ReportInput.h"

class QSqlQuery;
class RecordSetModel;

// Turns the rows a window holds into the data a print template reads. Field names are upper
// case, numbers stay exact (Decimal), dates stay dates.
class ReportDataSetBuilder
{
public:
    // Every loaded row of a list, in the order the grid shows them.
    static ReportDataSet fromModel(const RecordSetModel &model);
    // Every row of an executed query.
    static ReportDataSet fromQuery(QSqlQuery &query);
};
