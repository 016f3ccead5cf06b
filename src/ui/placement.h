#pragma once

#include "base/placement.h"

class QWidget;

namespace pm::ui {

// The window's restored rectangle, show state and screen, as the settings files keep them.
WindowPlacement placementOf(const QWidget& window);

// Puts the window where the placement says, when it holds a rectangle; a maximised state is
// applied too when allowMaximised.
void applyPlacement(QWidget& window, const WindowPlacement& placement, bool allowMaximised = false);

// A placement to read into: the screen size set, so that the position kept for this screen size
// wins over the general one.
WindowPlacement placementForScreenOf(const QWidget& window);

}  // namespace pm::ui
