/*
 * Finds the three aim markers under a soldier model and hands out their transforms in a fixed
 * order. PlaceAssistTargets creates the markers, GetTargetPoints puts a cache component on the
 * player's root at the first request, and that cache searches the children once and keeps
 * references. Markers have to be in place before the first request, since the cache does not
 * search again.
 */
#include "game/weapons/aim_assist/assist_target.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_remote.h"

namespace {

constexpr std::array<BodyTargetType, 3> kOrder{BodyTargetType::Body, BodyTargetType::Head,
                                               BodyTargetType::Nuts};

const char* Name(BodyTargetType t) {
    switch (t) {
        case BodyTargetType::Head:
            return "Head";
        case BodyTargetType::Body:
            return "Body";
        case BodyTargetType::Nuts:
            return "Nuts";
        default:
            return "None";
    }
}

}  // namespace

const std::array<engine::Transform*, 3>& PlayerTargetPoints::Points() {
    if (!_found) {
        // Set before the search, so a model lacking a marker is not searched and logged again on
        // each call.
        _found = true;
        const auto markers = gameObject()->GetComponentsInChildren<AssistTarget>(true);
        for (size_t i = 0; i < kOrder.size(); ++i) {
            for (AssistTarget* m : markers)
                if (m->bodyTargetType == kOrder[i]) {
                    _refs[i] = m->transform();
                    break;
                }
            if (!_refs[i])
                engine::Log::Error("Assist Target Not Found: {0}", Name(kOrder[i]));
        }
    }
    // The raw pointers are taken anew from the references on each call.
    for (size_t i = 0; i < _refs.size(); ++i)
        _points[i] = _refs[i].Get();
    return _points;
}

void PlayerTargetPoints::OnCloned(const engine::CloneMap&) {
    // A copy finds its own markers.
    _found = false;
    // A slot is written only on a match, so a reference left from the source would stay and hide a
    // missing marker.
    _refs = {};
}

std::vector<engine::Transform*> GetTargetPoints(const CombatPlayer& player) {
    engine::GameObject* root = player.gameObject();
    auto* cache = root->GetComponent<PlayerTargetPoints>();
    if (!cache)
        cache = root->AddComponent<PlayerTargetPoints>();
    const auto& points = cache->Points();
    return {points.begin(), points.end()};
}

void PlaceAssistTargets(engine::GameObject& root) {
    struct Marker {
        const char* name;
        BodyTargetType type;
        float height;
    };
    // Chest, eyes and hips of a soldier standing in his hit capsule.
    const float top = PlayerRemote::kStandingHeight;
    // The heights are fractions of the capsule: a height of 10 would give 6.5, 9 and 4.5.
    const Marker markers[] = {{"AssistBody", BodyTargetType::Body, top * 0.65f},
                              {"AssistHead", BodyTargetType::Head, top * 0.9f},
                              {"AssistNuts", BodyTargetType::Nuts, top * 0.45f}};
    for (const Marker& m : markers) {
        engine::GameObject* point = engine::GameObject::Create(m.name, root.transform());
        point->transform()->SetLocalPosition({0, m.height, 0});
        point->AddComponent<AssistTarget>()->bodyTargetType = m.type;
    }
}
