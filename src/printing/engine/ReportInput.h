#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVector>
#include <functional>

// What the program hands to the report engine for one run.

// A report variable; the value is already typed (int, QDate, QString, Decimal).
struct ReportVariable
{
    QString category;
    QString name;
    QVariant value;
};

// A result set: field names (upper case, as the database driver gives them) and rows of values
// in the same order.
struct ReportDataSet
{
    QStringList fields;
    QVector<QVariantList> rows;
    // Captions shown beside the field names in the designer (BILLCODE 单据编号); never used by
    // the layout.
    QMap<QString, QString> captions;

    int fieldIndex(const QString &field) const; // case-insensitive; -1 when missing
    int rowCount() const { return rows.size(); }
};

// A program function callable from templates ("SmallToBig"); arguments are evaluated values
// (numbers arrive as Decimal, texts as QString). Throw AppError to report a failure.
using ReportFunction = std::function<QVariant(const QVariantList &args)>;

struct ReportInput
{
    ReportDataSet master; // published as "主表"; only its current row is visible
    int masterCurrentRow = 0;
    ReportDataSet detail; // published as "从表"; every row from the first
    QVector<ReportVariable> variables;
    QMap<QString, ReportFunction> functions; // looked up case-insensitively, e.g. "SMALLTOBIG"
};
