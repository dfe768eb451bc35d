/*
 * Takes SQL text from an edit box and runs it in one of two modes chosen by the radio buttons. In
 * query mode the service checks the text and fills the model behind the grid; in update mode the
 * window classifies the text, asks for confirmation where needed and lets the service run it. Both
 * modes drop the previous rows before their statement runs, so the grid never shows an older
 * result beside a newer command. Errors become messages, and the typed text stays for correction.
 */
#include "TfrmSQL.h"

#include "AppError.h"
#include "Prompter.h"
#include "SqlConsoleService.h"
#include "Tdm.h"

#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>

TfrmSQL::TfrmSQL(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmBase(parent), m_dm(dm), m_prompter(prompter)
{
    setObjectName(QStringLiteral("TfrmSQL"));
    setWindowTitle(QStringLiteral("SQL脚本维护工具"));
    resize(900, 620);

    RadioButton1 = new QRadioButton(QStringLiteral("查询命令"), this);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2 = new QRadioButton(QStringLiteral("更新命令"), this);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    // Update is the starting mode; execute looks only at RadioButton1 and treats everything else
    // as an update.
    RadioButton2->setChecked(true);
    QPushButton *btnExec = addButton(QStringLiteral("btnExec"), QStringLiteral("执行"));
    QPushButton *btnLoad = addButton(QStringLiteral("btnLoad"), QStringLiteral("载入SQL文件"));
    QPushButton *btnClear = addButton(QStringLiteral("btnClear"), QStringLiteral("清空命令"));
    QPushButton *btnClose = addButton(QStringLiteral("btnClose"), QStringLiteral("退出"));
    connect(btnExec, &QPushButton::clicked, this, &TfrmSQL::execute);
    connect(btnLoad, &QPushButton::clicked, this, &TfrmSQL::loadFile);
    connect(btnClear, &QPushButton::clicked, this, &TfrmSQL::clearCommand);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    mmSQL = new QPlainTextEdit(this);
    mmSQL->setObjectName(QStringLiteral("mmSQL"));
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    mmSQL->setFont(mono);
    mmSQL->setMinimumHeight(160);

    m_model = new QSqlQueryModel(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->setDefaultSectionSize(22);

    auto *top = new QHBoxLayout;
    top->addWidget(RadioButton1);
    top->addWidget(RadioButton2);
    top->addStretch();
    for (QPushButton *b : {btnExec, btnLoad, btnClear, btnClose})
        top->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(mmSQL, 1);
    layout->addWidget(m_grid, 2);
    mmSQL->setFocus();
}

// The model is a child object and would otherwise live until the base class destructor deletes it.
// Clearing it here ends its query, which may still have unfetched rows, while this object's
// members are still intact.
TfrmSQL::~TfrmSQL()
{
    m_model->clear();
}

void TfrmSQL::execute()
{
    const QString text = mmSQL->toPlainText();
    if (text.trimmed().isEmpty()) {
        m_prompter.ShowWarning(QStringLiteral("SQL命令不能为空。"));
        mmSQL->setFocus();
        return;
    }
    SqlConsoleService service(m_dm);
    if (RadioButton1->isChecked()) {
        try {
            service.query(*m_model, text);
            m_grid->resizeColumnsToContents();
        } catch (const AppError &e) {
            m_prompter.ShowWarning(QStringLiteral("查询失败：") + e.fullText());
        }
        // Query mode needs no confirmation, because the service has already refused text whose
        // check showed a write.
        return;
    }
    // Ends the query behind the grid before the new command runs and takes its rows off the
    // screen.
    m_model->clear();
    // Nothing that changes data or structure runs without the user seeing what it is.
    using Kind = SqlConsoleService::StatementKind;
    // update applies the same function to the text, so the statement classified and shown here is
    // the one that gets executed.
    const QString sent = SqlConsoleService::updateText(text);
    Kind kind = Kind::Other;
    try {
        kind = service.kindOf(sent);
    } catch (const AppError &e) {
        m_prompter.ShowWarning(QStringLiteral("更新失败：") + e.fullText());
        return;
    }
    // Transaction control is not asked about because update rejects it with its own message.
    if (kind != Kind::Query && kind != Kind::Transaction) {
        // Only the display is shortened: line breaks and runs of blanks become single spaces, and
        // a text of 260 characters shows its first 200 and an ellipsis. The full text is what
        // runs.
        QString shown = sent.simplified();
        if (shown.size() > 200)
            shown = shown.left(200) + QStringLiteral("……");
        if (!m_prompter.AskYesNo(QStringLiteral("该命令将") + SqlConsoleService::describe(kind) +
                                 QStringLiteral("：\n\n") + shown +
                                 QStringLiteral("\n\n执行后不能撤消，建议先备份当前账套。"
                                                "是否继续执行？")))
            return;
    }
    try {
        service.update(text);
        m_prompter.ShowInfo(QStringLiteral("更新成功。"));
    } catch (const AppError &e) {
        m_prompter.ShowWarning(QStringLiteral("更新失败：") + e.fullText());
    }
}

// Replaces the content of the edit box and runs nothing. A cancelled dialog or an unreadable file
// leaves the present text as it was.
void TfrmSQL::loadFile()
{
    const QString path = m_prompter.openFileName(QStringLiteral("载入SQL文件"),
                                                 QStringLiteral("*.txt (*.txt);;*.sql (*.sql)"));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        m_prompter.ShowWarning(QStringLiteral("无法读取文件：") + file.errorString());
        return;
    }
    // The bytes are taken as UTF-8, so a file in another encoding shows wrong characters outside
    // ASCII.
    mmSQL->setPlainText(QString::fromUtf8(file.readAll()));
}

// Empties only the command; the grid keeps the rows of the last query.
void TfrmSQL::clearCommand()
{
    mmSQL->clear();
    mmSQL->setFocus();
}
