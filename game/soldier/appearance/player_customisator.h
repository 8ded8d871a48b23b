#pragma once
// PlayerCustomisator: the cloth system on a soldier model's root. It groups
// the model's cloth meshes by wear kind and item system name and keeps one
// group per kind shown (the worn item or the kind's default), hides the hair
// under a hat and the head under a full mask, retexes the first-person hands
// with the worn gloves, shows the zombie outfits and the taunt props, and
// swaps the worn meshes to one material (frost) and back.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/render/material.h"
#include "game/battle/combat_player.h"
#include "game/foundation/pool_wrapper.h"
#include "game/soldier/appearance/cloth_model.h"

class HandTextureLoader;

class PlayerCustomisator final : public engine::Component, public IPoolObject {
public:
    static constexpr std::string_view ZOMBIE_SIGN = "Zombie";
    static constexpr std::string_view ZOMBIEBOSS_SIGN = "Zombieboss";

    PlayerCustomisator() = default;
    // A copy keeps the authored names and flags; it reads its meshes anew.
    PlayerCustomisator(const PlayerCustomisator& other);

    // [SECTION] Authored: the object name of each kind's default mesh.
    std::string Backpack;
    std::string Boot = "Boots_foot01";
    std::string Glove = "Gloves_hand01";
    std::string Hat;
    std::string Head = "Heads_head01";
    std::string Mask;
    std::string Other;
    std::string Pant = "Pants_legs01";
    std::string Shirt = "Shirts_torso01";
    // Only the local player's battle model; set before the first Init.
    bool LocalPlayer = false;

    // [SECTION] Life cycle.
    void Start() override;
    void Init();
    bool IsInit() const { return isInit; }
    void OnPop() override;
    void OnSendToPool() override;

    // [SECTION] Dressing.
    static std::string GetSystemName(std::string_view name);
    std::vector<ClothModel*> GetPartsForClose(std::string_view SystemName) const;
    ClothModelController* GetClothModelController(KXWearType kind,
                                                  std::string_view systemName) const;
    // An empty name is the kind's default. A zombie group is shown without
    // becoming the kind's selection.
    void SetCloth(KXWearType clothType, std::string clothName, bool isZombie);
    // Shows every selected group (the defaults where nothing else is worn).
    void SetDefaultCloth();
    void HideCloth();
    void HideAllCloth();
    void ShowZombieParts(::ZombieType type);
    void InitTaunt(bool show, int32_t tauntID);
    void SetMaterial(const engine::MaterialPtr& material);
    void RevertMaterials();

    // [SECTION] Minor members.
    void CleanCloth() {}
    void OnFirstLoad() {}
    void SetDiffuseShader(int32_t /*quality*/) {}
    void SetShader() {}
    std::string CheckCloth() const;

    // [SECTION] State, for the battle and the menu preview.
    ClothModelController* Selected(KXWearType kind) const;
    const std::string& DefaultCloth(KXWearType kind) const;
    const BaseClothSet* SpecialSet() const { return _specialSet.get(); }
    const std::vector<engine::Ref<HandTextureLoader>>& HandTextureLoaders() const {
        return handTextureLoaders;
    }

private:
    void PrepareForMenu();
    void ReadCloth();
    void ReadDefaultClothes();
    void RetextureHands(const ClothModelController& gloves);
    void ApplyHeadRules(ClothModelController& head);
    void Select(KXWearType kind, ClothModelController* group);
    bool HasSelected(KXWearType kind) const;

    std::vector<engine::Ref<ClothModel>> AllClothParts;
    std::unique_ptr<BaseClothSet> _specialSet;
    engine::Ref<engine::Transform> _transformComponent;
    std::map<KXWearType, std::map<std::string, ClothGroupPtr, std::less<>>> AllClothModels;
    // In the order kinds were first entered; an entry may be empty.
    std::vector<std::pair<KXWearType, ClothModelController*>> CurrentClothModels;
    std::map<KXWearType, std::string> DefaultClothes;
    std::vector<engine::Ref<HandTextureLoader>> handTextureLoaders;
    bool isInit = false;
};
