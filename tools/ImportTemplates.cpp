// Writes the template workbooks of the spreadsheet import (Excel/商品资料模板.xls,
// Excel/往来单位模板.xls, Excel/职员模板.xls) into the folder given as the argument: the titles
// the import windows map by themselves, and two example rows.

#include "AppError.h"
#include "SpreadsheetImportService.h"
#include "XlsWriter.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <cstdio>

namespace {
// Writes one workbook for each import kind, with columns built from the field list of the import
// service itself, so the titles follow that list when it changes. Example rows are matched to the
// columns by position alone: each needs its values in the order of the fields, with an empty
// QString for a cell left blank. main creates the folder and then writes products, customers and
// employees in turn. An AppError ends the run there, and workbooks written before it stay on disk.
void writeTemplate(const QString &path, const QString &sheet, ImportKind kind,
                   const QList<QList<QVariant>> &examples)
{
    SpreadsheetTable table;
    for (const ImportField &field : SpreadsheetImportService::fields(kind)) {
        // Both price types become number columns and dates become date columns; every other type
        // is written as text.
        const bool number =
            field.type == ImportField::Type::Price || field.type == ImportField::Type::PriceText;
        table.addColumn(field.caption,
                        number ? SpreadsheetColumn::Kind::Number
                               : (field.type == ImportField::Type::Date
                                      ? SpreadsheetColumn::Kind::Date
                                      : SpreadsheetColumn::Kind::Text),
                        number ? 2 : 0);
    }
    for (const QList<QVariant> &row : examples)
        table.addRow(row);
    // Clears away the workbook of an earlier run. It does no harm when there is none, as the
    // result isn't used.
    QFile::remove(path);
    XlsWriter::write(path, sheet, table);
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Exit codes: 2 for a missing argument, 1 for a failed write, 0 when all three workbooks are
    // written.
    if (argc < 2) {
        std::fprintf(stderr, "usage: import-templates <folder>\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    // Creates missing parent folders too and accepts a folder that already exists.
    QDir().mkpath(dir.path());
    try {
        writeTemplate(
            dir.filePath(QStringLiteral("商品资料模板.xls")), QStringLiteral("商品资料"),
            ImportKind::Products,
            {{QStringLiteral("SP0001"), QStringLiteral("不锈钢水龙头"), QStringLiteral("栖川"),
              QStringLiteral("银色"), QStringLiteral("DN15"), QStringLiteral("6901234567892"),
              QStringLiteral("个"), 35.5, 48, QStringLiteral("厨房用"), 46, 45},
             {QStringLiteral("SP0002"), QStringLiteral("PPR热水管"), QStringLiteral("联塑"),
              QStringLiteral("白色"), QStringLiteral("20mm×4m"), QString(), QStringLiteral("根"),
              12.8, 18.5, QString(), 18, 17.5}});
        // Phone and account numbers are given as strings. As numbers, 021-64001234 could not be
        // written at all, and the 19 digits of the account number would exceed the precision of a
        // double.
        writeTemplate(
            dir.filePath(QStringLiteral("往来单位模板.xls")), QStringLiteral("往来单位"),
            ImportKind::Customers,
            {{QStringLiteral("K0001"), QStringLiteral("上海栖川贸易有限公司"),
              QStringLiteral("上海市闵行区七莘路100号"), QStringLiteral("021-64001234"),
              QStringLiteral("sales@qichuan.example"), QStringLiteral("www.qichuan.example"),
              QStringLiteral("021-64001235"), QStringLiteral("月结客户"),
              QStringLiteral("工商银行七宝支行"), QStringLiteral("6222020200001234567"),
              QStringLiteral("91310112MA1G000000"), QStringLiteral("王经理")},
             {QStringLiteral("K0002"), QStringLiteral("杭州顺达五金店"),
              QStringLiteral("杭州市拱墅区湖州街8号"), QStringLiteral("13800000000"), QString(),
              QString(), QString(), QString(), QString(), QString(), QString(),
              QStringLiteral("李老板")}});
        // The entry date is passed as a QDate and not as text, to fit a date column.
        writeTemplate(
            dir.filePath(QStringLiteral("职员模板.xls")), QStringLiteral("职员"),
            ImportKind::Employees,
            {{QStringLiteral("E0001"), QStringLiteral("张伟"), QStringLiteral("13900000001"),
              QStringLiteral("上海市徐汇区"), QDate(2023, 3, 1), QStringLiteral("送货员")},
             {QStringLiteral("E0002"), QStringLiteral("王芳"), QStringLiteral("13900000002"),
              QStringLiteral("上海市闵行区"), QDate(2024, 7, 15), QString()}});
    } catch (const AppError &e) {
        std::fprintf(stderr, "%s\n", e.fullText().toUtf8().constData());
        return 1;
    }
    return 0;
}
