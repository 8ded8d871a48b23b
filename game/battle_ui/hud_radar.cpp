/*
 * Keeps one dot per tracked player and moves it to match that player's place relative to the local
 * player. Each LateUpdate first brings the tracked list in line with the roster and then places
 * the dots. Visibility runs on a separate path: Noize records a time for the noisy player and asks
 * the HUD manager to show the dot, and HighlightTask counts the times down and asks it to hide the
 * dot again. The times sit in one static list, and the countdown task runs on the player manager,
 * not on a panel. Dots do not move until Init has supplied the local player's transform.
 */
#include "game/battle_ui/hud_radar.h"

#include <algorithm>
#include <utility>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/statics.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_widget.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_manager.h"
#include "game/battle_ui/game_ui_manager.h"
#include "game/battle_ui/hud_manager.h"
#include "game/ui/ref_remap.h"

namespace GameUI::HUD {

// [SECTION] Points

RadarPoint::RadarPoint(engine::Transform* target, engine::Transform* point)
    : _according(target), _point(point) {}

// DestroyImmediate takes the object out of the parent's children at once. With a deferred destroy,
// TakePoint could find the dying child unheld in the same frame and hand it to another player.
void RadarPoint::DestroyPoint() {
    _according = nullptr;
    if (engine::Transform* point = _point.Get())
        engine::DestroyImmediate(point->gameObject());
    _point = nullptr;
}

void HUDRadarPanel::Init(engine::Transform* relatedTransform) {
    _relatedTransform = relatedTransform;
}

// A tracked player that is gone resolves to null, so a null target would match its entry; the
// target check keeps null from finding anything. The returned pointer goes into the vector and
// holds only until the next add or remove.
RadarPoint* HUDRadarPanel::Find(const engine::Transform* target) {
    for (RadarPoint& point : *_targets)
        if (target && point.accordingTransform() == target)
            return &point;
    return nullptr;
}

bool HUDRadarPanel::IsContainTarget(const engine::Transform* target) const {
    return PointOf(target) != nullptr;
}

engine::Transform* HUDRadarPanel::PointOf(const engine::Transform* target) const {
    for (const RadarPoint& point : *_targets)
        if (target && point.accordingTransform() == target)
            return point.radarPoint();
    return nullptr;
}

void HUDRadarPanel::Awake() {
    KeepTemplate();
}

// Runs from Awake and again from TakePoint, so a parent with no child at Awake can still supply
// the pattern later. While a pattern is held, further calls change nothing.
void HUDRadarPanel::KeepTemplate() {
    engine::Transform* parent = _pointsParent.Get();
    if (!_pointTemplate.Get() && parent && parent->childCount() > 0) {
        _pointTemplate = parent->GetChild(0);
        _pointTemplate->gameObject()->SetActive(false);
    }
}

engine::Transform* HUDRadarPanel::TakePoint() {
    KeepTemplate();
    engine::Transform* parent = _pointsParent.Get();
    engine::Transform* pattern = _pointTemplate.Get();
    if (!parent || !pattern) {
        engine::Log::Error("childCount is zero");
        return nullptr;
    }
    // A child no tracked player holds is free again; the template is never
    // handed out, so the radar keeps making points after every player left.
    for (engine::Transform* child : parent->children()) {
        if (child == pattern)
            continue;
        bool taken = false;
        for (const RadarPoint& point : *_targets)
            taken = taken || point.radarPoint() == child;
        if (!taken)
            return child;
    }
    // Reached when every child except the pattern is held. With the pattern and two held dots
    // under the parent, the loop finds none free and a third dot is made here.
    engine::GameObject* copy = engine::Instantiate(pattern->gameObject(), parent);
    copy->transform()->SetLocalScale(glm::vec3(1.0f));
    return copy->transform();
}

void HUDRadarPanel::AddRadarTarget(engine::Transform* target) {
    // A second add changes nothing, which TrackLivingPlayers relies on as it calls this for every
    // living remote player each frame. The new dot stays hidden until ShowTarget turns it on.
    if (!target || IsContainTarget(target))
        return;
    engine::Transform* point = TakePoint();
    if (!point)
        return;
    point->gameObject()->SetActive(false);
    _targets->emplace_back(target, point);
}

void HUDRadarPanel::RemoveRadarTarget(const engine::Transform* target) {
    auto it = std::find_if(_targets->begin(), _targets->end(), [target](const RadarPoint& point) {
        return target && point.accordingTransform() == target;
    });
    if (it == _targets->end())
        return;
    // RadarPoint has no destructor that destroys its dot, so erasing the entry alone would leave
    // the object under the parent.
    it->DestroyPoint();
    _targets->erase(it);
}

void HUDRadarPanel::ClearRadar() {
    for (RadarPoint& point : *_targets)
        point.DestroyPoint();
    _targets->clear();
}

void HUDRadarPanel::ShowTarget(engine::Transform* target) {
    // A noise of a player who is not tracked yet tracks it, so that its point
    // is placed and can be hidden again.
    AddRadarTarget(target);
    if (RadarPoint* point = Find(target))
        if (engine::Transform* dot = point->radarPoint())
            dot->gameObject()->SetActive(true);
}

// The entry stays, and UpdateTargets keeps moving the hidden dot, so the next noise shows it in
// its current place.
void HUDRadarPanel::HideTarget(const engine::Transform* target) {
    if (RadarPoint* point = Find(target))
        if (engine::Transform* dot = point->radarPoint())
            dot->gameObject()->SetActive(false);
}

void HUDRadarPanel::UpdateTargets() {
    engine::Transform* me = _relatedTransform.Get();
    engine::ui::UIWidget* borders = _bordersWidget.Get();
    if (!me || !borders || !_pointsParent.Get() || _targets->empty())
        return;
    engine::Transform* frame = borders->transform();
    const float halfW = static_cast<float>(borders->width()) * 0.5f;
    const float halfH = static_cast<float>(borders->height()) * 0.5f;
    // Goes from last to first, so erasing entry i shifts only entries that were already handled.
    for (size_t i = _targets->size(); i-- > 0;) {
        RadarPoint& entry = (*_targets)[i];
        engine::Transform* player = entry.accordingTransform();
        engine::Transform* dot = entry.radarPoint();
        // Ends the pair when either side is gone. TrackLivingPlayers cannot do this for a player
        // who left, because it only looks at players still in the roster.
        if (!player || !dot) {
            entry.DestroyPoint();
            _targets->erase(_targets->begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // An inactive player keeps its entry, and its dot stays where it was last placed.
        if (!player->gameObject()->activeSelf())
            continue;
        // Undoing the local player's rotation gives the offset in that player's own axes, with z
        // ahead. On the frame z becomes up and height is dropped: a player 10 units ahead and 4
        // along x lands at (4, 10).
        const glm::vec3 offset =
            glm::inverse(me->rotation()) * (player->position() - me->position());
        dot->SetPosition(frame->TransformPoint({offset.x, offset.z, 0.0f}));
        glm::vec3 local = dot->localPosition();
        // Keeps a far player on the edge of the rectangle: with a width of 200, an x of 340
        // becomes 100. Each axis is clamped alone, so a player far away on both ends up in a
        // corner.
        local.x = std::clamp(local.x, -halfW, halfW);
        local.y = std::clamp(local.y, -halfH, halfH);
        dot->SetLocalPosition(local);
    }
}

void HUDRadarPanel::TrackLivingPlayers() {
    KXPlayerManager* roster = PlayerManager::Instance();
    if (!roster)
        return;
    const CombatPlayer* local = roster->LocalPlayer();
    for (const auto& [actor, ref] : roster->Players()) {
        CombatPlayer* player = ref.Get();
        if (!player || player == local)
            continue;
        // A point from spawn to death; a respawn gets a fresh one.
        if (player->IsDead())
            RemoveRadarTarget(player->transform());
        else
            AddRadarTarget(player->transform());
    }
}

void HUDRadarPanel::LateUpdate() {
    // Tracking comes first, so a player added in this frame is also placed in it.
    TrackLivingPlayers();
    UpdateTargets();
}

// Points the references set in the template at the clone's own objects. _relatedTransform is not
// among them; Init supplies it.
void HUDRadarPanel::OnCloned(const engine::CloneMap& map) {
    RemapRef(_pointsParent, map);
    RemapRef(_bordersWidget, map);
    RemapRef(_pointTemplate, map);
}

// [SECTION] Noise

namespace {

struct Highlight {
    engine::Ref<engine::Transform> target;
    float time = 0;
};

struct NoiseList {
    std::vector<Highlight> entries;
    engine::TaskHandle routine;
    engine::Ref<engine::Component> host;
};

NoiseList& Noise() {
    static NoiseList list;
    static engine::StaticReset reset{"GameUI.HUD.RadarConfiguration",
                                     [] { RadarConfiguration::Reset(); }};
    return list;
}

HUDManager* Facade() {
    GameUIManager* root = GameUIManager::Instance();
    return root ? root->HUD() : nullptr;
}

engine::Task HighlightTask() {
    for (;;) {
        NoiseList& list = Noise();
        // The task lives only while there are entries. It clears its own handle on the way out,
        // and the next noise starts a new task.
        if (list.entries.empty()) {
            list.routine = {};
            co_return;
        }
        const float dt = engine::Time::deltaTime();
        for (size_t i = list.entries.size(); i-- > 0;) {
            Highlight& entry = list.entries[i];
            entry.time -= dt;
            engine::Transform* target = entry.target.Get();
            // An entry ends when its time runs out or its player is gone. In the second case there
            // is no transform left to hide by, so the entry is just erased.
            if (entry.time > 0 && target)
                continue;
            if (HUDManager* hud = Facade(); hud && target)
                hud->HideRadarTarget(target);
            list.entries.erase(list.entries.begin() + static_cast<std::ptrdiff_t>(i));
        }
        co_await engine::NextFrame();
    }
}

}  // namespace

void RadarConfiguration::Noize(engine::Transform* noizeFrom) {
    if (!noizeFrom)
        return;
    NoiseList& list = Noise();
    auto it = std::find_if(list.entries.begin(), list.entries.end(),
                           [noizeFrom](const Highlight& h) { return h.target.Get() == noizeFrom; });
    // Noise adds up to a cap: a second noise 1 s after the first gives 3.5 + 4.5 = 8 s, and a
    // third right after it would give 12.5 and is cut to 9.
    if (it != list.entries.end())
        it->time = std::clamp(it->time + targetHighlightTime, 0.0f, maxHighlightTime);
    else
        list.entries.push_back({noizeFrom, targetHighlightTime});
    if (HUDManager* hud = Facade())
        hud->ShowRadarTarget(noizeFrom);
    // Every noise restarts the task, so it moves to the current player manager if that has
    // changed. The old task is stopped first, because two running at once would each subtract the
    // frame time and use up the highlight twice as fast.
    if (engine::Component* host = list.host.Get(); host && list.routine.IsRunning())
        host->StopTask(list.routine);
    list.routine = {};
    KXPlayerManager* roster = PlayerManager::Instance();
    list.host = roster;
    if (roster)
        list.routine = roster->StartTask(HighlightTask());
}

float RadarConfiguration::Remaining(const engine::Transform* target) {
    for (const Highlight& entry : Noise().entries)
        if (target && entry.target.Get() == target)
            return entry.time;
    return 0;
}

void RadarConfiguration::Reset() {
    NoiseList& list = Noise();
    // The stop must come before the list is replaced, since the host and handle it needs are
    // stored in that list.
    if (engine::Component* host = list.host.Get(); host && list.routine.IsRunning())
        host->StopTask(list.routine);
    list = {};
}

}  // namespace GameUI::HUD
