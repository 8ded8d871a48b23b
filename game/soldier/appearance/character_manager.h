#pragma once
// The soldier models of the object pool, taken out by name, and the two
// texture loaders that change their textures at run time: the first-person
// hands (retextured with the worn gloves) and the weapon skin switch.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/game_object.h"
#include "game/foundation/runtime_texture_loader.h"

class CharacterManager {
public:
    static constexpr std::string_view kUniversal = "Fighter_me";
    static constexpr std::string_view kPlayer = "Fighter_locomotion";

    // Parented keeping the world placement; a null parent leaves the model
    // at the scene's top level. The pool makes a new copy when it holds none.
    static engine::GameObject* GetUniversalPrefab(engine::Transform* parent);
    static engine::GameObject* GetPlayer(engine::Transform* parent);
    // Null, with a "KXM-1085" line, when the pool cannot make the model.
    static engine::GameObject* GetPlayerEnemy(engine::Transform* parent);
};

// The first-person hands: loads nothing by itself; the cloth system sets
// its texture id and forces the load.
class HandTextureLoader final : public RuntimeTextureLoader {
public:
    void Start() override {}
};

// Skin 0 is the model's own texture; skins 1.. are listed in textureIDList.
class RuntimeTextureSwitch final : public RuntimeTextureLoader {
public:
    std::string textureIDList;
    int32_t currentTextureID = 0;
    int32_t nextTextureID = 0;

    void OnEnable() override;
    // A request made while the object is inactive waits for its next enable.
    void Switch(int32_t id);

private:
    void SwitchNow();
};
