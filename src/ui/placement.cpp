/*
 * Moves a window's position, show state and screen size between a live QWidget and a
 * WindowPlacement record.
 */
#include "placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace pm::ui {

WindowPlacement placementOf(const QWidget& window) {
    WindowPlacement p;
    // A maximised window's own geometry fills the screen, so the rectangle it would restore to is
    // recorded instead, when Qt has one.
    const QRect g =
        window.isMaximized() && window.normalGeometry().isValid() ? window.normalGeometry() : window.geometry();
    p.left = g.left();
    p.top = g.top();
    // Left plus width, as QRect::right() is one less: left 100 and width 800 give 900, and
    // applyPlacement subtracts back to 800.
    p.right = g.left() + g.width();
    p.bottom = g.top() + g.height();
    p.showCmd = window.isMaximized() ? 3 : window.isMinimized() ? 2 : 1;
    if (const QScreen* screen = window.screen()) {
        p.screenWidth = screen->size().width();
        p.screenHeight = screen->size().height();
        p.pixelsPerInch = static_cast<int>(screen->logicalDotsPerInch());
    }
    p.visible = window.isVisible();
    return p;
}

void applyPlacement(QWidget& window, const WindowPlacement& p, bool allowMaximised) {
    if (p.hasRect()) window.setGeometry(p.left, p.top, p.right - p.left, p.bottom - p.top);
    if (allowMaximised && p.showCmd == 3) window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

WindowPlacement placementForScreenOf(const QWidget& window) {
    WindowPlacement p;
    const QScreen* screen = window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        p.screenWidth = screen->size().width();
        p.screenHeight = screen->size().height();
    }
    return p;
}

}  // namespace pm::ui
