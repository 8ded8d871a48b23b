/*
 * Fills in and places a pooled damage number. ShotDamage takes one from the effect manager, then
 * sets its colour, text and position and turns its billboard; the parts found in Awake are reused
 * by the later calls, which skip a part that is absent.
 */
#include "game/fx/damage_info.h"

#include <cstdlib>
#include <string>

#include "engine/core/transform.h"
#include "game/foundation/wiring.h"
#include "game/fx/effect_manager.h"
#include "game/fx/fx_hooks.h"

void DamageInfo::Awake() {
    textMesh_ = gameObject()->GetComponentInChildren<engine::TextMesh>(true);
    if (textMesh_)
        textRenderer_ = textMesh_->GetComponent<engine::Renderer>();
    // Read before a hit recolours the material, so a reused number can return to it. Without a
    // material it stays white.
    if (textRenderer_ && textRenderer_->material())
        baseColor_ = textRenderer_->material()->GetColor("_Color");
}

// Damage 25 and -25 both show "-25", and 0 shows "0". Widening to 64 bits first keeps the smallest
// int32_t from overflowing in the absolute value.
void DamageInfo::SetupDamageText(int32_t damage) {
    if (!textMesh_)
        return;
    // In a fixed buffer: a number per hit should not cost an allocation.
    const int64_t shown = -std::llabs(static_cast<int64_t>(damage));
    char buffer[24];
    const int n = std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(shown));
    textMesh_->SetText(std::string_view(buffer, static_cast<size_t>(n)));
}

void DamageInfo::SetupTransform(engine::Transform* target, EffectManager* manager) {
    engine::Transform* t = transform();
    if (target)
        t->SetPosition(target->position() + glm::vec3(0, 5, 0));
    // The random turn spreads numbers over -180 to 180 degrees; 0.75 gives 90.
    const double r = manager ? manager->NextDouble() : 0.0;
    t->SetLocalEulerAngles({0, static_cast<float>(r * 360.0 - 180.0), 0});
}

void DamageInfo::InvertSpriteInfo() {
    if (FxHooks::invertBillboard)
        FxHooks::invertBillboard(gameObject());
    else
        Wiring::ReportEmpty("FxHooks::invertBillboard", "the damage number's billboard");
}

void DamageInfo::SetColor(const glm::vec4& color) {
    if (textRenderer_)
        if (engine::Material* m = textRenderer_->material())
            m->SetColor("_Color", color);
}

DamageInfo* DamageInfo::ShotDamage(int32_t damage, engine::Transform* target, bool crit,
                                   int32_t hitZone) {
    EffectManager* manager = EffectManager::Instance();
    if (!target || !manager)
        return nullptr;
    WeaponsEffectsPool::BasePoolObject* taken = manager->ShowDamageInfoEffect();
    DamageInfo* info = taken ? taken->GetComponent<DamageInfo>() : nullptr;
    if (!info)
        return nullptr;
    // A colour is set in every case, because a pooled number keeps the one from its last use. A
    // critical hit wins over the zone, and the zone is compared as a whole value, not as bits.
    if (crit)
        info->SetColor(kCritColor);
    else if (hitZone == kZoneEngine || hitZone == kZoneCabin)
        info->SetColor(kZoneColor);
    else
        info->SetColor(info->baseColor());
    info->SetupDamageText(damage);
    info->SetupTransform(target, manager);
    info->InvertSpriteInfo();
    return info;
}
