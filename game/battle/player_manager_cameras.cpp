// Which of the battle's cameras shows the battle: the local player's own
// while he plays, the map's overview camera before the first spawn and
// after a round, and a free camera while he is dead or watches: his own
// third-person camera or another player's.

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "game/battle/player_manager.h"
#include "game/battle/player_remote.h"

namespace {

engine::GameObject* TpsCameraOf(CombatPlayer* player) {
    PlayerRemote* remote = player ? player->playerRemote() : nullptr;
    return remote ? remote->TPSCamera.Get() : nullptr;
}

constexpr float kDelayedSwitchSeconds = 2;

}  // namespace

engine::GameObject* KXPlayerManager::LocalTpsCamera() {
    return TpsCameraOf(_localPlayer.Get());
}

void KXPlayerManager::FindAreaCamera() {
    if (!_areaCamera)
        for (engine::Camera* camera : gameObject()->GetComponentsInChildren<engine::Camera>(true)) {
            // A soldier's own cameras are never the map's.
            if (camera->gameObject()->GetComponentInParent<CombatPlayer>())
                continue;
            _areaCamera = camera->gameObject();
            camera->depth = 1;
            break;
        }
    _freeCamera = _areaCamera;
}

engine::GameObject* KXPlayerManager::ActiveCamera() {
    CombatPlayer* local = _localPlayer.Get();
    if (engine::GameObject* own = local ? local->Camera() : nullptr;
        own && own->activeInHierarchy())
        return own;
    if (engine::GameObject* area = _areaCamera.Get(); area && area->activeSelf())
        return area;
    return _freeCamera.Get();
}

void KXPlayerManager::FreeCameraAsTPSCamera() {
    engine::GameObject* camera = LocalTpsCamera();
    _freeCamera = camera;
    if (!camera)
        return;
    camera->transform()->SetLocalPosition({0, 0, -10});
    camera->transform()->SetLocalEulerAngles({0, 0, 0});
    camera->SetActive(true);
}

void KXPlayerManager::DeathCamera(CombatPlayer* killer) {
    CombatPlayer* local = _localPlayer.Get();
    if (engine::GameObject* current = _freeCamera.Get())
        current->SetActive(false);
    FreeCameraAsTPSCamera();
    engine::GameObject* own = _freeCamera.Get();
    if (engine::GameObject* eyes = local ? local->Camera() : nullptr; own && eyes)
        own->transform()->SetRotation(eyes->transform()->rotation());
    if (!killer || killer == local)
        return;
    engine::GameObject* theirs = TpsCameraOf(killer);
    if (theirs) {
        theirs->transform()->SetLocalPosition({0, 0, -10});
        theirs->transform()->SetLocalEulerAngles({0, 0, 0});
    }
    _previousCameraPlayer = killer;
    DelayedCameraSwitch(theirs, killer);
}

void KXPlayerManager::FollowCamera(CombatPlayer* player) {
    if (!player)
        return;
    _previousCameraPlayer = player;
    CameraSwitch(TpsCameraOf(player));
}

void KXPlayerManager::nextCamera() {
    CombatPlayer* local = _localPlayer.Get();
    const int16_t team = local ? local->Team() : int16_t{-1};
    // A zombie spectator without a team may watch anyone.
    const bool anyone = team <= 0 && ZombieMode();
    CombatPlayer* previous = _previousCameraPlayer.Get();
    CombatPlayer* chosen = nullptr;
    bool passed = false;
    for (const auto& [actor, ref] : _players) {
        CombatPlayer* p = ref.Get();
        if (!p)
            continue;
        if (p == previous) {
            passed = true;
            continue;
        }
        if (p->IsDead() || !passed)
            continue;
        if (p->Team() == team || anyone) {
            chosen = p;
            break;
        }
    }
    if (!chosen) {
        for (const auto& [actor, ref] : _players) {
            CombatPlayer* p = ref.Get();
            if (p && p == previous)
                break;
            if (!p || p->IsDead())
                continue;
            if (p->Team() == team || anyone) {
                chosen = p;
                break;
            }
        }
    }
    FollowCamera(chosen);
}

void KXPlayerManager::nextCamera(int16_t team) {
    if (DeathmatchMode())
        team = 0;
    CombatPlayer* previous = _previousCameraPlayer.Get();
    CombatPlayer* chosen = nullptr;
    bool passed = false;
    for (const auto& [actor, ref] : _players) {
        CombatPlayer* p = ref.Get();
        if (!p)
            continue;
        if (p == previous) {
            passed = true;
            continue;
        }
        if (passed && !p->IsDead() && p->Team() == team) {
            chosen = p;
            break;
        }
    }
    if (!chosen) {
        for (const auto& [actor, ref] : _players) {
            CombatPlayer* p = ref.Get();
            if (p && p == previous)
                break;
            if (p && !p->IsDead() && p->Team() == team) {
                chosen = p;
                break;
            }
        }
    }
    FollowCamera(chosen);
}

void KXPlayerManager::CheckFreeCamera(CombatPlayer* player) {
    engine::GameObject* camera = TpsCameraOf(player);
    if (!camera || camera != _freeCamera.Get())
        return;
    camera->SetActive(false);
    engine::GameObject* own = LocalTpsCamera();
    _freeCamera = own;
    CombatPlayer* local = _localPlayer.Get();
    if (own && local && local->IsDead())
        own->SetActive(true);
}

void KXPlayerManager::DelayedCameraSwitch(engine::GameObject* newCamera, CombatPlayer* watched) {
    StopTask(_cameraSwitchTask);
    _cameraSwitchTask = StartTask(DelayedCameraSwitchTask(newCamera, watched));
}

engine::Task KXPlayerManager::DelayedCameraSwitchTask(engine::Ref<engine::GameObject> camera,
                                                      engine::Ref<CombatPlayer> watched) {
    // Until the switch the free camera follows the one watched with its look.
    const double end = engine::Time::time() + kDelayedSwitchSeconds;
    do {
        engine::GameObject* own = _freeCamera.Get();
        if (CombatPlayer* w = watched.Get(); own && w)
            own->transform()->LookAt(w->transform()->position());
        co_await engine::NextFrame();
    } while (engine::Time::time() < end);
    if (engine::GameObject* current = _freeCamera.Get())
        current->SetActive(false);
    _freeCamera = camera;
    if (engine::GameObject* next = camera.Get())
        next->SetActive(true);
}
