/*
 * Paints one strip under a table and works out its sums while painting. A repaint walks the view's
 * header in visual order and asks sumText for the field of each section after the first visible
 * one, which goes through the model's rows again, so no total is stored. Header and scroll bar
 * signals only request a repaint, and the positions are read afresh from the header each time.
 */
#include "DataGridFooter.h"

#include "Decimal.h"
#include "RecordSetModel.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

DataGridFooter::DataGridFooter(QTableView *view, QWidget *parent) : QWidget(parent), m_view(view)
{
    setObjectName(QStringLiteral("pnlFooter"));
    QHeaderView *header = view->horizontalHeader();
    connect(header, &QHeaderView::sectionResized, this, [this] { update(); });
    connect(header, &QHeaderView::sectionMoved, this, [this] { update(); });
    connect(header, &QHeaderView::geometriesChanged, this, [this] { update(); });
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
}

void DataGridFooter::setSumFields(const QStringList &fields)
{
    m_fields = fields;
    setVisible(!fields.isEmpty());
    update();
}

QString DataGridFooter::sumText(const QString &field) const
{
    if (!m_model || !m_fields.contains(field, Qt::CaseInsensitive))
        return QString();
    const int column = m_model->fieldIndex(field);
    if (column < 0)
        return QString();
    Decimal sum;
    QString sample;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        // A row without a decimal value adds nothing and cannot become the sample. The sample is
        // the first non-empty display text among the rows that do have one.
        if (const std::optional<Decimal> d = m_model->decimal(row, field)) {
            sum += *d;
            if (sample.isEmpty())
                sample = m_model->displayText(row, column);
        }
    }
    // The sum takes as many decimals as the column shows.
    const int point = sample.indexOf(QLatin1Char('.'));
    // For "12.50" the size is 5 and the point is at 2, so 5 - 2 - 1 = 2 decimals and the format is
    // "0.00". Without a point, or without a sample, there are no decimals.
    const int decimals = point < 0 ? 0 : int(sample.size() - point - 1);
    return sum.format(QStringLiteral("0.") + QString(decimals, QLatin1Char('0')));
}

QSize DataGridFooter::sizeHint() const
{
    return QSize(100, fontMetrics().height() + 8);
}

void DataGridFooter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0xf0, 0xf4, 0xfa));
    p.setPen(QColor(0xb8, 0xc8, 0xdc));
    p.drawLine(0, 0, width(), 0);
    if (!m_model)
        return;
    QHeaderView *header = m_view->horizontalHeader();
    // Section positions count from the table's viewport, so the width of the row header and the
    // frame are added to bring them into line with the view's outer edge.
    const int offset =
        m_view->verticalHeader()->isVisible() ? m_view->verticalHeader()->width() : 0;
    p.setPen(Qt::black);
    bool captionDrawn = false;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            continue;
        const QRect cell(offset + header->sectionViewportPosition(logical) + m_view->frameWidth(),
                         0, header->sectionSize(logical), height());
        // The first visible section holds the caption in place of a sum, even if its field is in
        // the list. Moving another column to the front moves the caption there.
        if (!captionDrawn) {
            p.drawText(cell.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("合计"));
            captionDrawn = true;
            continue;
        }
        const QString text = sumText(m_model->fieldName(logical));
        if (!text.isEmpty())
            p.drawText(cell.adjusted(4, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, text);
    }
}
