/*
 * Copies the rows of a RecordSetModel into a ReportDataSet. A query is first loaded into a
 * temporary model, so both sources share one conversion.
 */
#include "ReportDataSetBuilder.h"

#include "RecordSetModel.h"

#include <QSqlQuery>

ReportDataSet ReportDataSetBuilder::fromModel(const RecordSetModel &model)
{
    ReportDataSet data;
    for (const QString &field : model.fieldNames())
        data.fields << field.toUpper();
    const int columns = int(data.fields.size());
    data.rows.reserve(model.rowCount());
    for (int row = 0; row < model.rowCount(); ++row) {
        // Values are added in the order of data.fields, so a field's position there is also its
        // position in the row.
        QVariantList values;
        values.reserve(columns);
        for (int column = 0; column < columns; ++column)
            values << model.value(row, column);
        data.rows << values;
    }
    return data;
}

ReportDataSet ReportDataSetBuilder::fromQuery(QSqlQuery &query)
{
    // The model reads exact numbers the way every list does.
    RecordSetModel model;
    // The temporary model may go after the return, because the data set is built from it before
    // that.
    model.load(query);
    return fromModel(model);
}
