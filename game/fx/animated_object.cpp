/*
 * While IsTesting is set, each Update turns the object about y and pulses its scale; isUpSize
 * selects shrinking, and flips once x passes 0.3 or 1.0.
 */
#include "game/fx/animated_object.h"

#include "engine/core/transform.h"

void AnimatedObject::Update() {
    if (!IsTesting)
        return;
    engine::Transform* t = transform();
    t->Rotate({0.0f, 0.5f, 0.0f});
    glm::vec3 scale = t->localScale();
    if (isUpSize) {
        if (scale.x > 0.3f)
            scale -= glm::vec3(chanSpeed);
        if (scale.x < 0.3f)
            isUpSize = false;
    } else {
        if (scale.x < 1.02f)
            scale += glm::vec3(chanSpeed);
        if (scale.x > 1.0f)
            isUpSize = true;
    }
    t->SetLocalScale(scale);
}
