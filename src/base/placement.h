#pragma once

namespace pm {

// Where a window stands, in the form the settings files keep it: the show state, the minimised
// and maximised positions and the restored rectangle (left, top, right, bottom).
struct WindowPlacement {
    int flags = 0;
    int showCmd = 1;  // 1 normal, 2 minimised, 3 maximised
    int pixelsPerInch = 96;
    int minX = -1, minY = -1, maxX = -1, maxY = -1;
    int left = 0, top = 0, right = 0, bottom = 0;
    int screenWidth = 0, screenHeight = 0;
    bool visible = true;

    bool hasRect() const noexcept { return right > left && bottom > top; }
    bool operator==(const WindowPlacement&) const = default;
};

}  // namespace pm
