#pragma once

#include "SpreadsheetImportService.h"
#include "TfrmBase.h"

#include <QHash>
#include <memory>

class Prompter;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class Tdm;
class WorkbookReader;

// The import of products, customers or employees from a worksheet: open a workbook, pick a
// sheet, see its first rows, map the table's columns to worksheet columns, choose one category
// and one state (and sex) for all rows, import. The rows go in as one batch or not at all.
class TfrmExcelImport : public TfrmBase
{
    Q_OBJECT

public:
    ~TfrmExcelImport() override;

    // "打开要导入的EXCEL文件" with a chosen path (the file dialog's result).
    void openWorkbook(const QString &path);
    void selectSheet(int index);
    // "开始导入"; returns true when rows were stored.
    bool startImport();
    void openTemplate();
    void showHelp();

    // The mapping box of a table column (upper case), by the worksheet column's title.
    void mapColumn(const QString &column, const QString &title);
    // The category as ID + ")" + name, as the category window gives it.
    void setCategory(const QString &categoryText);
    QString categoryText() const;
    QTableWidget *preview() const { return m_preview; }
    QString templatePath() const;

    // Rows shown in the preview at most, and cells in all; the import reads them all.
    static constexpr int PreviewRows = 500;
    static constexpr int PreviewCells = 50000;

protected:
    struct Config
    {
        ImportKind kind;
        QString caption;
        QString templateName; // under Excel/
        QString classTable;
        QString classBox;   // object name of the category box
        QString classLabel; // its caption
        QString stateBox;   // object name of the state box
        QString stateLabel; // its caption
        QStringList states; // the first means "in use"
        QString failurePrefix;
        QString helpText;
        // Required-choice warnings, in the order they are checked.
        QString noCode;
        QString noName;
        QString noSex; // employees only
        QString noState;
        QString noClass;
        bool stateBeforeClass = false;
        // The mapping box of each table column the import can fill, by the column's name.
        QHash<QString, QString> fieldBoxes;
    };
    TfrmExcelImport(Tdm &dm, Prompter &prompter, const Config &config, QWidget *parent);

private:
    void chooseWorkbook();
    void chooseCategory();
    bool checkChoices();
    void closeWorkbook();
    // Tells the user why the rows were not imported, pointing at the field and the row.
    void showRefusal(const ImportRefusal &refusal);

    Tdm &m_dm;
    Prompter &m_prompter;
    const Config m_config;
    std::unique_ptr<WorkbookReader> m_reader;
    QString m_path;
    QStringList m_columns;
    QHash<QString, QComboBox *> m_mapping;
    QLabel *lbFile = nullptr;
    QLabel *lbRows = nullptr;
    QComboBox *cbbSheet = nullptr;
    QComboBox *m_class = nullptr;
    QComboBox *m_state = nullptr;
    QComboBox *cbbSex = nullptr;
    QTableWidget *m_preview = nullptr;
};
