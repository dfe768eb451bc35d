#pragma once

#include <QObject>
#include <QSet>
#include <QSizeF>

class QPrintDialog;
class QWidget;

// Keeps the template's paper in the print dialog's properties page. Qt fills that page from
// the printer's own list of sizes and, finding no 241 × 140 form there, shows the driver's
// default (A4). The first time the page shows, this picks the printer's size of the same
// dimensions, or "Custom" with the form's width and height in millimetres. Printing sets the
// exact page layout again afterwards in any case.
class PrintDialogPageSize : public QObject
{
    Q_OBJECT
public:
    // Lives as long as the dialog.
    static void keep(QPrintDialog &dialog, QSizeF paperMm);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PrintDialogPageSize(QPrintDialog &dialog, QSizeF paperMm);
    void apply(QWidget &page) const;

    QSizeF m_paperMm;
    QSet<QObject *> m_done;
};
