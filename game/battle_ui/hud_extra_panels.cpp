/*
 * Builds parts of the HUD template in code: the message table's line, the kill medals and streak
 * banner, the radar and the two objective panels. Each builder creates the objects, adds the
 * component that runs them, points its fields at the new widgets and stores the component on the
 * HUD controller; the message table's panel is found on its own object instead. The controls to be
 * made draggable and the radar's panel are not created here, so they must exist before
 * BuildHudRewardAndModePanels runs. What should stay out of sight until needed is built inactive.
 */
#include "game/battle_ui/hud_extra_panels.h"

#include <string>

#include <glm/vec3.hpp>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/tweens.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_table.h"
#include "engine/ui/ui_widget.h"
#include "game/battle_ui/hud_controller.h"
#include "game/battle_ui/hud_kill_reward.h"
#include "game/battle_ui/hud_layout.h"
#include "game/battle_ui/hud_mode_panels.h"
#include "game/battle_ui/hud_radar.h"
#include "game/battle_ui/message_table.h"
#include "game/ui/template_widgets.h"

namespace GameUI {
namespace {

using engine::GameObject;
using namespace TemplateWidgets;

constexpr glm::vec3 kCentre{0.0f};
// Used as a count: team indexes 0 to 2 name the child objects and end the names of their sprites.
constexpr int32_t kTeamColours = 3;
// Tied to the 45 degree step in BuildControlPointPanel: eight segments make the full 360, so the
// two have to change together.
constexpr int32_t kSegments = 8;

// Builds one medal of either item type; Item must have the _mainWidget, _graphic, _text and
// _savedOriginPosition fields filled below. The medal is returned inactive, so its user has to
// activate it.
template <class Item>
Item* Medal(GameObject* parent, const char* name, glm::vec3 at) {
    GameObject* go = Child(parent, name, at);
    auto* item = go->AddComponent<Item>();
    engine::ui::UISprite* frame = Sprite(go, "Frame", kCentre, 220, 120, "MedalFrame");
    item->_mainWidget = frame;
    item->_graphic = Sprite(go, "Icon", {0.0f, 20.0f, 0.0f}, 96, 96, "MedalKill");
    // The template keyword is needed because the type of item depends on Item; without it the
    // compiler would read the angle bracket as a comparison.
    auto* grow = item->_graphic->gameObject()->template AddComponent<engine::ui::TweenScale>();
    grow->from = glm::vec3(1.6f);
    grow->to = glm::vec3(1.0f);
    // The tween is left disabled so that the shrink from 1.6 to 1.0 waits until it is enabled.
    grow->SetEnabled(false);
    item->_text = Label(go, "Caption", {0.0f, -50.0f, 0.0f}, 320, 32);
    // Keeps the position the medal was created at, so it is still known after the medal has been
    // moved.
    item->_savedOriginPosition = at;
    go->SetActive(false);
    return item;
}

void BuildKillReward(GameObject* hud, HUDController* ctrl) {
    GameObject* go = Child(hud, "KillReward", {0.0f, 260.0f, 0.0f});
    auto* reward = go->AddComponent<HUD::HUDKillReward>();
    auto* centre = Medal<HUD::HUDKillRewardItem>(go, "CenterMedal", kCentre);
    // The rolling medal is a sibling of the centre one, 260 units to its right, not its child, so
    // hiding the centre medal does not hide it. It is reached only through the centre item's
    // field.
    centre->rollingItem = Medal<HUD::HUDKillRewardRollingItem>(go, "RollingMedal", {260.0f, 0, 0});
    reward->rewardItem = centre;
    ctrl->_killReward = reward;

    GameObject* streak = Child(hud, "KillStreak", {0.0f, 160.0f, 0.0f});
    auto* banner = streak->AddComponent<HUD::HUDKillStreak>();
    banner->_background = Sprite(streak, "Background", kCentre, 600, 80, "KillStreakBack");
    engine::ui::UILocalize* term =
        Term(streak, "Label", kCentre, 560, 40, "Battlescreens/KillStreakType.FirstBlood");
    banner->_labelLocalization = term;
    // The label sits on the same object as the localizer, so it is fetched from there rather than
    // created a second time.
    banner->_label = term->gameObject()->GetComponent<engine::ui::UILabel>();
    streak->SetActive(false);
    ctrl->_killStreak = banner;
}

// Unlike the other panels, the radar is added to an object the template already holds. Without
// that object, _radar stays unset.
void BuildRadar(HUDController* ctrl) {
    GameObject* panel = ctrl->_radarPanel.Get();
    if (!panel)
        return;
    auto* radar = panel->AddComponent<HUD::HUDRadarPanel>();
    // One local unit of the borders per world unit: a rectangle of 60 by 60
    // world units around the player.
    engine::ui::UISprite* borders = Sprite(panel, "Borders", kCentre, 60, 60, "RadarBack");
    // The scale enlarges the picture without changing the local units: a target 10 world units
    // away lies 10 local units from the centre, drawn 30 panel units out. The points are children
    // of the borders, so they grow too, from 4 to 12.
    borders->transform()->SetLocalScale(glm::vec3(3.0f));
    GameObject* points = Child(borders->gameObject(), "Points", kCentre);
    Sprite(points, "Point", kCentre, 4, 4, "RadarPoint");
    radar->_bordersWidget = borders;
    radar->_pointsParent = points->transform();
    ctrl->_radar = radar;
}

void BuildFlagPanel(GameObject* hud, HUDController* ctrl) {
    GameObject* go = Child(hud, "FlagCapturePanel", {0.0f, 470.0f, 0.0f});
    auto* panel = go->AddComponent<HUD::HUDFlagCapturePanel>();
    for (const char* side : {"BlueTeam", "RedTeam"}) {
        // Decides both the side, blue at -120 and red at 120, and which of the panel's two team
        // fields receives the object at the end of the loop.
        const bool blue = std::string(side) == "BlueTeam";
        GameObject* team = Child(go, side, {blue ? -120.0f : 120.0f, 0.0f, 0.0f});
        for (const char* state : {"Home", "Stolen", "OnSpot"}) {
            // Each state has a flag sprite of its own, named after it, so "Stolen" uses
            // "FlagStolen". A change of state means switching children, not swapping one sprite's
            // picture.
            engine::ui::UISprite* flag =
                Sprite(team, state, kCentre, 64, 64, (std::string("Flag") + state).c_str());
            // Both flags start at home.
            flag->gameObject()->SetActive(std::string(state) == "Home");
        }
        (blue ? panel->blueTeam : panel->redTeam) = team->transform();
    }
    // Hidden as a whole; the flags' own active states above take effect once the panel is shown.
    go->SetActive(false);
    ctrl->_flagPanel = panel;
}

void BuildControlPointPanel(GameObject* hud, HUDController* ctrl) {
    GameObject* go = Child(hud, "ControllPointPanel", {0.0f, 470.0f, 0.0f});
    auto* panel = go->AddComponent<HUD::HUDControllPointPanel>();
    // The three points stand 140 apart around the centre, at -140, 0 and 140. Another sign would
    // need a new start to stay centred.
    float x = -140.0f;
    for (const char* sign : {"A", "B", "C"}) {
        GameObject* point = Child(go, sign, {x, 0.0f, 0.0f});
        x += 140.0f;
        auto* controller = point->AddComponent<HUD::CPMSignatureController>();
        GameObject* signs = Child(point, "Signs", kCentre);
        for (int32_t team = 0; team < kTeamColours; ++team)
            Sprite(signs, std::to_string(team).c_str(), kCentre, 64, 64,
                   ("PointSign" + std::to_string(team)).c_str());
        GameObject* segs = Child(point, "Segs", kCentre);
        for (int32_t s = 0; s < kSegments; ++s) {
            GameObject* seg = Child(segs, ("Seg" + std::to_string(s)).c_str(), kCentre);
            // Only the segment's parent is turned. Its bars sit 40 units up in the turned space,
            // so the turns spread them over a circle of radius 40: segment 2 turns by -90 degrees
            // and lands a quarter of the way round.
            seg->transform()->SetLocalEulerAngles({0.0f, 0.0f, -45.0f * static_cast<float>(s)});
            for (int32_t team = 0; team < kTeamColours; ++team) {
                engine::ui::UISprite* colour =
                    Sprite(seg, std::to_string(team).c_str(), {0.0f, 40.0f, 0.0f}, 24, 12,
                           ("PointSeg" + std::to_string(team)).c_str());
                // Every colour of every segment starts off, so a new point shows no progress. The
                // three colours of a segment share one place, so one at most should be on at a
                // time.
                colour->gameObject()->SetActive(false);
            }
        }
        controller->signs = signs->transform();
        controller->segs = segs->transform();
    }
    go->SetActive(false);
    ctrl->_controlPointPanel = panel;
}

// The controls the player may place: each carries a draggable item; the
// zombie's buttons take the places of the buttons they stand in for.
void MakeDraggable(GameObject* hud) {
    using GameHUDConstructor::DraggableItemWithWidgetBounds;
    // The controls are found by name among the HUD's children. One that is missing or renamed is
    // skipped without a word and simply can't be dragged.
    for (const char* name :
         {"FireBtn", "JumpBtn", "CrouchBtn", "ReverseBtn", "GrenadeBtn", "LeftJoystick",
          "LeftSideAnchor", "HealthBars", "RadarPanel", "WeaponPanel"})
        if (engine::Transform* t = hud->transform()->Find(name))
            t->gameObject()->AddComponent<DraggableItemWithWidgetBounds>();
    // This pass has to follow the loop above, which gives the followed buttons the items that the
    // zombie's buttons link to.
    const std::pair<const char*, const char*> followers[] = {{"ZombieFireBtn", "FireBtn"},
                                                             {"ZombieJumpBtn", "JumpBtn"},
                                                             {"ZombieSpitBtn", "GrenadeBtn"}};
    for (const auto& [name, followed] : followers) {
        engine::Transform* t = hud->transform()->Find(name);
        engine::Transform* f = hud->transform()->Find(followed);
        if (!t || !f)
            continue;
        auto* item = t->gameObject()->AddComponent<DraggableItemWithWidgetBounds>();
        item->_followedItem = f->gameObject()->GetComponent<DraggableItemWithWidgetBounds>();
    }
}

}  // namespace

// Makes a single column table with one inactive line in it. The panel keeps the table, not the
// line, so the line is reached as the table's child.
void BuildMessageTableLines(GameObject* messageTable) {
    if (!messageTable)
        return;
    auto* panel = messageTable->AddComponent<MessageTablePanel>();
    GameObject* tableObj = Child(messageTable, "Table", {-700.0f, 250.0f, 0.0f});
    auto* table = tableObj->AddComponent<engine::ui::UITable>();
    table->columns = 1;
    GameObject* line = Child(tableObj, "Line", kCentre);
    auto* item = line->AddComponent<MessageTableItem>();
    item->_message = Label(line, "Text", kCentre, 500, 28);
    line->SetActive(false);
    panel->table = table;
}

// Both pointers must be valid, as neither is checked, and the controller's _radarPanel must
// already be set for the radar to be built.
void BuildHudRewardAndModePanels(GameObject* hud, HUDController* ctrl) {
    MakeDraggable(hud);
    BuildKillReward(hud, ctrl);
    BuildRadar(ctrl);
    BuildFlagPanel(hud, ctrl);
    BuildControlPointPanel(hud, ctrl);
}

}  // namespace GameUI
