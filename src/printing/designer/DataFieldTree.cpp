/*
 * Builds the designer's tree of insertable expressions from a sample report: data set fields,
 * variables, system values and functions. Each entry stores its bracketed expression as item data
 * beside the visible caption, and headings store none. That stored text is the single source for a
 * double click, for a drag onto the canvas and for findExpression. The sample is read only during
 * construction.
 */
#include "DataFieldTree.h"

#include "DesignCanvas.h"
#include "ReportInput.h"

#include <QMimeData>

namespace {

// Keeps the expression apart from the caption, so the visible text can change without affecting
// what is inserted.
constexpr int expressionRole = Qt::UserRole + 1;

// Creates a leaf that can be selected and dragged. Without a tip of its own it shows the
// expression as its tooltip.
QTreeWidgetItem *addEntry(QTreeWidgetItem *parent, const QString &caption,
                          const QString &expression, const QString &tip = QString())
{
    auto *item = new QTreeWidgetItem(parent, {caption});
    item->setData(0, expressionRole, expression);
    item->setToolTip(0, tip.isEmpty() ? expression : tip);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    return item;
}

QTreeWidgetItem *addHeading(QTreeWidget *tree, const QString &caption)
{
    auto *item = new QTreeWidgetItem(tree, {caption});
    // Leaving out the selectable and drag flags means a heading can be expanded but not picked up.
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

} // namespace

DataFieldTree::DataFieldTree(const ReportInput &sample, QWidget *parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("treeDataFields"));
    setHeaderLabel(QStringLiteral("数据"));
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setSelectionMode(QAbstractItemView::SingleSelection);

    const struct
    {
        QString name;
        // A reference, so the data sets are not copied; it is valid because the sample outlives
        // this constructor call.
        const ReportDataSet &set;
    } sets[] = {{QStringLiteral("主表"), sample.master}, {QStringLiteral("从表"), sample.detail}};
    for (const auto &set : sets) {
        QTreeWidgetItem *heading = addHeading(this, set.name);
        for (const QString &field : set.set.fields) {
            // Templates name the column; the user knows it by its caption.
            const QString caption = set.set.captions.value(field);
            // A field CODE in the first set with caption X is shown as "CODE  X" and inserted as
            // [主表.CODE]; with no caption the field name stands alone.
            addEntry(heading, caption.isEmpty() ? field : field + QStringLiteral("  ") + caption,
                     QLatin1Char('[') + set.name + QLatin1Char('.') + field + QLatin1Char(']'));
        }
        heading->setExpanded(true);
    }

    QTreeWidgetItem *variables = addHeading(this, QStringLiteral("变量"));
    QMap<QString, QTreeWidgetItem *> categories;
    for (const ReportVariable &variable : sample.variables) {
        // Categories carry a leading blank in the program's variable list.
        const QString category = variable.category.trimmed();
        QTreeWidgetItem *parentItem = variables;
        if (!category.isEmpty()) {
            // operator[] adds a null pointer for a new category, and the reference lets the
            // assignment below fill that map slot. Thus " A" and "A", both trimmed to "A", share
            // one node, while variables without a category stay directly under the heading.
            QTreeWidgetItem *&item = categories[category];
            if (!item) {
                item = new QTreeWidgetItem(variables, {category});
                item->setFlags(Qt::ItemIsEnabled);
                item->setExpanded(true);
            }
            parentItem = item;
        }
        addEntry(parentItem, variable.name, QLatin1Char('[') + variable.name + QLatin1Char(']'));
    }
    variables->setExpanded(true);

    QTreeWidgetItem *system = addHeading(this, QStringLiteral("系统变量"));
    const QPair<QString, QString> systemValues[] = {
        {QStringLiteral("Page"), QStringLiteral("页码")},
        {QStringLiteral("TotalPages"), QStringLiteral("总页数")},
        {QStringLiteral("Row#"), QStringLiteral("行号")},
        {QStringLiteral("Date"), QStringLiteral("当前日期")},
        {QStringLiteral("Now"), QStringLiteral("当前日期时间")}};
    for (const auto &value : systemValues)
        addEntry(system, value.first + QStringLiteral("  ") + value.second,
                 QLatin1Char('[') + value.first + QLatin1Char(']'));

    QTreeWidgetItem *functions = addHeading(this, QStringLiteral("函数"));
    // Each pair holds the text to insert and its usage note. Arguments the user must supply are
    // left blank, as in SmallToBig2(, 0), while the others carry a starting value.
    const QPair<QString, QString> functionList[] = {
        {QStringLiteral("SmallToBig()"), QStringLiteral("金额转中文大写：SmallToBig(金额)")},
        {QStringLiteral("SmallToBig2(, 0)"),
         QStringLiteral("金额转中文大写（带空格位）：SmallToBig2(金额, 空格数)")},
        {QStringLiteral("SUM()"), QStringLiteral("合计：SUM(表达式[, all|page])")},
        {QStringLiteral("COUNT()"), QStringLiteral("计数：COUNT(表达式[, all|page])")},
        {QStringLiteral("AVG()"), QStringLiteral("平均：AVG(表达式[, all|page])")},
        {QStringLiteral("MIN()"), QStringLiteral("最小：MIN(表达式[, all|page])")},
        {QStringLiteral("MAX()"), QStringLiteral("最大：MAX(表达式[, all|page])")},
        {QStringLiteral("Format(, \"#,##0.00\")"), QStringLiteral("数字格式：Format(值, 格式)")},
        {QStringLiteral("FormatDate(, \"yyyy-MM-dd\")"),
         QStringLiteral("日期格式：FormatDate(日期, 格式)")},
        {QStringLiteral("Round(, 2)"), QStringLiteral("四舍五入：Round(值, 小数位)")},
        {QStringLiteral("IIF(, , )"), QStringLiteral("条件：IIF(条件, 真值, 假值)")},
        {QStringLiteral("Len()"), QStringLiteral("长度：Len(文本)")},
        {QStringLiteral("Left(, 1)"), QStringLiteral("左取：Left(文本, 个数)")},
        {QStringLiteral("Mid(, 1, 1)"), QStringLiteral("中间取：Mid(文本, 起始, 个数)")},
        {QStringLiteral("IsNull()"), QStringLiteral("是否为空：IsNull(值)")}};
    for (const auto &function : functionList) {
        // The caption is the part before the first parenthesis: "Round(, 2)" is listed as "Round"
        // but inserted as [Round(, 2)].
        const QString name = function.first.left(function.first.indexOf(QLatin1Char('(')));
        addEntry(functions, name, QLatin1Char('[') + function.first + QLatin1Char(']'),
                 function.second);
    }

    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        // Headings and category nodes yield an empty text, so double-clicking them emits nothing.
        const QString text = expression(item);
        if (!text.isEmpty())
            Q_EMIT expressionActivated(text);
    });
}

QString DataFieldTree::expression(const QTreeWidgetItem *item)
{
    return item ? item->data(0, expressionRole).toString() : QString();
}

// Returns the first exact match in tree order, case included, or null. An empty text matches the
// first heading, because headings carry no expression. The cast is needed since the iterator takes
// a non-const tree; the walk changes nothing.
QTreeWidgetItem *DataFieldTree::findExpression(const QString &text) const
{
    for (QTreeWidgetItemIterator it(const_cast<DataFieldTree *>(this)); *it; ++it)
        if (expression(*it) == text)
            return *it;
    return nullptr;
}

QStringList DataFieldTree::mimeTypes() const
{
    return {QLatin1String(DesignCanvas::expressionMimeType)};
}

QMimeData *DataFieldTree::mimeData(const QList<QTreeWidgetItem *> &items) const
{
    // Returning null keeps Qt from starting a drag for items without an expression. Only the first
    // item counts, which fits the single selection set in the constructor.
    if (items.isEmpty() || expression(items.first()).isEmpty())
        return nullptr;
    auto *mime = new QMimeData;
    const QString text = expression(items.first());
    // Names may contain Chinese characters, so the receiver has to decode these bytes as UTF-8.
    // The caller takes ownership of the returned object.
    mime->setData(QLatin1String(DesignCanvas::expressionMimeType), text.toUtf8());
    // The plain text copy lets targets that do not know the designer's own type accept the
    // expression as well.
    mime->setText(text);
    return mime;
}
