#include "engine/render/camera.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/screen.h"
#include "tests/support/fresh_engine.h"

namespace {

class CameraTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
};

void Near(const glm::vec3& a, const glm::vec3& b, const char* what) {
    EXPECT_LT(glm::distance(a, b), 1e-4f)
        << what << ": (" << a.x << ", " << a.y << ", " << a.z << ")";
}

TEST_F(CameraTest, ViewportAndScreenRaysFollowTheCamerasPlaceTurnAndTheScreensAspect) {
    engine::Screen::SetResolution(1600, 800, true);  // aspect 2
    engine::GameObject* object = engine::GameObject::Create("Camera");
    auto* camera = object->AddComponent<engine::Camera>();
    camera->fieldOfView = 90;  // tan(45°) = 1: the viewport's edge is one unit off per unit ahead
    object->transform()->SetPosition({1, 2, 3});
    object->transform()->SetEulerAngles({0, 90, 0});  // looking along +x

    Near(camera->ViewportPointToDirection({0.5f, 0.5f}), {1, 0, 0}, "centre");
    // The top right corner: 2 across (aspect), 1 up, 1 ahead, turned onto +x.
    Near(camera->ViewportPointToDirection({1, 1}), glm::normalize(glm::vec3(1, 1, -2)), "corner");
    Near(camera->ScreenPointToDirection({1600, 800}), camera->ViewportPointToDirection({1, 1}),
         "screen corner");
    Near(camera->ScreenPointToDirection({400, 200}),
         camera->ViewportPointToDirection({0.25f, 0.25f}), "screen quarter");

    // A world point back to the viewport, with its depth ahead.
    const glm::vec3 ahead = camera->WorldToViewportPoint({1 + 4, 2 + 2, 3 - 4});
    Near(ahead, {0.75f, 0.75f, 4}, "world to viewport");
    EXPECT_LT(camera->WorldToViewportPoint({-5, 2, 3}).z, 0) << "behind the camera";
    Near(camera->WorldToViewportPoint({1, 7, 3}), {0.5f, 0.5f, 0}, "in the camera's plane");
}

}  // namespace
