/*
 * Dresses a soldier model by switching groups of mesh objects on and off. Init gathers the
 * ClothModel parts under the root, groups them by wear kind and system name, and enters the
 * defaults as the current selection; SetCloth then swaps one kind at a time. The selection holds
 * plain pointers to groups owned by AllClothModels, so a group must not be dropped from that map
 * while it is selected. Calls that dress or recolour walk the selection, while HideAllCloth walks
 * every group.
 */
#include "game/soldier/appearance/player_customisator.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "game/battle/network_transform_sync.h"
#include "game/battle/player_manager.h"
#include "game/battle/player_remote.h"
#include "game/fx/sound_manager.h"
#include "game/matchmaking/my_room_setting.h"
#include "game/soldier/appearance/character_manager.h"

// Sections: life cycle, reading the meshes, dressing, rules, materials.

namespace {

// The order the defaults are read and selected in.
constexpr KXWearType kDefaultOrder[] = {
    KXWearType::Backpacks, KXWearType::Boots, KXWearType::Gloves,
    KXWearType::Hats,      KXWearType::Heads, KXWearType::Masks,
    KXWearType::Others,    KXWearType::Pants, KXWearType::Shirts};

// DefaultCloth returns a reference, so a kind without an entry needs an empty string that outlives
// the call.
const std::string kEmpty;

template <class T>
void DisableIfPresent(engine::GameObject& root) {
    if (T* c = root.GetComponent<T>())
        c->SetEnabled(false);
}

}  // namespace

// [SECTION] life cycle

PlayerCustomisator::PlayerCustomisator(const PlayerCustomisator& other)
    : engine::Component(other),
      IPoolObject(other),
      Backpack(other.Backpack),
      Boot(other.Boot),
      Glove(other.Glove),
      Hat(other.Hat),
      Head(other.Head),
      Mask(other.Mask),
      Other(other.Other),
      Pant(other.Pant),
      Shirt(other.Shirt),
      LocalPlayer(other.LocalPlayer) {}

void PlayerCustomisator::Start() {
    Init();
}

void PlayerCustomisator::Init() {
    _transformComponent = transform();
    KXPlayerManager* roster = PlayerManager::Instance();
    if (!roster)
        PrepareForMenu();
    // The menu preparation above is repeated on each call made without a player manager; the
    // reading below happens once.
    if (isInit)
        return;
    // Set before the reading starts: ReadDefaultClothes may call SetDefaultCloth, which calls Init
    // again, and without the flag the two would recurse without end.
    isInit = true;
    _specialSet = std::make_unique<BaseClothSet>(this);
    AllClothParts.clear();
    for (ClothModel* part : gameObject()->GetComponentsInChildren<ClothModel>(true))
        AllClothParts.emplace_back(part);
    if (roster) {
        if (LocalPlayer)
            for (HandTextureLoader* hand :
                 gameObject()->GetComponentsInChildren<HandTextureLoader>(true))
                handTextureLoaders.emplace_back(hand);
        const MyRoomSetting* room = roster->RoomSettings();
        // Only a zombie battle asks for the outfits; in other modes and in the menu the set exists
        // but no parts are added here.
        if (room && room->GameMode() == MapMode::MODE::ZOMBIE) {
            _specialSet->AddClothModelParts(std::string(ZOMBIE_SIGN));
            _specialSet->AddClothModelParts(std::string(ZOMBIEBOSS_SIGN));
        }
    }
    // The groups must be built first, because the defaults are looked up among them.
    ReadCloth();
    ReadDefaultClothes();
}

// Outside a battle the model only stands in the menu: nothing of the
// network, its sounds or its nameplate may run.
void PlayerCustomisator::PrepareForMenu() {
    engine::GameObject& root = *gameObject();
    if (PlayerRemote* remote = root.GetComponent<PlayerRemote>())
        remote->SetResurrectShieldState(false);
    DisableIfPresent<PlayerRemote>(root);
    DisableIfPresent<NetworkTransformReceiver>(root);
    DisableIfPresent<AudioSourceVC>(root);
}

// The model comes out of the pool with its groups hidden but its selection kept, so the taker
// still has to dress it.
void PlayerCustomisator::OnPop() {
    HideAllCloth();
}

// Init comes first because a model may be pooled before its Start; the special set and the groups
// to hide exist only after it.
void PlayerCustomisator::OnSendToPool() {
    Init();
    HideAllCloth();
}

// [SECTION] reading the meshes

std::string PlayerCustomisator::GetSystemName(std::string_view name) {
    // Returns the second "_" field: "Masks_MaskNinja_H" gives "MaskNinja" and "Boots_foot01" gives
    // "foot01". A name without "_" gives an empty string.
    if (name.empty())
        return {};
    const size_t first = name.find('_');
    if (first == std::string_view::npos)
        return {};
    name.remove_prefix(first + 1);
    return std::string(name.substr(0, name.find('_')));
}

// Matches the system name exactly and across all wear kinds, so "Zombie" collects that outfit's
// boots, gloves and so on, but nothing of "Zombieboss".
std::vector<ClothModel*> PlayerCustomisator::GetPartsForClose(std::string_view SystemName) const {
    std::vector<ClothModel*> parts;
    for (const auto& ref : AllClothParts)
        if (ClothModel* part = ref.Get();
            part && GetSystemName(part->gameObject()->name()) == SystemName)
            parts.push_back(part);
    return parts;
}

void PlayerCustomisator::ReadCloth() {
    for (const auto& ref : AllClothParts) {
        ClothModel* part = ref.Get();
        if (!part)
            continue;
        part->gameObject()->SetActive(false);
        // A part without a kind is hidden like the others but enters no group, so nothing in this
        // class shows it again through the kinds.
        if (part->WearType == KXWearType::None)
            continue;
        // Parts that differ only in the third field share a group: "Heads_head01" and
        // "Heads_head01_hair" both land in "head01".
        const std::string name = GetSystemName(part->gameObject()->name());
        auto& kind = AllClothModels[part->WearType];
        auto it = kind.find(name);
        if (it == kind.end())
            it = kind.emplace(name, std::make_shared<ClothModelController>(name, part->WearType))
                     .first;
        it->second->Add(part);
    }
}

void PlayerCustomisator::ReadDefaultClothes() {
    const std::string* authored[] = {&Backpack, &Boot,  &Glove, &Hat,  &Head,
                                     &Mask,     &Other, &Pant,  &Shirt};
    // The two tables run in parallel, so entry i of one must stay the kind of entry i in the
    // other. The authored object name is cut to its system name: "Pants_legs01" is kept as
    // "legs01".
    for (size_t i = 0; i < std::size(kDefaultOrder); ++i)
        DefaultClothes[kDefaultOrder[i]] = GetSystemName(*authored[i]);
    // A kind with a blank default gets no entry at all, while a default the model lacks enters a
    // null group; users of the selection must allow for both.
    for (KXWearType kind : kDefaultOrder)
        if (!DefaultClothes[kind].empty())
            Select(kind, GetClothModelController(kind, DefaultClothes[kind]));
    // The local player's model stays undressed here until SetCloth or SetDefaultCloth is called.
    if (!LocalPlayer)
        SetDefaultCloth();
}

// The map keeps ownership of the returned group. Null means that the kind or the name is unknown.
ClothModelController* PlayerCustomisator::GetClothModelController(
    KXWearType kind, std::string_view systemName) const {
    auto k = AllClothModels.find(kind);
    if (k == AllClothModels.end())
        return nullptr;
    auto g = k->second.find(systemName);
    return g == k->second.end() ? nullptr : g->second.get();
}

ClothModelController* PlayerCustomisator::Selected(KXWearType kind) const {
    for (const auto& [k, group] : CurrentClothModels)
        if (k == kind)
            return group;
    return nullptr;
}

const std::string& PlayerCustomisator::DefaultCloth(KXWearType kind) const {
    auto it = DefaultClothes.find(kind);
    return it == DefaultClothes.end() ? kEmpty : it->second;
}

// An existing entry is replaced in place, which keeps the order of the kinds; the group may be
// null.
void PlayerCustomisator::Select(KXWearType kind, ClothModelController* group) {
    for (auto& [k, selected] : CurrentClothModels)
        if (k == kind) {
            selected = group;
            return;
        }
    CurrentClothModels.emplace_back(kind, group);
}

// [SECTION] dressing

void PlayerCustomisator::SetCloth(KXWearType clothType, std::string clothName, bool isZombie) {
    Init();
    if (ClothModelController* current = Selected(clothType))
        current->SetActive(false);
    if (clothName.empty())
        clothName = DefaultCloth(clothType);
    // If no group has this name, the method ends with the previous group hidden and the selection
    // unchanged.
    ClothModelController* group = GetClothModelController(clothType, clothName);
    if (!group)
        return;
    // A zombie group left out of the selection is not reached by HideCloth or SetMaterial;
    // HideAllCloth does reach it.
    if (!isZombie)
        Select(clothType, group);
    group->SetActive(true);
    if (clothType == KXWearType::Gloves && LocalPlayer) {
        RetextureHands(*group);
        return;
    }
    if (clothType == KXWearType::Heads)
        ApplyHeadRules(*group);
}

void PlayerCustomisator::SetDefaultCloth() {
    Init();
    for (const auto& [kind, group] : CurrentClothModels)
        if (group)
            group->SetActive(true);
}

// Only visibility changes. The selection stays, so SetDefaultCloth can bring the same clothes
// back.
void PlayerCustomisator::HideCloth() {
    if (_specialSet)
        _specialSet->HideParts();
    for (const auto& [kind, group] : CurrentClothModels)
        if (group)
            group->SetActive(false);
}

void PlayerCustomisator::HideAllCloth() {
    if (_specialSet)
        _specialSet->HideParts();
    else
        engine::Log::Error("[PlayerCustomisator] HideAllCloth _specialSet is null");
    // Covers groups that were never selected too, such as taunt props and zombie meshes.
    for (const auto& [kind, groups] : AllClothModels)
        for (const auto& [name, group] : groups)
            group->SetActive(false);
}

void PlayerCustomisator::ShowZombieParts(::ZombieType type) {
    if (_specialSet)
        _specialSet->ShowParts(type == ::ZombieType::Regular ? ZOMBIE_SIGN : ZOMBIEBOSS_SIGN);
}

// Id 2 looks for "Taunt2", the system name of "Others_Taunt2"; an unknown id does nothing. The
// prop is not selected, so it stays visible until this is called with false or HideAllCloth runs.
void PlayerCustomisator::InitTaunt(bool show, int32_t tauntID) {
    if (ClothModelController* prop =
            GetClothModelController(KXWearType::Others, "Taunt" + std::to_string(tauntID)))
        prop->SetActive(show);
}

std::string PlayerCustomisator::CheckCloth() const {
    std::string text;
    for (const auto& [kind, group] : CurrentClothModels)
        text += std::string(KXWearTypeName(kind)) + ": " + (group ? group->SystemName() : "null") +
                "\n";
    return text;
}

// [SECTION] rules

bool PlayerCustomisator::HasSelected(KXWearType kind) const {
    return Selected(kind) != nullptr;
}

void PlayerCustomisator::RetextureHands(const ClothModelController& gloves) {
    for (const auto& ref : handTextureLoaders) {
        HandTextureLoader* hand = ref.Get();
        if (!hand || gloves.ClothModels().empty())
            continue;
        // The group's first mesh speaks for the whole pair of gloves; without a texture loader on
        // it the hands keep their texture.
        ClothModel* first = gloves.ClothModels().front().Get();
        RuntimeTextureLoader* source =
            first ? first->GetComponent<RuntimeTextureLoader>() : nullptr;
        if (!source)
            continue;
        const std::string& id = source->TextureID;
        if (id.find("santa") != std::string::npos || id == "CLOTH_shirt_mummy_Color")
            continue;
        // The id has to be in place before the load is forced.
        hand->TextureID = id;
        hand->ForceLoad();
    }
}

// Judged only when a head is put on: a later hat or mask leaves it alone.
void PlayerCustomisator::ApplyHeadRules(ClothModelController& head) {
    const ClothModelController* hat = Selected(KXWearType::Hats);
    // The default hat leaves the hair alone. With a blank default, any selected hat that has a
    // system name hides it.
    if (hat && hat->SystemName() != DefaultCloth(KXWearType::Hats))
        head.HideHair();
    const ClothModelController* mask = Selected(KXWearType::Masks);
    // The whole head group goes dark but remains the selected head.
    if (mask && mask->SystemName() != DefaultCloth(KXWearType::Masks) && mask->IsMaskHidingHead())
        head.SetActive(false);
}

// [SECTION] materials

// An empty selection (a default the model lacks) is skipped, so the kinds
// after it still change.
void PlayerCustomisator::SetMaterial(const engine::MaterialPtr& material) {
    for (const auto& [kind, group] : CurrentClothModels)
        if (group)
            group->SetMaterial(material);
}

void PlayerCustomisator::RevertMaterials() {
    for (const auto& [kind, group] : CurrentClothModels)
        if (group)
            group->Revert();
}
