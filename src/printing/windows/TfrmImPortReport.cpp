/*
 * A modal dialog that collects a name and a file path for a template import and accepts only when
 * both pass its checks. The constructor wires the file button to the chooser and the import button
 * to the checks, which read the trimmed field values through the same accessors a caller uses
 * after acceptance. Nothing is imported here: acceptance only tells the caller that the two values
 * can be read.
 */
#include "TfrmImPortReport.h"

#include "AppError.h"
#include "ButtonEdit.h"
#include "Prompter.h"
#include "ReportStoreService.h"

#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QString TemplateFilter = QStringLiteral("报表格式文件 (*.fr3)");
} // namespace

TfrmImPortReport::TfrmImPortReport(ReportStoreService &service, Prompter &prompter, QWidget *parent)
    : TfrmBase(parent), m_service(service), m_prompter(prompter)
{
    setObjectName(QStringLiteral("TfrmImPortReport"));
    setWindowTitle(QStringLiteral("导入报表格式"));

    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setMaxLength(500);
    btnFile = new QPushButton(QStringLiteral("..."), this);
    btnFile->setObjectName(QStringLiteral("btnFile"));
    // Push buttons in a dialog are auto-default, so without this Enter in the name field could
    // open the file chooser.
    btnFile->setAutoDefault(false);
    btnFile->setFixedWidth(36);
    auto *fileField = new ButtonEdit(QStringLiteral("edtFile"), btnFile, this);
    edtFile = fileField->lineEdit();
    // The path can only come from the chooser; typing is blocked.
    edtFile->setReadOnly(true);
    connect(btnFile, &QPushButton::clicked, this, &TfrmImPortReport::chooseFile);

    auto *form = new QFormLayout;
    addFormRow(form, QStringLiteral("输入格式名称"), edtName);
    auto *fileLabel = new QLabel(QStringLiteral("选择格式文件"), this);
    fileLabel->setBuddy(edtFile);
    form->addRow(fileLabel, fileField);
    fileField->setMinimumWidth(320);

    btnOK = addButton(QStringLiteral("btnOK"), QStringLiteral("导入"));
    btnClose = addButton(QStringLiteral("btnClose"), QStringLiteral("关闭"));
    connect(btnOK, &QPushButton::clicked, this, &TfrmImPortReport::importClicked);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    setBodyAndButtons(form, {btnOK, btnClose});
}

QString TfrmImPortReport::reportName() const
{
    return edtName->text().trimmed();
}

QString TfrmImPortReport::fileName() const
{
    return edtFile->text().trimmed();
}

void TfrmImPortReport::chooseFile()
{
    const QString name = m_prompter.openFileName(QStringLiteral("选择格式文件"), TemplateFilter);
    // A cancelled chooser returns a blank name, and the file chosen earlier then stays in the
    // field.
    if (!name.trimmed().isEmpty())
        edtFile->setText(name.trimmed());
}

void TfrmImPortReport::importClicked()
{
    if (reportName().isEmpty()) {
        m_prompter.ShowInfo(QStringLiteral("请输入报表格式名称。"));
        edtName->setFocus();
        return;
    }
    if (fileName().isEmpty()) {
        m_prompter.ShowInfo(QStringLiteral("请选择格式文件。"));
        return;
    }
    try {
        // The lookup can throw AppError; it is shown here and the dialog stays open with its input
        // intact.
        if (m_service.nameExists(reportName())) {
            m_prompter.ShowInfo(QStringLiteral("已存在该格式名称，请重新输入另外一个名称。"));
            edtName->setFocus();
            return;
        }
    } catch (const AppError &e) {
        m_prompter.ShowError(QStringLiteral("导入失败：") + e.fullText());
        return;
    }
    // The file may have been moved or deleted since it was chosen, so its presence is tested last,
    // just before accepting.
    if (!QFile::exists(fileName())) {
        m_prompter.ShowInfo(QStringLiteral("选择的格式文件已不存在，请重新选择。"));
        return;
    }
    accept();
}
