#include "WindowFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {
// Title bar and borders the window manager adds around a dialog (measured on Xfce, GNOME and
// KDE: 24–38 px title, 1–5 px borders).
constexpr int FrameWidth = 12;
constexpr int FrameHeight = 44;
} // namespace

QSize WindowFit::available(const QWidget *window)
{
    QScreen *screen = nullptr;
    if (window) {
        screen = window->screen();
        if (window->parentWidget() && window->parentWidget()->isVisible())
            screen = window->parentWidget()->screen();
    }
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QRect area = screen->availableGeometry();
    return QSize(qMax(1, area.width() - FrameWidth), qMax(1, area.height() - FrameHeight));
}

void WindowFit::fitToScreen(QWidget *window)
{
    if (!window)
        return;
    const QSize room = available(window);
    const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
    QSize size = window->size().boundedTo(room).expandedTo(least);
    if (size != window->size())
        window->resize(size);
}
