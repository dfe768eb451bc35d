/*
 * Lets the user edit an expression text while a data tree offers items to insert and a status
 * label shows the parser's verdict. Each text change, whether typed, inserted from the tree or set
 * by the caller, ends in check, which stores the engine's message and colours the label. The
 * bracketed flag chosen at construction decides the hint, the form of inserted items and the way
 * the text is parsed.
 */
#include "ExpressionEditorDialog.h"

#include "DataFieldTree.h"
#include "ReportEngine.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

ExpressionEditorDialog::ExpressionEditorDialog(const QString &text, bool bracketed,
                                               const ReportInput &sample, QWidget *parent)
    : QDialog(parent), m_bracketed(bracketed), m_edit(new QPlainTextEdit(this)),
      m_status(new QLabel(this))
{
    setObjectName(QStringLiteral("ExpressionEditorDialog"));
    setWindowTitle(QStringLiteral("表达式编辑器"));
    resize(720, 420);

    m_edit->setObjectName(QStringLiteral("edtExpression"));
    m_status->setObjectName(QStringLiteral("lbCheck"));
    m_status->setWordWrap(true);
    auto *tree = new DataFieldTree(sample, this);

    auto *hint = new QLabel(bracketed ? QStringLiteral("文本中用 [ ] 括起表达式，[[ 表示字符 [；"
                                                       "双击右侧项目插入到光标处。")
                                      : QStringLiteral("输入一个表达式（不带 [ ]）；"
                                                       "双击右侧项目插入到光标处。"),
                            this);
    hint->setWordWrap(true);
    auto *left = new QWidget(this);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(hint);
    leftLayout->addWidget(m_edit, 1);
    leftLayout->addWidget(m_status);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(left);
    splitter->addWidget(tree);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addWidget(buttons);

    // Connected before the first setText, so the initial text takes the same path as later ones.
    connect(m_edit, &QPlainTextEdit::textChanged, this, &ExpressionEditorDialog::check);
    connect(tree, &DataFieldTree::expressionActivated, this,
            &ExpressionEditorDialog::insertExpression);
    setText(text);
    m_edit->setFocus();
}

QString ExpressionEditorDialog::text() const
{
    return m_edit->toPlainText();
}

void ExpressionEditorDialog::setText(const QString &text)
{
    m_edit->setPlainText(text);
    // Checks directly as well, so message and label fit the new text without depending on the
    // edit's change signal.
    check();
}

void ExpressionEditorDialog::insertExpression(const QString &expression)
{
    // With m_bracketed false, "[abc]" has 5 characters and mid(1, 3) leaves "abc"; with it true
    // the brackets stay, since they mark the expression inside the surrounding text.
    QString inserted = expression;
    // A bare expression takes the name without its brackets.
    if (!m_bracketed && inserted.startsWith(QLatin1Char('[')) &&
        inserted.endsWith(QLatin1Char(']')))
        inserted = inserted.mid(1, inserted.size() - 2);
    // Goes in at the cursor and replaces selected text, if there is any. The change signal then
    // runs check.
    m_edit->insertPlainText(inserted);
    m_edit->setFocus();
}

void ExpressionEditorDialog::check()
{
    // An empty message stands for a correct text. The result only informs: OK is wired straight to
    // accept and does not look at it.
    m_message = ReportEngine::checkText(text(), m_bracketed);
    if (m_message.isEmpty()) {
        m_status->setStyleSheet(QStringLiteral("color: #207020;"));
        m_status->setText(QStringLiteral("表达式正确。"));
    } else {
        m_status->setStyleSheet(QStringLiteral("color: #c02020;"));
        m_status->setText(m_message);
    }
}
