/*
 * Lets the local player place mines and turrets and blow his remote mines from HUD buttons. Clicks
 * and the per-frame refresh both go through one check of whether he may act now, and both count
 * from the items registered on the player, so no tally is kept here. A click works out a point and
 * a facing from the body's transform and hands them to the item launcher. The template builder at
 * the end creates the buttons and binds them to these handlers.
 */
#include "game/battle_ui/hud_item_buttons.h"

#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_sprite.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_manager.h"
#include "game/battle_ui/game_hud.h"
#include "game/ui/ref_remap.h"
#include "game/ui/template_widgets.h"
#include "game/weapons/items/item_launcher.h"
#include "game/weapons/items/mine_tracer.h"

namespace GameUI::HUD {
namespace {

// Relies on the order of the enum: each value from MINE_SPIDER to TURRET_TESLA counts as placed,
// so a kind inserted between them counts against the limit as well.
bool IsPlacedKind(WeaponType type) {
    const auto v = static_cast<uint8_t>(type);
    return v >= static_cast<uint8_t>(WeaponType::MINE_SPIDER) &&
           v <= static_cast<uint8_t>(WeaponType::TURRET_TESLA);
}

bool IsTurret(WeaponType type) {
    return type == WeaponType::TURRET_MACHINE_GUN || type == WeaponType::TURRET_TESLA;
}

// The horizontal part of the look; straight down or up looks ahead.
glm::vec3 Level(const glm::vec3& forward) {
    // A look of (0.6, -0.8, 0) becomes (1, 0, 0). Dividing by the length keeps the placing
    // distance the same however steeply the player looks.
    const glm::vec3 flat(forward.x, 0.0f, forward.z);
    const float length = glm::length(flat);
    return length > 1e-4f ? flat / length : glm::vec3(0, 0, 1);
}

// Null means that no button may act: no local player, a dead one, a zombie, or a HUD in another
// state than Play. A missing HUD does not forbid it.
CombatPlayer* PlacingPlayer() {
    KXPlayerManager* roster = PlayerManager::Instance();
    CombatPlayer* local = roster ? roster->LocalPlayer() : nullptr;
    if (!local || local->IsDead() || local->IsZombie())
        return nullptr;
    GameHUD* hud = GameHUD::Instance();
    if (hud && hud->PlayerState() != GameHUD::GameState::Play)
        return nullptr;
    return local;
}

}  // namespace

int32_t HUDItemPlaceButton::PlacedCount(const CombatPlayer& player) {
    int32_t n = 0;
    for (const auto& [stamp, item] : player.RegisteredItems())
        n += IsPlacedKind(item.type) ? 1 : 0;
    return n;
}

// Keeps the height of the feet. From (10, 0, 5) with a level look along +x the item goes to (11.5,
// 0, 5).
glm::vec3 HUDItemPlaceButton::PlacePoint(const glm::vec3& feet, const glm::vec3& forward) {
    return feet + Level(forward) * kPlaceDistance;
}

glm::vec3 HUDItemPlaceButton::Facing(WeaponType type, const glm::vec3& forward) {
    return IsTurret(type) ? Level(forward) : glm::vec3(0, 1, 0);
}

// Checks everything again, since the button's state dates from the last Update and the count may
// have changed since.
void HUDItemPlaceButton::OnPlaceBtnClick() {
    CombatPlayer* local = PlacingPlayer();
    if (!local || PlacedCount(*local) >= kMaxPlaced)
        return;
    const engine::Transform* body = local->transform();
    ItemLauncher::Place(*local, _itemType, PlacePoint(body->position(), body->forward()),
                        Facing(_itemType, body->forward()));
}

void HUDItemPlaceButton::Update() {
    CombatPlayer* local = PlacingPlayer();
    // Three placed items leave 1. Nobody to place for counts as 0 left, which disables the button
    // and shows 0.
    const int32_t left = local ? kMaxPlaced - PlacedCount(*local) : 0;
    if (engine::ui::UIButton* button = _button.Get()) {
        const bool enabled = left > 0;
        if (button->isEnabled() != enabled)
            button->SetIsEnabled(enabled);
    }
    // The label is written only when the number changes; the starting -1 makes the first count
    // from 0 to 4 be written. More than four registered items give a negative number, shown as 0.
    if (left == _shownLeft)
        return;
    _shownLeft = left;
    if (engine::ui::UILabel* label = _countLabel.Get())
        label->SetText(std::to_string(left < 0 ? 0 : left));
}

void HUDItemPlaceButton::OnCloned(const engine::CloneMap& map) {
    RemapRef(_button, map);
    RemapRef(_countLabel, map);
}

namespace {

bool IsDetonated(WeaponType type) {
    return type == WeaponType::MINE_REMOTE || type == WeaponType::MINE_ELECTRIC_REMOTE;
}

// The player's remote mines that a detonation blows: armed ones only.
std::vector<engine::Ref<MineRemoteTracer>> ArmedMines(const CombatPlayer& player) {
    // Refs rather than bare pointers, so that the caller can ask again for each mine after the
    // blows before it.
    std::vector<engine::Ref<MineRemoteTracer>> mines;
    for (const auto& [stamp, item] : player.RegisteredItems()) {
        // A registered item may have no object any more; it is passed over.
        engine::GameObject* object = item.object.Get();
        if (!object || !IsDetonated(item.type))
            continue;
        if (auto* mine = object->GetComponent<MineRemoteTracer>(); mine && mine->Active())
            mines.emplace_back(mine);
    }
    return mines;
}

}  // namespace

// Uses the same list as the detonation, so the button is enabled exactly when a click would find a
// mine.
int32_t HUDDetonateButton::ArmedRemoteMines(const CombatPlayer& player) {
    return static_cast<int32_t>(ArmedMines(player).size());
}

void HUDDetonateButton::OnDetonateBtnClick() {
    CombatPlayer* local = PlacingPlayer();
    if (!local)
        return;
    // Each blow unregisters its mine: the list is taken first.
    for (const auto& mine : ArmedMines(*local))
        if (MineRemoteTracer* m = mine.Get())
            m->BlowRemoteMine();
}

void HUDDetonateButton::Update() {
    CombatPlayer* local = PlacingPlayer();
    const bool enabled = local && ArmedRemoteMines(*local) > 0;
    if (engine::ui::UIButton* button = _button.Get(); button && button->isEnabled() != enabled)
        button->SetIsEnabled(enabled);
}

void HUDDetonateButton::OnCloned(const engine::CloneMap& map) {
    RemapRef(_button, map);
}

void BuildItemPlaceButtons(engine::GameObject* root) {
    using namespace TemplateWidgets;
    struct Kind {
        const char* name;
        glm::vec3 at;
        WeaponType type;
    };
    // Together with the detonate button these form a two by two block: steps of 140 between
    // buttons of 120 leave gaps of 20.
    const Kind kinds[] = {{"MineBtn", {420.0f, -230.0f, 0.0f}, WeaponType::MINE_TOUCH},
                          {"TurretBtn", {420.0f, -370.0f, 0.0f}, WeaponType::TURRET_TESLA},
                          {"RemoteMineBtn", {280.0f, -230.0f, 0.0f}, WeaponType::MINE_REMOTE}};
    for (const Kind& kind : kinds) {
        engine::GameObject* go = Child(root, kind.name, kind.at);
        // The component must exist before its button, which is bound to it as the target of the
        // click.
        auto* place = go->AddComponent<HUDItemPlaceButton>();
        place->_itemType = kind.type;
        place->_button = Button(go, "PlaceBtn", glm::vec3(0.0f), 120, 120, kind.name, place,
                                &HUDItemPlaceButton::OnPlaceBtnClick);
        place->_countLabel = Label(go, "Count", {40.0f, -40.0f, 0.0f}, 60, 28);
    }
    // Has no count label, as HUDDetonateButton only switches its button on and off.
    engine::GameObject* go = Child(root, "DetonateBtn", {280.0f, -370.0f, 0.0f});
    auto* detonate = go->AddComponent<HUDDetonateButton>();
    detonate->_button = Button(go, "PlaceBtn", glm::vec3(0.0f), 120, 120, "DetonateBtn", detonate,
                               &HUDDetonateButton::OnDetonateBtnClick);
}

}  // namespace GameUI::HUD
