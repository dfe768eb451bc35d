/*
 * An event filter on the whole application, owned by the print dialog, waits until a window
 * containing a "pageSizeCombo" is shown, then fills in its size fields. Each such window is
 * handled once, so a size the user picks there survives hiding and showing it again.
 */
#include "PrintDialogPageSize.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>

void PrintDialogPageSize::keep(QPrintDialog &dialog, QSizeF paperMm)
{
    if (!paperMm.isEmpty())
        new PrintDialogPageSize(dialog, paperMm);
}

PrintDialogPageSize::PrintDialogPageSize(QPrintDialog &dialog, QSizeF paperMm)
    : QObject(&dialog), m_paperMm(paperMm)
{
    // The properties page is a window of its own, made only when the user asks for it.
    qApp->installEventFilter(this);
}

bool PrintDialogPageSize::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType() && !m_done.contains(watched)) {
        auto *window = static_cast<QWidget *>(watched);
        if (window->isWindow() && window->findChild<QComboBox *>(QStringLiteral("pageSizeCombo"))) {
            m_done.insert(watched);
            // Only the address is used, as the object is already being destroyed. Without the
            // removal, a later page allocated at the same address would be skipped.
            connect(watched, &QObject::destroyed, this,
                    [this](QObject *gone) { m_done.remove(gone); });
            apply(*window);
        }
    }
    // The event is only observed, so the page still gets its own show handling.
    return false;
}

void PrintDialogPageSize::apply(QWidget &page) const
{
    auto *sizes = page.findChild<QComboBox *>(QStringLiteral("pageSizeCombo"));
    int custom = -1;
    for (int i = 0; i < sizes->count(); ++i) {
        const QVariant data = sizes->itemData(i);
        if (!data.isValid()) {
            custom = i; // "Custom" carries no size
            continue;
        }
        const QSizeF mm = data.value<QPageSize>().size(QPageSize::Millimeter);
        // The tolerance absorbs rounded or inch-based sizes: 241.3 × 139.7 matches a 241 × 140
        // form (0.3 off each way). Sides are not swapped, so 140 × 241 does not match.
        if (qAbs(mm.width() - m_paperMm.width()) < 0.5 &&
            qAbs(mm.height() - m_paperMm.height()) < 0.5) {
            sizes->setCurrentIndex(i);
            return;
        }
    }
    if (custom < 0)
        return; // a printer without custom sizes: nothing better can be shown
    // The unit is switched before the numbers are written, so that 241 counts as millimetres.
    if (auto *units = page.findChild<QComboBox *>(QStringLiteral("unitCombo"))) {
        const int mm = units->findData(QVariant::fromValue(QPageLayout::Millimeter));
        if (mm >= 0)
            units->setCurrentIndex(mm);
    }
    sizes->setCurrentIndex(custom);
    if (auto *width = page.findChild<QDoubleSpinBox *>(QStringLiteral("pageWidth")))
        width->setValue(m_paperMm.width());
    if (auto *height = page.findChild<QDoubleSpinBox *>(QStringLiteral("pageHeight")))
        height->setValue(m_paperMm.height());
}
