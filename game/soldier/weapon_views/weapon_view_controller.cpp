/*
 * Finds the parts of a weapon model on demand and keeps them: each getter fills its field on first
 * use and later hands back the kept value. Awake asks for the name and the "Target" child early,
 * while the clip player waits for its first caller. OnCloned clears the two references, so the
 * next read searches the copy's own tree, but it leaves the name as it is.
 */
#include "game/soldier/weapon_views/weapon_view_controller.h"

#include "engine/animation/animation.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"

namespace {

// The search restarts from the front, so a match formed by an erase goes too. The part must not be
// empty, or the loop would never end.
void Erase(std::string& text, std::string_view part) {
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part))
        text.erase(at, part.size());
}

}  // namespace

std::string WeaponViewController::BareName(std::string name) {
    Erase(name, "_old");
    Erase(name, "(Clone)");
    return name;
}

void WeaponViewController::Awake() {
    WeaponName();
    TargetTransform();
}

engine::Transform* WeaponViewController::TargetTransform() {
    if (!targetTransform) {
        engine::Transform* root = transform();
        for (size_t i = 0; i < root->childCount(); ++i) {
            if (root->GetChild(i)->gameObject()->name() == "Target") {
                targetTransform = root->GetChild(i);
                break;
            }
        }
    }
    return targetTransform.Get();
}

const std::string& WeaponViewController::WeaponName() {
    if (weaponName.empty())
        weaponName = BareName(gameObject()->name());
    return weaponName;
}

engine::Animation* WeaponViewController::Animation() {
    if (!_animation) {
        _animation = gameObject()->GetComponentInChildren<engine::Animation>();
        if (!_animation) {
            engine::Log::Error("[WeaponViewController] Animation get This shouldn't gonna happen");
            _animation = gameObject()->GetComponent<engine::Animation>();
        }
    }
    return _animation.Get();
}

void WeaponViewController::SetActive(bool enable) {
    gameObject()->SetActive(enable);
}
