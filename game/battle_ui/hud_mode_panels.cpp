/*
 * Draws objective state by switching template children on and off, so the children's names and
 * order are the contract with the template. A flag side shows the child named after the state,
 * while a control point picks its sign by index and lights ring segments by progress. Calls for a
 * point go through the panel, which finds the point's controller by sign in a map filled once in
 * Awake. On and off requests that come earlier are kept and applied there.
 */
#include "game/battle_ui/hud_mode_panels.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "game/ui/ref_remap.h"

namespace GameUI::HUD {
namespace {

// A null object is ignored, and one already in the wanted state is left alone, so repeated updates
// do not call SetActive again.
void SetActive(engine::GameObject* go, bool active) {
    if (go && go->activeSelf() != active)
        go->SetActive(active);
}

}  // namespace

// [SECTION] Flags

std::string HUDFlagCapturePanel::GetTeamFlagStateDescription(ScoreTeam::FlagState state) {
    switch (state) {
        case ScoreTeam::FlagState::None:
            return "Home";
        case ScoreTeam::FlagState::Captured:
            return "Stolen";
        case ScoreTeam::FlagState::Droped:
            return "OnSpot";
    }
    // A value outside the three states gives a name that none of the template's state children
    // has, so SetTeamFlagState hides them all.
    return "Unkonwn state";
}

void HUDFlagCapturePanel::SetTeamFlagState(ScoreTeam::FlagState state, int32_t team) {
    // Captured for team 2 takes the red side and switches "Stolen" on and its siblings off; team 0
    // or 1 takes the blue side.
    engine::Transform* side = team > 1 ? redTeam.Get() : blueTeam.Get();
    if (!side)
        return;
    const std::string shown = GetTeamFlagStateDescription(state);
    for (engine::Transform* child : side->children())
        SetActive(child->gameObject(), child->gameObject()->name() == shown);
}

void HUDFlagCapturePanel::OnCloned(const engine::CloneMap& map) {
    RemapRef(blueTeam, map);
    RemapRef(redTeam, map);
}

// [SECTION] One control point

const std::string& CPMSignatureController::sign() const {
    return gameObject()->name();
}

void CPMSignatureController::SetSignColor(int32_t team) {
    engine::Transform* all = signs.Get();
    if (!all)
        return;
    // A negative team shows sign 0, and a team past the last sign matches no index, which hides
    // them all.
    const size_t shown = static_cast<size_t>(std::max(team, 0));
    for (size_t i = 0; i < all->childCount(); ++i)
        SetActive(all->GetChild(i)->gameObject(), i == shown);
}

void CPMSignatureController::SetProgress(float normalizedProgress, int32_t team) {
    engine::Transform* ring = segs.Get();
    if (!ring)
        return;
    const auto n = static_cast<int32_t>(ring->childCount());
    // Outside 0..1 (or not a number) the ring is empty or full, never more.
    const float progress =
        std::isfinite(normalizedProgress) ? std::clamp(normalizedProgress, 0.0f, 1.0f) : 0.0f;
    // The count rounds down: with 10 segments and a progress of 0.35, 3.5 becomes 3, so segments 9
    // to 3 are cleared and 0 to 2 are lit.
    _localProgress = static_cast<int32_t>(static_cast<float>(n) * progress);
    for (int32_t i = n - 1; i >= _localProgress; --i)
        UnsetTeamOnSeg(static_cast<size_t>(i));
    for (int32_t i = 0; i < _localProgress; ++i)
        SetTeamOnSeg(static_cast<size_t>(i), team);
}

void CPMSignatureController::SetTeamOnSeg(size_t index, int32_t team) {
    engine::Transform* ring = segs.Get();
    if (!ring || index >= ring->childCount())
        return;
    const std::string name = std::to_string(team);
    for (engine::Transform* colour : ring->GetChild(index)->children())
        SetActive(colour->gameObject(), colour->gameObject()->name() == name);
}

void CPMSignatureController::UnsetTeamOnSeg(size_t index) {
    engine::Transform* ring = segs.Get();
    if (!ring || index >= ring->childCount())
        return;
    for (engine::Transform* colour : ring->GetChild(index)->children())
        SetActive(colour->gameObject(), false);
}

void CPMSignatureController::SetSegsColor(int32_t team) {
    engine::Transform* ring = segs.Get();
    if (!ring)
        return;
    for (size_t i = 0; i < ring->childCount(); ++i)
        for (engine::Transform* colour : ring->GetChild(i)->children())
            SetActive(colour->gameObject(), static_cast<int32_t>(i) == team);
}

void CPMSignatureController::OnEnable() {
    // A point that is off switches itself off again when its parent shows.
    if (!_enableState)
        gameObject()->SetActive(false);
}

void CPMSignatureController::OnCloned(const engine::CloneMap& map) {
    RemapRef(signs, map);
    RemapRef(segs, map);
}

// [SECTION] The panel

void HUDControllPointPanel::Awake() {
    if (_registered)
        return;
    _registered = true;
    for (CPMSignatureController* controller :
         gameObject()->GetComponentsInChildren<CPMSignatureController>()) {
        const std::string& sign = controller->sign();
        // When two points share a sign, the first one found is kept and the later one gets no
        // calls from this panel.
        if (_controllers->count(sign))
            continue;
        (*_controllers)[sign] = controller;
        // Only the flag is set here; the object itself is not switched, as OnEnable acts on the
        // flag.
        if (auto it = _startStates->find(sign); it != _startStates->end())
            controller->SetEnableState(it->second);
    }
    _startStates->clear();
}

CPMSignatureController* HUDControllPointPanel::Controller(const std::string& sign) const {
    auto it = _controllers->find(sign);
    return it == _controllers->end() ? nullptr : it->second.Get();
}

void HUDControllPointPanel::ChangePointState(const std::string& sign, bool state) {
    if (CPMSignatureController* controller = Controller(sign)) {
        // The flag must be set before the object is activated: OnEnable switches the object off
        // again while the flag is false, which is its initial value.
        controller->SetEnableState(state);
        SetActive(controller->gameObject(), state);
        return;
    }
    (*_startStates)[sign] = state;
}

void HUDControllPointPanel::SetPointTeam(const std::string& sign, int32_t team) {
    // A call for a sign that is not registered is dropped, unlike in ChangePointState, which keeps
    // it for Awake.
    if (CPMSignatureController* controller = Controller(sign))
        controller->SetSignColor(team);
}

void HUDControllPointPanel::SetPointProgress(int32_t team, const std::string& sign,
                                             float progress) {
    if (CPMSignatureController* controller = Controller(sign))
        controller->SetProgress(progress, team);
}

void HUDControllPointPanel::SetPointSegmentsTeam(const std::string& sign, int32_t team) {
    if (CPMSignatureController* controller = Controller(sign))
        controller->SetSegsColor(team);
}

}  // namespace GameUI::HUD
