#pragma once
// The objective modes' HUD panels: where each team's flag is, and the
// control points with the owner's sign and a ring of segments that fills in
// the capturing team's colour.

#include <cstdint>
#include <map>
#include <string>

#include "engine/core/object.h"
#include "game/battle/game_score.h"
#include "game/battle_ui/base_hud_object.h"
#include "game/battle_ui/fresh.h"

namespace engine {
class Transform;
}

namespace GameUI::HUD {

class HUDFlagCapturePanel final : public BaseHUDObject {
public:
    HUDFlagCapturePanel() = default;
    HUDFlagCapturePanel(const HUDFlagCapturePanel&) = default;

    // [SECTION] Set in the template: one child per state, "Home", "Stolen"
    // and "OnSpot".
    engine::Ref<engine::Transform> blueTeam, redTeam;

    // Teams above 1 are the red side.
    void SetTeamFlagState(ScoreTeam::FlagState state, int32_t team);
    static std::string GetTeamFlagStateDescription(ScoreTeam::FlagState state);

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

class CPMSignatureController final : public BaseHUDObject {
public:
    CPMSignatureController() = default;
    CPMSignatureController(const CPMSignatureController&) = default;

    // [SECTION] Set in the template.
    // One sign per team, in team order.
    engine::Ref<engine::Transform> signs;
    // The ring in filling order; each segment has one child per team colour,
    // named by the team number.
    engine::Ref<engine::Transform> segs;

    int32_t localProgress() const { return _localProgress; }
    bool enableState() const { return _enableState; }
    void SetEnableState(bool state) { _enableState = state; }
    // The name of the object: "A", "B", "C".
    const std::string& sign() const;

    void SetSignColor(int32_t team);
    void SetProgress(float normalizedProgress, int32_t team);
    void SetTeamOnSeg(size_t index, int32_t team);
    void UnsetTeamOnSeg(size_t index);
    void SetSegsColor(int32_t team);

protected:
    void OnEnable() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    int32_t _localProgress = 0;
    bool _enableState = false;
};

class HUDControllPointPanel final : public BaseHUDObject {
public:
    HUDControllPointPanel() = default;
    HUDControllPointPanel(const HUDControllPointPanel&) = default;

    void ChangePointState(const std::string& sign, bool state);
    void SetPointTeam(const std::string& sign, int32_t team);
    void SetPointProgress(int32_t team, const std::string& sign, float progress);
    void SetPointSegmentsTeam(const std::string& sign, int32_t team);
    CPMSignatureController* Controller(const std::string& sign) const;

protected:
    void Awake() override;

private:
    Fresh<std::map<std::string, engine::Ref<CPMSignatureController>>> _controllers;
    Fresh<std::map<std::string, bool>> _startStates;
    bool _registered = false;
};

}  // namespace GameUI::HUD
