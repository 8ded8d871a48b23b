/*
 * Steps the soldier once per frame: touches and buttons become a direction and a stance, these
 * become motor speeds, and then the motor and the look are stepped. The forward speed must be set
 * before the backward and sideways speeds are derived from it, and the weapon's multiplier comes
 * after all three. Between frames, player events reset the motion state and choose the jump
 * height, which is kept in this soldier's own copy of the settings. Stance changes are sent on
 * only when they differ from the last one recorded.
 */
#include "game/soldier/control/soldier_controller.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/statics.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/physics/character_controller.h"
#include "engine/render/screen.h"
#include "game/battle/battle_network_manager.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_manager.h"
#include "game/battle/player_remote.h"
#include "game/battle/zombie_mode_config.h"
#include "game/foundation/configuration.h"
#include "game/fx/battle_event_sounds.h"
#include "game/fx/muzzle_and_flame.h"
#include "game/fx/sound_manager.h"
#include "game/soldier/cameras/fps_camera.h"
#include "game/soldier/cameras/soldier_camera.h"
#include "game/soldier/cameras/soldier_camera_extension.h"
#include "game/soldier/control/character_motor.h"
#include "game/soldier/control/input_manager.h"
#include "game/soldier/control/soldier_hooks.h"
#include "game/soldier/control/vector_maths.h"

// Sections: [base] [life] [frame] [input] [motor] [reports]

namespace {

// A joystick offset shorter than this (8 pixels) outside the ring is no input.
constexpr float kDeadZone2 = 64;

}  // namespace

// [SECTION] base

float BaseSoldierController::NORMAL_ZOOM_MODE = 60;

namespace {
const engine::StaticReset kZoomReset{"BaseSoldierController.NORMAL_ZOOM_MODE",
                                     [] { BaseSoldierController::NORMAL_ZOOM_MODE = 60; }};
}  // namespace

// Built on the first call and shared by reference afterwards.
const MotorSettings& BaseSoldierController::DefaultMotorSettings() {
    static const MotorSettings settings(360, 100, 10, 10, 360, 100, 0.1f);
    return settings;
}

void BaseSoldierController::Start() {
    OnStart();
}

void BaseSoldierController::OnCloned(const engine::CloneMap& map) {
    // A copy of a template points into its own tree.
    FPSCamera = map.Map(FPSCamera.Get());
    TPSCamera = map.Map(TPSCamera.Get());
    // Dropped rather than mapped: Motor() finds the copy's own motor on first use, and OnStart its
    // own touch table. Kept references would let the copy drive the template.
    inputManager = nullptr;
    _motor = nullptr;
}

// Replaces the whole record, so JumpHeight holds whatever the given settings carry until
// ApplyKindJump next runs.
void BaseSoldierController::Setup(const SoldierControlSettings& settings) {
    soldierControlSettings = settings.Clone();
}

void BaseSoldierController::Reset() {
    horizontalAxis = 0;
    verticalAxis = 0;
    if (InputManager* input = inputManager.Get())
        input->ClearTouches();
}

CharacterMotor* BaseSoldierController::Motor() {
    // An empty reference is looked up again on each call, so a motor added later is still found.
    if (!_motor)
        _motor = GetComponent<CharacterMotor>();
    return _motor.Get();
}

bool BaseSoldierController::IsMoving() {
    CharacterMotor* motor = Motor();
    // This compares the squared length, so the direction must be longer than about 0.95; a length
    // of 0.5 gives 0.25 and does not count as moving.
    return motor && Dot(motor->inputMoveDirection) > 0.9f;
}

// [SECTION] life

void SoldierController::OnStart() {
    InputManager* input = GetComponent<InputManager>();
    if (!input)
        input = gameObject()->AddComponent<InputManager>();
    inputManager = input;
    soldierTransform = transform();
    controller = GetComponent<engine::CharacterController>();
    player = GetComponent<CombatPlayer>();
    if (!playerLocal)
        playerLocal = GetComponent<PlayerLocal>();
    walk = false;
    soldierCamera = GetComponent<SoldierCamera>();
    if (CombatPlayer* p = player.Get()) {
        // The roster spawns and kills the player; the soldier follows.
        spawned_ = p->OnSpawnPlayer.Subscribe([this](CombatPlayer*) { OnPlayerSpawned(); });
        killed_ = p->OnKillPlayer.Subscribe([this](CombatPlayer*) { OnPlayerKilled(); });
        // An infection changes the jump at once, not at the next spawn.
        zombie_ = p->OnZombieChanged.Subscribe([this](CombatPlayer*) { ApplyKindJump(); });
        // A player already alive may have raised his spawn event before this subscription existed,
        // so the spawn work is run by hand.
        if (!p->IsDead())
            OnPlayerSpawned();
    }
    // The roster's hits shake the local player's eyes, and his special shot
    // makes the camera's strike move; pooled copies of his soldier sit still.
    if (KXPlayerManager* roster = PlayerManager::Instance()) {
        shake_ = roster->OnCameraShake.Subscribe([this](const glm::vec3& rotation) {
            // Asked at each event, not once at subscription, because the roster's local player can
            // differ by then.
            if (!IsLocalPlayersOwn())
                return;
            // The leading :: in the next line names the camera type; the inherited member
            // FPSCamera hides it inside this class.
            if (SoldierCamera* look = soldierCamera.Get())
                if (::FPSCamera* eyes = look->FPSCameraComp())
                    eyes->Shake(rotation);
        });
        specialShot_ = roster->OnLocalSpecialShot.Subscribe([this] {
            if (SoldierCamera* look = soldierCamera.Get(); look && IsLocalPlayersOwn())
                look->MakeSpecialShot();
        });
    }
    // Set last, once the lookups are done; from here on ResetMovementState may also report to
    // PlayerLocal.
    started_ = true;
}

void SoldierController::OnCloned(const engine::CloneMap& map) {
    BaseSoldierController::OnCloned(map);
    radarObject = map.Map(radarObject.Get());
    soldierTransform = nullptr;
    controller = nullptr;
    player = nullptr;
    playerLocal = nullptr;
    soldierCamera = nullptr;
    // The copy has looked up nothing yet, so enabling or disabling it leaves PlayerLocal alone
    // until its own OnStart.
    started_ = false;
}

void SoldierController::OnEnable() {
    if (engine::GameObject* radar = radarObject.Get())
        radar->SetActive(true);
    ResetMovementState();
}

void SoldierController::OnDisable() {
    if (engine::GameObject* radar = radarObject.Get())
        radar->SetActive(false);
    ResetMovementState();
}

void SoldierController::ResetMovementState() {
    moveDir = glm::vec3(0);
    walk = false;
    inAir = false;
    oldInAir = false;
    lastAir = NetworkNow();
    // Not on a template that has not started: the copies would share
    // whatever it looked up.
    if (!started_)
        return;
    if (PlayerLocal* local = Local())
        local->SetInAir(false);
}

// Unlike ResetMovementState, this keeps moveDir and walk, and it reports to PlayerLocal without
// waiting for started_, because OnStart can reach it before that flag is set.
void SoldierController::Spawn() {
    inAir = false;
    oldInAir = false;
    lastAir = NetworkNow();
    if (PlayerLocal* local = Local())
        local->SetInAir(false);
}

// Only JumpHeight changes, and ApplyMotorMotion hands it to the motor in the next full frame. The
// server's Jump stays intact, so ApplyKindJump can return to it when the player is no longer a
// zombie.
void SoldierController::SetMotorSettings(float jump) {
    if (soldierControlSettings && soldierControlSettings->motorSettings)
        soldierControlSettings->motorSettings->JumpHeight = jump;
}

void SoldierController::ApplyKindJump() {
    CombatPlayer* p = player.Get();
    if (!p || !soldierControlSettings || !soldierControlSettings->motorSettings)
        return;
    // The server's jump is the starting value, and a zombie whose mode configuration is absent
    // keeps it.
    float jump = soldierControlSettings->motorSettings->Jump;
    if (p->IsZombie())
        if (const auto& zombies = Configuration::ZombieModeConfig())
            jump = p->ZombieType() == ZombieType::Boss ? zombies->BossSetting().JumpHeight
                                                       : zombies->ZombieSetting().JumpHeight;
    SetMotorSettings(jump);
}

void SoldierController::OnPlayerSpawned() {
    if (CharacterMotor* motor = Motor()) {
        motor->SetExplosionForce(glm::vec3(0), 0);
        motor->Reset();
    }
    Reset();
    Spawn();
    // A spawn starts with a still view.
    if (engine::GameObject* eyes = FPSCamera.Get())
        if (auto* camera = eyes->GetComponent<::FPSCamera>())
            camera->Resurrect();
    ApplyKindJump();
    // The view starts along the body's present yaw instead of the angle held before the spawn.
    if (SoldierCamera* look = soldierCamera.Get())
        look->ResetRotation(transform()->eulerAngles().y, 0);
}

bool SoldierController::IsLocalPlayersOwn() const {
    KXPlayerManager* roster = PlayerManager::Instance();
    return roster && player && roster->LocalPlayer() == player.Get();
}

void SoldierController::OnPlayerKilled() {
    if (CharacterMotor* motor = Motor()) {
        motor->SetExplosionForce(glm::vec3(0), 0);
        motor->Reset();
    }
}

PlayerLocal* SoldierController::Local() {
    if (!playerLocal)
        playerLocal = GetComponent<PlayerLocal>();
    return playerLocal.Get();
}

int64_t SoldierController::NetworkNow() {
    if (TimeManager* clock = TimeManager::Instance())
        return clock->NetworkTime();
    // Ticks divided by 10,000 give the milliseconds that kFallSoundMs is counted in: 17,010,000
    // ticks are 1701 ms.
    return engine::Time::localNowTicks() / 10'000;
}

// [SECTION] frame

void SoldierController::Fail(std::string_view message) {
    throw std::runtime_error(std::string(message));
}

void SoldierController::Update() {
    FrameStep();
}

void SoldierController::FrameStep() {
    SoldierHud* hud = SoldierHooks::Hud();
    // Without a HUD the whole frame is skipped, the motor and the look included.
    if (!hud)
        return;
    const bool blocked = hud->IsControllsBlocked();
    CharacterMotor* motor = Motor();
    if (!motor)
        Fail("SoldierController KXM-586 motor == null");
    SoldierCamera* look = soldierCamera.Get();
    SoldierCameraExtension* extension = look ? look->GetSoldierCameraExtension() : nullptr;
    // A missing camera is logged and ends the frame, whereas a missing motor throws. Either way
    // the motor is not stepped.
    if (!look || !extension) {
        engine::Log::Error(
            "SoldierController KXM-1088 this.soldierCamera == null || "
            "this.soldierCamera.SoldierCameraExtension == null");
        return;
    }
    // While the extension blocks movement, input is neither read nor cleared: moveDir, stance and
    // canControl keep their last values, or a direction given through SetMoveDirection, and the
    // motor is still stepped with them.
    if (!extension->blockMovement) {
        if (blocked || hud->IsShowMenu()) {
            moveDir = glm::vec3(0);
            motor->canControl = false;
            InputManager* input = inputManager.Get();
            if (!input)
                Fail("SoldierController KXM-586 InputManager == null");
            // Drops the start positions too, so a finger held through the block does not steer
            // from its old start.
            input->ClearTouches();
        } else {
            // Runs before the joystick is read, so its test of moveDir sees the previous frame's
            // direction. The first frame of a push therefore still counts as walking.
            GetUserInputs();
            motor->canControl = true;
            GetTouchDirectionFixed();
        }
    }
    UpdateMotorFixedPlusRun();
    CheckOldWalk();
    CheckOldCrounch();
    if (!soldierControlSettings || !soldierControlSettings->motorSettings)
        Fail("SoldierController KXM-1088 soldierControlSettings == null");
    // Must follow UpdateMotorFixedPlusRun, whose forward speed is the base for the other two.
    SetupMotorMotion(*soldierControlSettings->motorSettings);
    // Until the weapons are installed there is no firing controller to ask,
    // which is reported once; the speeds then stay unscaled.
    if (SoldierHooks::FiringInstalled()) {
        SoldierFiring* firing = SoldierHooks::Firing();
        if (!firing)
            Fail("SoldierController KXM_586 ShotController.Instance == null");
        float m = firing->GetSpeedMultiplier();
        // The extension's multiplier replaces the weapon's; the two are not combined.
        if (extension->speedMultiplierOn)
            m = extension->speedMultiplier;
        AddSpeedMultyplierToMotor(m);
    } else {
        SoldierHooks::Firing();
    }
    LastUpdatePart();
}

// [SECTION] input

void SoldierController::GetUserInputs() {
    crouch = IsCrouchInputActive();
    // Standing still counts as walking, as does holding shift. Here walk means the slow stance:
    // UpdateMotorFixedPlusRun turns it into CrouchSpeed, not Speed.
    if (engine::Input::GetKey(engine::KeyCode::LeftShift) || moveDir == glm::vec3(0))
        walk = true;
    else
        walk = crouch;
    SoldierFiring* firing = SoldierHooks::FiringInstalled() ? SoldierHooks::Firing() : nullptr;
    // Zoom and flame are considered only with a weapon in hand; otherwise walk stays as the key,
    // the stick and the stance left it.
    if (firing && firing->HasCurrentWeapon() && !walk) {
        walk = firing->Zoom();
        // A status flame without a material of its own slows him while it shows.
        if (!walk) {
            const Flame* flame = gameObject()->GetComponent<Flame>();
            walk = flame && !flame->Material() && flame->On;
        }
    }
}

void SoldierController::GetTouchDirectionFixed() {
    InputManager* input = inputManager.Get();
    const TouchInstance* stick = nullptr;
    if (input) {
        const int32_t half = engine::Screen::width() / 2;
        // The first-added finger that began in the left half is the stick. Its start decides, not
        // its present place: on a 1280-pixel screen a thumb that began at x 200 and slid to 700
        // still steers.
        for (const TouchInstance& t : input->Touches()) {
            if (t.startPosition.x < static_cast<float>(half)) {
                stick = &t;
                break;
            }
        }
    }
    // A record just added still has its touch position at zero, so it gives no direction until its
    // first moved or stationary update. A later finger on the left is not tried instead.
    if (!stick || (stick->touch.phase != engine::TouchPhase::Moved &&
                   stick->touch.phase != engine::TouchPhase::Stationary)) {
        moveDir = glm::vec3(0);
        return;
    }
    SoldierHud* hud = SoldierHooks::Hud();
    const glm::vec2 c = hud ? hud->GetLeftJoystickScreenPos() : glm::vec2(0);
    // The offset is measured from the joystick's centre, not from where the finger began, and
    // screen y becomes forward z. With the centre at (150, 150), a finger at (190, 180) gives (40,
    // 0, 30).
    moveDir = glm::vec3(stick->touch.position.x - c.x, 0, stick->touch.position.y - c.y);
}

bool SoldierController::IsJumpInputActive() const {
    SoldierHud* hud = SoldierHooks::Hud();
    if (!hud || !hud->HasHUD())
        return false;
    // Crouching cancels the button but not emulateJump, which still needs a HUD to be present.
    if (hud->IsJumpBtnPressed() && !crouch)
        return true;
    return emulateJump;
}

bool SoldierController::IsCrouchInputActive() const {
    SoldierHud* hud = SoldierHooks::Hud();
    return hud && hud->HasHUD() && hud->IsCrouchBtnPressed();
}

// [SECTION] motor

glm::vec3 SoldierController::JoystickValue(float radius2) const {
    const float length2 = Dot(moveDir);
    // Inside the ring the tilt is proportional. The parameter is the squared radius: with 10,000,
    // an offset of (30, 0, 40) gives (0.3, 0, 0.4), half of full tilt.
    if (length2 < radius2)
        return moveDir / std::sqrt(radius2);
    // Reached only on or beyond the ring, so the dead zone matters only for a radius of 8 pixels
    // or less. It also keeps a zero offset with a zero radius from being normalized.
    if (length2 > kDeadZone2)
        return Normalized(moveDir);
    return glm::vec3(0);
}

void SoldierController::UpdateMotorFixedPlusRun() {
    CharacterMotor* motor = Motor();
    SoldierHud* hud = SoldierHooks::Hud();
    if (!motor || !hud)
        return;
    // Despite the getter's name, the value is used as a squared radius here and in JoystickValue.
    const float radius2 = hud->GetLeftJoystickScreenRadius();
    const glm::vec3 d = JoystickValue(radius2);
    engine::Transform* t = soldierTransform ? soldierTransform.Get() : transform();
    motor->inputMoveDirection = t->TransformDirection(d);
    motor->inputJump = IsJumpInputActive();
    const float z = moveDir.z;
    // Squaring z loses its sign, so the sign is put back: only the forward part can start a run.
    // With a squared radius of 10,000, z = 120 gives 14,400 and runs, z = -120 gives -14,400 and
    // does not, and a diagonal (90, 0, 90) gives 8,100 and does not, though it lies outside the
    // ring.
    const bool running = (z >= 0 ? 1.0f : -1.0f) * z * z > radius2;
    // The marker goes half as far again along z while running, so a stick held straight ahead
    // shows at 1.5 instead of 1.
    if (running)
        hud->SetLeftJoystickInsideMarkerPos(d.x, 1.5f * d.z);
    else
        hud->SetLeftJoystickInsideMarkerPos(d.x, d.z);
    IsRunning = running;
    if (!soldierControlSettings)
        return;
    CombatPlayer* local = nullptr;
    if (KXPlayerManager* roster = PlayerManager::Instance())
        local = roster->LocalPlayer();
    bool stunned = local && local->IsStunned(engine::Time::localNowTicks());
    // A zombie's rage shrugs hits off.
    if (stunned && local->IsZombie())
        if (SoldierCameraExtension* e =
                soldierCamera ? soldierCamera->GetSoldierCameraExtension() : nullptr;
            e && e->BlockStunning())
            stunned = false;
    // Any slowing cause outranks the run: a crouched or stunned soldier at full forward tilt still
    // gets CrouchSpeed.
    motor->movement.maxForwardSpeed =
        soldierControlSettings->GetSpeed(!IsRunning, walk || crouch || stunned);
}

// A variant without the run test: it asks for RunSpeed unless walk or crouch is set, ignores stuns
// and leaves IsRunning untouched.
void SoldierController::UpdateMotorFixed() {
    CharacterMotor* motor = Motor();
    SoldierHud* hud = SoldierHooks::Hud();
    if (!motor || !hud)
        return;
    const glm::vec3 d = JoystickValue(hud->GetLeftJoystickScreenRadius());
    engine::Transform* t = soldierTransform ? soldierTransform.Get() : transform();
    motor->inputMoveDirection = t->TransformDirection(d);
    motor->inputJump = IsJumpInputActive();
    hud->SetLeftJoystickInsideMarkerPos(d.x, d.z);
    if (soldierControlSettings)
        motor->movement.maxForwardSpeed = soldierControlSettings->GetSpeed(false, walk || crouch);
}

// Reads maxForwardSpeed as already set for this frame. A forward speed of 6 with a strafe
// coefficient of 0.8 gives 6 backwards and 4.8 sideways.
void BaseSoldierController::ApplyMotorMotion(CharacterMotor& motor, const MotorSettings& s) {
    CharacterMotorMovement& m = motor.movement;
    m.maxGroundAcceleration = s.GroundAcceleration;
    m.maxGroundDecceration = s.GroundDecceration;
    m.maxAirAcceleration = s.AirAcceleration;
    m.maxAirDecceration = s.AirDecceration;
    motor.jumping.baseHeight = s.JumpHeight;
    m.maxBackwardsSpeed = m.maxForwardSpeed;
    m.maxSidewaysSpeed = m.maxForwardSpeed * s.StrafeCoefficient;
}

void SoldierController::SetupMotorMotion(const MotorSettings& s) {
    if (CharacterMotor* motor = Motor())
        ApplyMotorMotion(*motor, s);
}

void SoldierController::AddSpeedMultyplierToMotor(float m) {
    CharacterMotor* motor = Motor();
    SoldierFiring* firing = SoldierHooks::FiringInstalled() ? SoldierHooks::Firing() : nullptr;
    // Without a weapon in hand, the extension's multiplier has no effect either.
    if (!motor || !firing || !firing->HasCurrentWeapon() || m == 1)
        return;
    // The factor does not build up over frames, because UpdateMotorFixedPlusRun and
    // ApplyMotorMotion set all three speeds afresh before it is applied.
    motor->movement.maxForwardSpeed *= m;
    motor->movement.maxBackwardsSpeed *= m;
    motor->movement.maxSidewaysSpeed *= m;
}

void SoldierController::LastUpdatePart() {
    CharacterMotor* motor = Motor();
    if (!motor)
        return;
    // Read before the motor is stepped, so this is the ground state its previous step left.
    inAir = !motor->grounded;
    CheckOldAir();
    motor->UpdateFunction();
    if (SoldierCamera* look = soldierCamera.Get())
        look->UpdateFunction();
}

// [SECTION] reports

void SoldierController::CheckOldWalk() {
    if (walk == oldwalk)
        return;
    if (PlayerLocal* local = Local())
        local->SetWalk(walk);
    // Advances even when there is no PlayerLocal, so each change is offered once.
    oldwalk = walk;
}

void SoldierController::CheckOldCrounch() {
    if (crouch == oldcrouch)
        return;
    if (PlayerLocal* local = Local())
        local->SetCrouch(crouch);
    // The eyes follow the stance the battle was told of.
    if (engine::GameObject* eyes = FPSCamera.Get())
        if (auto* camera = eyes->GetComponent<::FPSCamera>())
            camera->SetCroach(crouch);
    oldcrouch = crouch;
}

void SoldierController::CheckOldAir() {
    const int64_t now = NetworkNow();
    // Taking off and landing both restart the clock, so a short hop stays silent. Airborne from
    // 10,000 ms, the sound is due at the first check from 11,701 ms on, then again 1701 ms after
    // that check.
    if (inAir != oldInAir) {
        if (PlayerLocal* local = Local())
            local->SetInAir(inAir);
        oldInAir = inAir;
        lastAir = now;
    } else if (inAir && now - lastAir >= kFallSoundMs) {
        KXPlayerManager* roster = PlayerManager::Instance();
        CombatPlayer* local = roster ? roster->LocalPlayer() : nullptr;
        if (local) {
            // The fall-down event sound, played as the effects play it.
            if (SoundManager* sound = SoundManager::Instance())
                sound->Play(local->Audio(),
                            OldBattleEventSounds::GetSoundByType(OldBattleEventTypes::FallDown),
                            AudioPlayMode::Play);
        }
        // Restarted whether or not a sound could be played, which keeps the attempts at the same
        // spacing.
        lastAir = now;
    }
}
