/*
 * Shows one category table as a tree in which the user picks a category or edits the categories
 * themselves. load has to run before the buttons are used, since it sets m_table, which the
 * editing actions pass on to ClassTree. Those actions work on the tree's current node and then
 * load the table again, so the tree shows what is stored. Choosing puts the category text into
 * m_result and accepts the dialog, after which the caller reads it with GetClass.
 */
#include "TfrmClassSelect.h"

#include "ClassTree.h"
#include "Prompter.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrmClassSelect::TfrmClassSelect(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmBase(parent), m_dm(dm), m_prompter(prompter)
{
    setObjectName(QStringLiteral("frmClassSelect"));
    setWindowTitle(QStringLiteral("选择"));

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tvClass"));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setUniformRowHeights(true);
    // Rows 22 pixels high, the chosen node in red, and the selection still shown while the
    // buttons have the focus.
    m_tree->setStyleSheet(QStringLiteral("QTreeView::item { height: 22px; }"
                                         "QTreeView::item:selected { color: red; }"));
    QPalette palette = m_tree->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Active, QPalette::Highlight));
    m_tree->setPalette(palette);
    // Lets eventFilter see the tree's key presses before the tree handles them.
    m_tree->installEventFilter(this);
    m_tree->setMinimumSize(260, 360);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] { choose(); });

    QPushButton *btnYes = addButton(QStringLiteral("btnYes"), QStringLiteral("选择分类"));
    QPalette red = btnYes->palette();
    red.setColor(QPalette::ButtonText, Qt::red);
    btnYes->setPalette(red);
    QPushButton *btnRootAdd =
        addButton(QStringLiteral("btnRootAdd"), QStringLiteral("新增同级分类"));
    QPushButton *btnSubAdd = addButton(QStringLiteral("btnSubAdd"), QStringLiteral("新增下级分类"));
    // Despite their object names, BitBtn1 renames and btnNo deletes the current category; neither
    // closes the window.
    QPushButton *bitBtn1 = addButton(QStringLiteral("BitBtn1"), QStringLiteral("修改当前分类"));
    QPushButton *btnNo = addButton(QStringLiteral("btnNo"), QStringLiteral("删除当前分类"));
    connect(btnYes, &QPushButton::clicked, this, &TfrmClassSelect::choose);
    connect(btnRootAdd, &QPushButton::clicked, this, &TfrmClassSelect::addSibling);
    connect(btnSubAdd, &QPushButton::clicked, this, &TfrmClassSelect::addChild);
    connect(bitBtn1, &QPushButton::clicked, this, &TfrmClassSelect::renameCurrent);
    connect(btnNo, &QPushButton::clicked, this, &TfrmClassSelect::deleteCurrent);

    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {btnYes, btnRootAdd, btnSubAdd, bitBtn1, btnNo})
        buttons->addWidget(b);
    buttons->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_tree, 1);
    layout->addLayout(buttons);
}

void TfrmClassSelect::ShowMe(const QString &classTable)
{
    load(classTable);
    m_prompter.runDialog(*this);
}

void TfrmClassSelect::load(const QString &classTable)
{
    // The editing actions pass m_table itself, so this can be a self-assignment, which QString
    // allows.
    m_table = classTable;
    ClassTree::LoadClassTree(m_dm, m_prompter, m_table, m_tree);
}

void TfrmClassSelect::choose()
{
    QTreeWidgetItem *node = m_tree->currentItem();
    if (!node) {
        m_prompter.ShowNotice(
            QStringLiteral("还没有选中类别，请点击列表中选中一个类别再点此按钮。"));
        return;
    }
    // The root stands for no stored category: categoryText would give an empty text for it.
    if (ClassTree::isRoot(node)) {
        m_prompter.ShowNotice(QStringLiteral("最顶级类别为系统默认，不能选择。"));
        return;
    }
    // Set before accept(), so that the choice is in place when the dialog reports that it is
    // finished.
    m_result = ClassTree::categoryText(node);
    accept();
}

void TfrmClassSelect::addSibling()
{
    ClassTree::AddSiblingClass(m_dm, m_prompter, m_table, m_tree);
    // Runs whatever the outcome, after a cancelled input too. The reload makes the root current,
    // so the user has to select a node again before the next action.
    load(m_table);
}

void TfrmClassSelect::addChild()
{
    ClassTree::AddChildClass(m_dm, m_prompter, m_table, m_tree);
    load(m_table);
}

void TfrmClassSelect::renameCurrent()
{
    ClassTree::RenameClass(m_dm, m_prompter, m_table, m_tree);
    load(m_table);
}

void TfrmClassSelect::deleteCurrent()
{
    // Compared in lower case, so the spelling of the caller's table name does not matter:
    // "ZlSpClass" and "zlspclass" both lead to ZlSpInfo. A table outside the three ends the action
    // before the user is asked anything.
    const QString table = m_table.toLower();
    QString dataTable;
    if (table == QStringLiteral("zlspclass"))
        dataTable = QStringLiteral("ZlSpInfo");
    else if (table == QStringLiteral("zlcustomclass"))
        dataTable = QStringLiteral("ZlCustom");
    else if (table == QStringLiteral("zlemployeeclass"))
        dataTable = QStringLiteral("ZlEmployee");
    else
        return;
    // Asked before the node is looked at: with the root selected, the user first confirms and then
    // gets the notice from DeleteClass.
    if (!m_prompter.AskYesNo(QStringLiteral("是否删除当前选中的类别？")))
        return;
    ClassTree::DeleteClass(m_dm, m_prompter, m_table, dataTable, m_tree);
    load(m_table);
}

bool TfrmClassSelect::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the tree chooses, as a double click does.
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Key_Return is the main key and Key_Enter the one on the keypad.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            choose();
            // Consumes the key, so neither the tree nor a default button of the dialog acts on it
            // as well.
            return true;
        }
    }
    return TfrmBase::eventFilter(watched, event);
}
