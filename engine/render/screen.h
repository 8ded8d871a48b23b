#pragma once
// The screen of a headless client: the size the game renders at, the
// display's current mode, full-screen state and the safe area. Pixels, with
// the origin at the bottom left. Tests and the client's options set the
// display; the game changes the resolution.

#include <cstdint>

namespace engine {

struct Resolution {
    int32_t width = 0;
    int32_t height = 0;
    int32_t refreshRate = 0;
    bool operator==(const Resolution&) const = default;
};

struct ScreenRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    bool operator==(const ScreenRect&) const = default;
};

class Screen {
public:
    static int32_t width();
    static int32_t height();
    // The display's mode; it follows SetResolution, as on a phone.
    static Resolution currentResolution();
    static bool fullScreen();
    static void SetFullScreen(bool fullScreen);
    // Sizes of 0 or less are refused with a warning. A refresh rate of 0
    // keeps the current one. The safe area becomes the whole new screen.
    static void SetResolution(int32_t width, int32_t height, bool fullScreen,
                              int32_t refreshRate = 0);
    static ScreenRect safeArea();
    static void SetSafeArea(ScreenRect area);
    static float dpi();
    static void SetDpi(float dpi);
};

}  // namespace engine
