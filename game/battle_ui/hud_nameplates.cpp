/*
 * Keeps a plate above a remote player and turns arrows towards targets. AttachTo finds or builds
 * the plate and ties it to the player's events, so that a spawn fills and shows it and a death
 * hides it. Show and Hide switch the gathered renderers together; LateUpdate then decides anew
 * each frame whether the name can be read, and turns the plate to the camera. The arrows do not
 * depend on the plates: they work out their turn and scale from Me and Target, and stay as they
 * are while either is missing.
 */
#include "game/battle_ui/hud_nameplates.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/render/renderer.h"
#include "engine/render/text_mesh.h"
#include "engine/ui/ui_progress_bar.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_manager.h"
#include "game/battle_ui/game_hud.h"
#include "game/social/bad_world_filter.h"
#include "game/ui/ref_remap.h"

namespace GameUI {

// [SECTION] Nameplate

EnemyInfo::EnemyInfo() : _lastTargetTime(engine::Time::utcNowTicks()) {}

EnemyInfo* EnemyInfo::AttachTo(CombatPlayer& player) {
    engine::GameObject* body = player.gameObject();
    EnemyInfo* info = body->GetComponentInChildren<EnemyInfo>(true);
    if (!info) {
        engine::GameObject* plate = engine::GameObject::Create("EnemyInfo");
        plate->transform()->SetParent(body->transform(), false);
        plate->transform()->SetLocalPosition({0.0f, 2.2f, 0.0f});
        // The plate stays inactive while it is built, because Awake looks for the icon and reads
        // userName to find the name's renderer; both must be in place before it is switched on.
        plate->SetActive(false);
        engine::GameObject* name = engine::GameObject::Create("UserName");
        name->transform()->SetParent(plate->transform(), false);
        auto* text = name->AddComponent<engine::TextMesh>();
        name->AddComponent<engine::MeshRenderer>()->SetMaterial(
            std::make_shared<engine::Material>("NameplateText"));
        engine::GameObject* icon = engine::GameObject::Create("nemesis");
        icon->transform()->SetParent(plate->transform(), false);
        icon->transform()->SetLocalPosition({0.0f, 0.4f, 0.0f});
        icon->AddComponent<engine::MeshRenderer>();
        info = plate->AddComponent<EnemyInfo>();
        info->userName = text;
        plate->SetActive(true);
    }
    // A body that keeps its plate comes through here again, so the old subscriptions go first;
    // otherwise one event would be handled twice.
    info->_playerEvents->Clear();
    *info->_playerEvents += player.OnSpawnPlayer.Subscribe(engine::Bind(info, &EnemyInfo::Fill));
    *info->_playerEvents += player.OnKillPlayer.Subscribe(engine::Bind(info, &EnemyInfo::OnKilled));
    *info->_playerEvents += player.OnDominatorChanged.Subscribe(
        [info](CombatPlayer* p) { info->SetDomination(p && p->DominationIconShown()); });
    // A living player may have spawned before the subscriptions were made, so the plate is filled
    // at once instead of waiting for the next spawn.
    if (!player.IsDead())
        info->Fill(&player);
    else
        info->Hide();
    return info;
}

void EnemyInfo::Fill(CombatPlayer* player) {
    if (!player)
        return;
    SetName(player->Name());
    SetTeam(player->Team());
    // Show enables all the gathered renderers, which can include the icon's, so SetDomination has
    // to come after it to give the icon its real state.
    Show();
    SetDomination(player->DominationIconShown());
}

void EnemyInfo::OnKilled(CombatPlayer*) {
    Hide();
    SetDomination(false);
}

void EnemyInfo::Awake() {
    _renderers.clear();
    for (engine::Renderer* r : gameObject()->GetComponentsInChildren<engine::Renderer>())
        _renderers.emplace_back(r);
    engine::MeshRenderer* nemesis = nullptr;
    for (engine::MeshRenderer* r : gameObject()->GetComponentsInChildren<engine::MeshRenderer>())
        if (r->gameObject()->name() == "nemesis")
            nemesis = r;
    if (nemesis) {
        dominationIcon = nemesis;
        nemesis->SetEnabled(false);
        nemesis->gameObject()->SetActive(false);
    }
    if (engine::TextMesh* text = userName.Get())
        _userNameRenderer = text->gameObject()->GetComponent<engine::Renderer>();
}

void EnemyInfo::SetName(const std::string& name) {
    if (engine::TextMesh* text = userName.Get()) {
        text->SetText(BadWorldFilter::CheckLite(name));
        text->SetCharacterSize(0.2f);
    }
}

void EnemyInfo::SetTeam(int32_t team) {
    // The team is stored even when it has no colour, since NameReadable compares it; a team
    // outside 0 to 2 leaves the name's colour as it was.
    _team = team;
    if (team < 0 || team >= static_cast<int32_t>(kTeamColours.size()))
        return;
    if (engine::Renderer* r = _userNameRenderer.Get())
        if (engine::Material* m = r->material())
            m->SetColor("_Color", kTeamColours[static_cast<size_t>(team)]);
}

void EnemyInfo::SetDomination(bool isDominator) {
    if (engine::MeshRenderer* icon = dominationIcon.Get()) {
        icon->gameObject()->SetActive(isDominator);
        icon->SetEnabled(isDominator);
    }
}

void EnemyInfo::SetLife(float value) {
    if (engine::ui::UIProgressBar* bar = lifeBar.Get())
        bar->SetValue(value);
}

void EnemyInfo::Show() {
    for (const auto& r : _renderers)
        if (r)
            r->SetEnabled(true);
    _show = true;
}

void EnemyInfo::Hide() {
    for (const auto& r : _renderers)
        if (r)
            r->SetEnabled(false);
    _show = false;
}

void EnemyInfo::SetIsTarget(bool value) {
    _isTarget = value;
    _lastTargetTime = engine::Time::utcNowTicks();
}

bool EnemyInfo::IsTarget() {
    // The mark lapses on reading, once more than TargetSetPeriod ticks have passed since the last
    // SetIsTarget. To stay marked, a target must be set again within that period.
    if (_isTarget && engine::Time::utcNowTicks() - _lastTargetTime > TargetSetPeriod)
        _isTarget = false;
    return _isTarget;
}

bool EnemyInfo::NameReadable() const {
    KXPlayerManager* roster = PlayerManager::Instance();
    const CombatPlayer* local = roster ? roster->LocalPlayer() : nullptr;
    if (!local || GameHUD::TutorialActive() || !_show)
        return false;
    // A dead local player can read the names of both sides, a living one just those of the same
    // team. Team 0 does not count as shared, so two living players in team 0 cannot read each
    // other's names.
    return local->IsDead() || (_team == local->Team() && _team != 0);
}

bool EnemyInfo::NameShown() const {
    const engine::Renderer* r = _userNameRenderer.Get();
    return r && r->enabled();
}

void EnemyInfo::LateUpdate() {
    KXPlayerManager* roster = PlayerManager::Instance();
    if (!roster || !roster->LocalPlayer())
        return;
    // This overrides what Show did to the name's renderer; the other renderers keep the state that
    // Show, Hide or SetDomination gave them.
    if (engine::Renderer* r = _userNameRenderer.Get())
        r->SetEnabled(NameReadable());
    if (engine::GameObject* camera = roster->ActiveCamera())
        transform()->LookAt(camera->transform()->position());
}

void EnemyInfo::OnCloned(const engine::CloneMap& map) {
    RemapRef(lifeBar, map);
    RemapRef(userName, map);
    RemapRef(dominationIcon, map);
}

// [SECTION] Pointers

float TargetPointer::AngleTo(const glm::vec3& forward, const glm::vec3& d) {
    // The height difference is dropped, so a target straight above or below has no direction and
    // gives 0.
    const glm::vec3 h{d.x, 0.0f, d.z};
    const float lf = glm::length(forward);
    const float lh = glm::length(h);
    if (lf < 1e-6f || lh < 1e-6f)
        return 0.0f;
    const float c = std::clamp(glm::dot(forward, h) / (lf * lh), -1.0f, 1.0f);
    float a = glm::degrees(std::acos(c));
    // The arc cosine gives just the size of the turn; the cross product gives the side. With
    // forward (0, 0, 1) and a target at (1, 0, 0) its y is 1, so 90 becomes -90.
    if (glm::cross(forward, h).y > 0)
        a = -a;
    return a;
}

float TargetPointer::PointerScale(float distance) {
    // The scale falls from 0.1 at distance 0 to 0.08 at 100 and stays at 0.05 from 250 on, so a
    // far arrow neither vanishes nor goes negative.
    return std::max((500.0f - distance) / 5000.0f, 0.05f);
}

void TargetPointer::LateUpdate() {
    engine::Transform* me = Me.Get();
    engine::Transform* target = Target.Get();
    if (!me || !target)
        return;
    const glm::vec3 d = target->position() - me->position();
    angle = AngleTo(me->forward(), d);
    transform()->SetEulerAngles({0.0f, 0.0f, angle});
    if (engine::Transform* part = pointer.Get()) {
        const float s = PointerScale(glm::length(d));
        part->SetLocalScale({s, 1.0f, s});
    }
}

engine::Material* TargetPointer::Tint() {
    // The first child with a renderer under it supplies both the tint and the part that LateUpdate
    // scales. The find is cached; while there is none, the next call searches again.
    if (!_tintRenderer.Get()) {
        for (engine::Transform* child : transform()->children()) {
            auto found = child->gameObject()->GetComponentsInChildren<engine::Renderer>(true);
            if (!found.empty()) {
                _tintRenderer = found.front();
                pointer = found.front()->transform();
                break;
            }
        }
    }
    engine::Renderer* r = _tintRenderer.Get();
    return r ? r->material() : nullptr;
}

void TargetPointer::SetColor(const glm::vec4& colour) {
    if (engine::Material* m = Tint())
        m->SetColor("_TintColor", colour);
}

void FlagPointer::SetAlpha(float alpha) {
    if (engine::Material* m = Tint()) {
        glm::vec4 c = m->GetColor("_TintColor");
        c.a = alpha;
        m->SetColor("_TintColor", c);
    }
}

void TargetPointer::OnCloned(const engine::CloneMap& map) {
    RemapRef(Me, map);
    RemapRef(Target, map);
    RemapRef(pointer, map);
    RemapRef(_tintRenderer, map);
}

}  // namespace GameUI
