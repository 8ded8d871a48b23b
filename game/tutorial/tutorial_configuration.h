#pragma once
// The battle tutorial's tuning values, shared by the director, the steps,
// the soldier and the targets.

#include <cstdint>

#include <glm/vec3.hpp>

struct TutorialConfiguration {
    static constexpr float DELAY_BETWEEN_TASKS = 1.5f;
    static constexpr float ROTATION_TASK_ANGLE = 45.0f;
    static constexpr float MOVE_TASK_POINTER_RADIUS = 3.0f;
    static constexpr glm::vec3 MOVE_TASK_POSITION{-27, 0, 75.5f};
    static constexpr int32_t SHOT_TASK_NEED_TARGETS = 4;
    static constexpr int32_t SNIPER_SHOT_TASK_NEED_TARGETS = 4;
    static constexpr float SHAKE_RETURN_PARAMETER = 0.3f;
    static constexpr bool LIMITED_RETURN = true;
    static constexpr glm::vec3 MG_CAMERA_SHAKE_VECTOR{0.8f, -0.5f, 0};
    static constexpr glm::vec3 SR_CAMERA_SHAKE_VECTOR{-0.4f, 0, -0.5f};
    static constexpr int32_t TARGET_LIFES = 5;
    // The player id that stands for a target dummy in a hit.
    static constexpr int32_t TUTORIAL_TARGET_ID = 1337;
};
