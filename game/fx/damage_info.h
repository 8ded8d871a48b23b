#pragma once
// The floating damage number: a pooled "DamageInfo" object with a 3D text
// and a billboard, set above a target that the local player's shot hurt.

#include <cstdint>

#include <glm/vec4.hpp>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/render/renderer.h"
#include "engine/render/text_mesh.h"

class EffectManager;

class DamageInfo final : public engine::Component {
public:
    static constexpr int32_t kZoneEngine = 16;
    static constexpr int32_t kZoneCabin = 32;
    static constexpr glm::vec4 kCritColor{1, 0.1f, 0.2f, 1};
    static constexpr glm::vec4 kZoneColor{1, 1, 0.2f, 1};

    DamageInfo() = default;
    DamageInfo(const DamageInfo& other) = default;

    engine::Renderer* TextMeshRenderer() const { return textRenderer_.Get(); }
    engine::TextMesh* textMesh() const { return textMesh_.Get(); }

    void Awake() override;
    void SetupDamageText(int32_t damage);
    void SetupTransform(engine::Transform* targetTransform, EffectManager* effectManager);
    void InvertSpriteInfo();
    void SetColor(const glm::vec4& color);
    // The template's own colour, which an ordinary hit shows.
    const glm::vec4& baseColor() const { return baseColor_; }

    // A number for a damage to a target: coloured for a critical hit or a hit
    // in the engine or cabin zone, the template's colour otherwise. Null when
    // there is no target, no manager or no number could be taken.
    static DamageInfo* ShotDamage(int32_t damage, engine::Transform* target, bool crit,
                                  int32_t hitZone);

private:
    engine::Ref<engine::TextMesh> textMesh_;
    engine::Ref<engine::Renderer> textRenderer_;
    glm::vec4 baseColor_{1};
};
