#pragma once

#include <QSize>

class QWidget;

// Keeps a window within the screen it opens on: a size remembered from a larger screen, or a
// default made for 1280×800, would put the window's buttons off a 1024×768 screen.
class WindowFit
{
public:
    // The largest outer size a window may take on the screen of `window` (or its parent, or the
    // primary screen), leaving room for the title bar and the borders.
    static QSize available(const QWidget *window);
    // Shrinks the window to that size when it is larger; never below its layout's minimum.
    static void fitToScreen(QWidget *window);
};
