/*
 * Chooses which player's third-person camera the local player watches and switches between them.
 * The controller lives in a holder component on the roster's object; Create makes it and Of finds
 * it. Stepping rebuilds the list of living players that the mode, the team and, in zombie mode,
 * the HUD's state admit, then moves an index through it and swaps cameras. The index is a position
 * in that list, not a player, so after a rebuild it may name somebody else.
 * CheckCurrentSpetatorAgent moves on once the watched player is dead or gone.
 */
#include "game/soldier/cameras/specator_camera_controller.h"

#include <algorithm>
#include <memory>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/statics.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_manager.h"
#include "game/battle/player_remote.h"
#include "game/foundation/wiring.h"
#include "game/matchmaking/my_room_setting.h"

namespace {

std::function<int32_t()>& HudStateHook() {
    static std::function<int32_t()> slot;
    static const engine::StaticReset reset{"SpecatorCameraController.HudStateSlot",
                                           [] { slot = nullptr; }};
    return slot;
}

bool hudReported = false;
const engine::StaticReset kReportedReset{"SpecatorCameraController.reported",
                                         [] { hudReported = false; }};

[[maybe_unused]] const bool kDeclared =
    Wiring::DeclareSlot("SpecatorCameraController::HudStateSlot", "battle_ui",
                        [] { return static_cast<bool>(HudStateHook()); });

// Keeps the battle's controller on the roster's object, so it lives and
// ends with the battle.
class SpecatorCameraHolder final : public engine::Component {
public:
    std::unique_ptr<SpecatorCameraController> controller;
};

// Asks the HUD through the slot. While the slot is empty the answer is -1, and the gap is reported
// once, not at each rebuild of the list.
int32_t HudState() {
    if (HudStateHook())
        return HudStateHook()();
    if (!hudReported) {
        hudReported = true;
        Wiring::ReportEmpty("SpecatorCameraController::HudStateSlot", "the HUD's player state");
    }
    return -1;
}

// Null when the player, its remote part or the camera is missing; the callers here accept that.
engine::GameObject* TpsCameraOf(CombatPlayer* player) {
    PlayerRemote* remote = player ? player->playerRemote() : nullptr;
    return remote ? remote->TPSCamera.Get() : nullptr;
}

}  // namespace

std::function<int32_t()>& SpecatorCameraController::HudStateSlot() {
    return HudStateHook();
}

// Null without a roster and for a roster on which Create has not run.
SpecatorCameraController* SpecatorCameraController::Of(const KXPlayerManager* roster) {
    if (!roster)
        return nullptr;
    auto* holder = roster->GetComponent<SpecatorCameraHolder>();
    return holder ? holder->controller.get() : nullptr;
}

void SpecatorCameraController::Create(KXPlayerManager& roster) {
    auto* holder = roster.GetComponent<SpecatorCameraHolder>();
    if (!holder)
        holder = roster.gameObject()->AddComponent<SpecatorCameraHolder>();
    // Calling this again keeps the holder and replaces its controller; the new one is fully built
    // before the old one is destroyed.
    holder->controller = std::make_unique<SpecatorCameraController>(roster);
}

// The local player and the room settings are taken from the roster here, so the roster should have
// both by the time of Create: the team and not-oneself filters depend on them.
SpecatorCameraController::SpecatorCameraController(KXPlayerManager& roster)
    : _roster(&roster), _localPlayer(roster.LocalPlayer()), _roomSettings(roster.RoomSettings()) {
    // The handler captures this, so the controller must keep its address while subscribed; the
    // holder's unique_ptr sees to that.
    _spawned = roster.OnLocalPlayerReadyToPlay.Subscribe([this] { OnSpawnLocalPlayer(); });
    UpdateSpecatorPlayers();
}

void SpecatorCameraController::UpdateSpecatorPlayers() {
    const MapMode::MODE mode =
        _roomSettings ? _roomSettings->GameMode() : MapMode::MODE::DEATHMATCH;
    isSpecateOnlySelfTeam = mode != MapMode::MODE::DEATHMATCH && mode != MapMode::MODE::ZOMBIE;
    CombatPlayer* local = _localPlayer.Get();
    // Without a local player the team is -1, which in zombie mode admits living players of both
    // kinds.
    const int16_t team = local ? local->Team() : -1;
    // Refills the list in the roster's order, leaving out the dead and the references that have
    // gone empty, whatever the filter says.
    auto rebuild = [&](auto&& admit) {
        _playersForSpec.clear();
        for (const auto& [actor, ref] : _roster->Players()) {
            CombatPlayer* p = ref.Get();
            if (p && !p->IsDead() && admit(*p))
                _playersForSpec.emplace_back(p);
        }
    };
    if (isSpecateOnlySelfTeam) {
        rebuild([&](const CombatPlayer& p) { return p.Team() == team; });
        return;
    }
    if (mode == MapMode::MODE::DEATHMATCH) {
        // Every living soldier but oneself: a dead deathmatch player has
        // somebody to watch whatever the HUD shows.
        rebuild([&](const CombatPlayer& p) { return &p != local; });
        return;
    }
    // A dead human watches the living humans and a dead zombie the living zombies, while a team
    // below 1 may watch both. In other HUD states the list stays as it was last built.
    switch (HudState()) {
        case kZombieDeadPlayer:
            rebuild([&](const CombatPlayer& p) { return team < 1 || !p.IsZombie(); });
            break;
        case kZombieDeadZombie:
            rebuild([&](const CombatPlayer& p) { return team < 1 || p.IsZombie(); });
            break;
        default:
            break;
    }
}

// Returns how many players can be watched, not which one is; the rebuild it does first is what
// Step relies on.
int32_t SpecatorCameraController::currentSpecatePlayer() {
    UpdateSpecatorPlayers();
    return static_cast<int32_t>(_playersForSpec.size());
}

void SpecatorCameraController::NextCamera(bool useAreaCamera) {
    Step(true, useAreaCamera);
}

void SpecatorCameraController::PreviousCamera(bool useAreaCamera) {
    Step(false, useAreaCamera);
}

void SpecatorCameraController::Step(bool forward, bool useAreaCamera) {
    const int32_t n = currentSpecatePlayer();
    // With nobody to watch, the index and the current camera reference stay, and the area camera
    // is used if the caller allows it.
    if (n == 0) {
        if (useAreaCamera)
            _roster->UseAreaCamera();
        return;
    }
    int32_t index = 0;
    if (n > 1) {
        // An index left past the end of a list that shrank counts as its
        // last entry.
        const int32_t current = std::min(currentSpecatorCameraIndex, n - 1);
        // With three players, forward from 2 wraps to 0 and back from 0 wraps to 2. A leftover
        // index of 5 counts as 2, so forward also gives 0.
        index = forward ? (current + 1) % n : (current - 1 < 0 ? n - 1 : current - 1);
    }
    currentSpecatorCameraIndex = index;
    CameraSwitch(_currentSpecatorCamera.Get(),
                 TpsCameraOf(_playersForSpec[static_cast<size_t>(index)].Get()));
}

void SpecatorCameraController::CameraSwitch(engine::GameObject* oldCamera,
                                            engine::GameObject* newCamera) {
    // The old camera goes off before the new one comes on: with a single candidate both are the
    // same object, and the reverse order would leave it inactive.
    if (oldCamera)
        oldCamera->SetActive(false);
    if (newCamera)
        newCamera->SetActive(true);
    _currentSpecatorCamera = newCamera;
    _roster->DisableAreaCamera();
    _roster->CameraSwitch(newCamera);
}

CombatPlayer* SpecatorCameraController::Watched() const {
    // The list can shrink below the index between steps, and then nobody counts as watched.
    if (currentSpecatorCameraIndex < 0 ||
        currentSpecatorCameraIndex >= static_cast<int32_t>(_playersForSpec.size()))
        return nullptr;
    return _playersForSpec[static_cast<size_t>(currentSpecatorCameraIndex)].Get();
}

bool SpecatorCameraController::IsPlayerSpectated(const CombatPlayer* player) const {
    CombatPlayer* watched = Watched();
    // The first test keeps a null player from matching when nobody is watched.
    return watched && watched == player;
}

void SpecatorCameraController::CheckCurrentSpetatorAgent() {
    CombatPlayer* watched = Watched();
    if (watched && !watched->IsDead())
        return;
    UpdateSpecatorPlayers();
    // With false, the view stays where it is when nobody is left, instead of going to the area
    // camera.
    NextCamera(false);
}

// Switches off the third-person cameras of the players that could be watched once the local player
// is ready to play, so that none left on by spectating stays active.
void SpecatorCameraController::OnSpawnLocalPlayer() {
    UpdateSpecatorPlayers();
    for (const engine::Ref<CombatPlayer>& p : _playersForSpec)
        if (engine::GameObject* camera = TpsCameraOf(p.Get()))
            camera->SetActive(false);
}
