/*
 * Takes soldier models out of the pool's character group and hangs them under a parent, and
 * switches a weapon's skin by turning a skin number into a texture id for the loader. A switch
 * asked for on an inactive object is only noted in nextTextureID, and OnEnable carries it out.
 */
#include "game/soldier/appearance/character_manager.h"

#include <vector>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/render/renderer.h"
#include "game/foundation/pool_wrapper.h"
#include "game/foundation/static_and_const_items.h"

namespace {

// Gives null both when there is no pool and when the pool has no such model, so callers must check
// the result.
engine::GameObject* Take(std::string_view name, engine::Transform* parent) {
    PoolWrapper* pool = PoolWrapper::Instance();
    engine::GameObject* model =
        pool ? pool->GetObjectInstance(GroupKey::Characters, name) : nullptr;
    if (model)
        model->transform()->SetParent(parent, true);
    return model;
}

}  // namespace

// [SECTION] CharacterManager

engine::GameObject* CharacterManager::GetUniversalPrefab(engine::Transform* parent) {
    return Take(kUniversal, parent);
}

engine::GameObject* CharacterManager::GetPlayer(engine::Transform* parent) {
    return Take(kPlayer, parent);
}

engine::GameObject* CharacterManager::GetPlayerEnemy(engine::Transform* parent) {
    engine::GameObject* model = Take(StaticAndConstItems::EnemFighter, parent);
    if (!model) {
        PoolWrapper* pool = PoolWrapper::Instance();
        engine::Log::Error("KXM-1085 ERROR. CharacterManager.GetPlayerEnemy. PoolLog: {0}",
                           pool ? pool->GetObjectInstanceLog(GroupKey::Characters,
                                                             StaticAndConstItems::EnemFighter)
                                : std::string("no pool"));
    }
    return model;
}

// [SECTION] RuntimeTextureSwitch

void RuntimeTextureSwitch::OnEnable() {
    if (currentTextureID != nextTextureID)
        SwitchNow();
}

// Asking for the current skin returns before nextTextureID is touched, so a different request
// still waiting for the enable stays in force.
void RuntimeTextureSwitch::Switch(int32_t id) {
    if (id == currentTextureID)
        return;
    nextTextureID = id;
    if (gameObject()->activeInHierarchy())
        SwitchNow();
}

void RuntimeTextureSwitch::SwitchNow() {
    currentTextureID = nextTextureID;
    std::string id;
    if (currentTextureID == 0) {
        id = TextureID;
    } else {
        std::vector<std::string> skins;
        size_t from = 0;
        for (;;) {
            const size_t comma = textureIDList.find(',', from);
            // At the last entry comma is npos, and substr cuts the oversized count at the end of
            // the string. An empty list gives one empty entry.
            skins.push_back(textureIDList.substr(from, comma - from));
            if (comma == std::string::npos)
                break;
            from = comma + 1;
        }
        // Skin numbers start at 1 in the list: with "a,b", skin 2 is "b" at index 1, while 3 or a
        // negative number returns and leaves the texture as it is.
        if (currentTextureID < 0 || skins.size() < static_cast<size_t>(currentTextureID))
            return;
        id = skins[static_cast<size_t>(currentTextureID) - 1];
    }
    if (!material)
        if (auto* renderer = GetComponent<engine::Renderer>())
            material = renderer->sharedMaterial();
    LoadTexture(id, "_MainTex");
}
