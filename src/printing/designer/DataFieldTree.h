#pragma once

#include <QTreeWidget>

struct ReportInput;

// The names a template can use: the fields of 主表 and 从表, the variables by category, the
// system values and the functions. Each entry drags onto the page as a text object holding its
// expression, and a double click hands the expression on (to the expression editor).
class DataFieldTree : public QTreeWidget
{
    Q_OBJECT

public:
    explicit DataFieldTree(const ReportInput &sample, QWidget *parent = nullptr);

    // The expression of an entry ("[主表.BILLCODE]"); empty for a heading.
    static QString expression(const QTreeWidgetItem *item);
    // The entry whose expression is `expression`, or nullptr.
    QTreeWidgetItem *findExpression(const QString &expression) const;

Q_SIGNALS:
    void expressionActivated(const QString &expression);

protected:
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override;
};
