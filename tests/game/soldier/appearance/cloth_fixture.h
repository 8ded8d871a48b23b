/*
 * Builds a soldier root with one child object per row of a cloth table, and answers by object name
 * whether a part is visible. A test calls BuildClothModel, sets what it needs while the root is
 * inactive, activates it and runs a frame so that the cloth system starts. Each mesh gets a
 * material named after itself, which lets a test recognise the original material after a swap.
 */
#pragma once
// A small soldier model of named cloth meshes, authored the way the real
// templates are: "<kind>_<item>[_<secondary>]" objects with a ClothModel
// and a renderer, the cloth system on the root.

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/game_object.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "game/foundation/runtime_texture_loader.h"
#include "game/soldier/appearance/cloth_model.h"
#include "game/soldier/appearance/player_customisator.h"

namespace test {

struct ClothMesh {
    const char* name;
    KXWearType kind;
    const char* texture = nullptr;  // a glove's texture id
};

// Rows sharing a second name field are parts of one item: "Heads_head01" goes with
// "Heads_head01_hair", and "Masks_MaskNinja" with "Masks_MaskNinja_H". MaskBasic has no second
// part, which makes it the plain mask of the head tests. The order matters, since lists of shown
// parts are compared in table order.
inline const ClothMesh kSyntheticCloth[] = {
    {"Hats_HatCamo", KXWearType::Hats},
    {"Hats_HatPilot", KXWearType::Hats},
    {"Heads_head01", KXWearType::Heads},
    {"Heads_head01_hair", KXWearType::Heads},
    {"Heads_HeadPilot", KXWearType::Heads},
    {"Heads_HeadPilot_hair", KXWearType::Heads},
    {"Masks_MaskBasic", KXWearType::Masks},
    {"Masks_MaskNinja", KXWearType::Masks},
    {"Masks_MaskNinja_H", KXWearType::Masks},
    {"Shirts_torso01", KXWearType::Shirts},
    {"Shirts_ShirtCamo", KXWearType::Shirts},
    {"Boots_foot01", KXWearType::Boots},
    {"Pants_legs01", KXWearType::Pants},
    {"Gloves_hand01", KXWearType::Gloves, "CLOTH_gloves_hand01_Color"},
    {"Gloves_GlovesCamo", KXWearType::Gloves, "CLOTH_gloves_camo_Color"},
    {"Gloves_GlovesSanta", KXWearType::Gloves, "CLOTH_gloves_santa_Color"},
    {"Gloves_GlovesMummy", KXWearType::Gloves, "CLOTH_shirt_mummy_Color"},
    {"Others_Taunt3", KXWearType::Others},
    {"Others_Taunt8", KXWearType::Others},
    {"Boots_Zombie", KXWearType::Boots},
    {"Heads_Zombie", KXWearType::Heads},
    {"Heads_Zombieboss", KXWearType::Heads},
    {"Shirts_Zombie", KXWearType::Shirts},
    {"Shirts_Zombieboss", KXWearType::Shirts},
    {"Extra_Zombie", KXWearType::None},
};

inline engine::GameObject* AddClothMesh(engine::GameObject& root, const ClothMesh& mesh) {
    engine::GameObject* object = engine::GameObject::Create(mesh.name, root.transform());
    auto* renderer = object->AddComponent<engine::MeshRenderer>();
    renderer->SetMaterial(std::make_shared<engine::Material>(mesh.name));
    object->AddComponent<ClothModel>()->WearType = mesh.kind;
    // Only rows with a texture id get a loader; in this table those are the four gloves.
    if (mesh.texture)
        object->AddComponent<RuntimeTextureLoader>()->TextureID = mesh.texture;
    return object;
}

// Built inactive so the caller can set flags before the cloth system starts.
inline engine::GameObject* BuildClothModel(bool local = false) {
    engine::GameObject* root = engine::GameObject::Create("SyntheticSoldier");
    // Done before the children are added, so nothing below the root is active in the scene while
    // the model is being put together.
    root->SetActive(false);
    for (const ClothMesh& mesh : kSyntheticCloth)
        AddClothMesh(*root, mesh);
    root->AddComponent<PlayerCustomisator>()->LocalPlayer = local;
    // The caller owns the last step: the model stays inactive until SetActive(true).
    return root;
}

inline engine::GameObject* Part(engine::GameObject* root, std::string_view name) {
    // Parts are direct children of the root, so the bare object name is enough as a path; an
    // unknown name gives null.
    engine::Transform* t = root->transform()->Find(name);
    return t ? t->gameObject() : nullptr;
}

// Shown: the object active and its renderer on.
inline bool Shown(engine::GameObject* root, std::string_view name) {
    // A part that does not exist reads as not shown. The check looks at the part's own active
    // flag, so an inactive root does not change the answer, and it needs a renderer on an active
    // part.
    engine::GameObject* part = Part(root, name);
    return part && part->activeSelf() && part->GetComponent<engine::Renderer>()->enabled();
}

}  // namespace test
