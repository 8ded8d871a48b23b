/*
 * Holds the display's size, refresh rate, full-screen flag, safe area and density in one shared
 * State, which starts as a 1920 by 1080 screen and returns to it on a static reset. SetResolution
 * overwrites the safe area, so a custom one has to be set after it.
 */
#include "engine/render/screen.h"

#include "engine/core/log.h"
#include "engine/core/statics.h"

namespace engine {
namespace {

// A landscape phone screen until told otherwise.
struct State {
    Resolution resolution{1920, 1080, 60};
    bool fullScreen = true;
    ScreenRect safeArea{0, 0, 1920, 1080};
    float dpi = 320;
};

State& S() {
    static State s;
    return s;
}

const StaticReset kReset{"engine.Screen", [] { S() = State{}; }};

}  // namespace

int32_t Screen::width() {
    return S().resolution.width;
}
int32_t Screen::height() {
    return S().resolution.height;
}
Resolution Screen::currentResolution() {
    return S().resolution;
}
bool Screen::fullScreen() {
    return S().fullScreen;
}
void Screen::SetFullScreen(bool fullScreen) {
    S().fullScreen = fullScreen;
}

void Screen::SetResolution(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate) {
    // Refused before anything is written, so a bad size leaves the mode, the full-screen flag and
    // the safe area as they were.
    if (width <= 0 || height <= 0) {
        Log::Warning("[Screen] refused the resolution {}x{}", width, height);
        return;
    }
    State& s = S();
    s.resolution.width = width;
    s.resolution.height = height;
    // A negative rate, like 0, leaves the current one.
    if (refreshRate > 0)
        s.resolution.refreshRate = refreshRate;
    s.fullScreen = fullScreen;
    s.safeArea = {0, 0, static_cast<float>(width), static_cast<float>(height)};
}

ScreenRect Screen::safeArea() {
    return S().safeArea;
}
void Screen::SetSafeArea(ScreenRect area) {
    S().safeArea = area;
}
float Screen::dpi() {
    return S().dpi;
}
void Screen::SetDpi(float dpi) {
    S().dpi = dpi;
}

}  // namespace engine
