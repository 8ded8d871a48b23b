#pragma once
// Debug lines for development views. Headless, the lines drawn are kept for
// the frame they were drawn in (and for the time asked), so a developer view
// or a test can read them.

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace engine {

struct DebugLine {
    glm::vec3 from;
    glm::vec3 to;
    glm::vec4 color;
    int64_t untilNanos;  // unscaled time after which it goes
};

class DebugDraw {
public:
    static constexpr glm::vec4 kRed{1, 0, 0, 1};
    static constexpr glm::vec4 kGreen{0, 1, 0, 1};

    // Off by default: release builds draw nothing.
    static void SetEnabled(bool enabled);
    static bool Enabled();
    static void DrawLine(const glm::vec3& from, const glm::vec3& to, const glm::vec4& color = kRed,
                         float durationSeconds = 0);
    // Lines still showing at the current frame's time.
    static std::vector<DebugLine> Lines();
};

}  // namespace engine
