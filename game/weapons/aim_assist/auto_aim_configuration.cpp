/*
 * Turns the settings table that comes with the game state into a ShotAssistSetting. Each number
 * goes through one checked helper, which throws at the first key that is absent, of another type
 * or not finite.
 */
#include "game/weapons/aim_assist/auto_aim_configuration.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace {

float Read(const engine::realtime::Table& t, ZarvoShotAssistKeys key) {
    const engine::realtime::Value* v = t.Find(static_cast<uint8_t>(key));
    if (!v)
        throw std::invalid_argument("shot assist setting lacks key " +
                                    std::to_string(static_cast<int>(key)));
    // The stored type has to match: a number held as an integer is refused, not converted.
    const float* f = v->If<float>();
    if (!f)
        throw std::invalid_argument("shot assist setting " + std::to_string(static_cast<int>(key)) +
                                    " is not a float");
    // A value that is not a number would carry into the view's rotation.
    if (!std::isfinite(*f))
        throw std::invalid_argument("shot assist setting " + std::to_string(static_cast<int>(key)) +
                                    " is not finite");
    return *f;
}

}  // namespace

ShotAssistSetting ShotAssistSetting::FromHashtable(const engine::realtime::Table& t) {
    using K = ZarvoShotAssistKeys;
    // Filled as a local, so a throw halfway leaves the caller no partly read setting.
    ShotAssistSetting s;
    s.MinPower = Read(t, K::MinPower);
    s.MaxPower = Read(t, K::MaxPower);
    s.MinAngle = Read(t, K::MinAngle);
    s.MaxAngle = Read(t, K::MaxAngle);
    s.MinDistance = Read(t, K::MinDistance);
    s.LowAngle = Read(t, K::LowAngle);
    s.ZoomPower = Read(t, K::ZoomPower);
    return s;
}
