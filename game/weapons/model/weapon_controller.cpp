/*
 * Keeps one soldier's weapon slots, his current weapon and grenade, and the models that show them.
 * Weapons read from the server's tables are held as source instances. At each spawn they are
 * refilled and put into the slots, their models are placed under containers found by name, and the
 * spawn weapon is made current. Weapon changes go through SetCurrentWeapon, which swaps the shared
 * current pointer before listeners are told. Throws, taunts and the zombie change run as tasks
 * across frames, so they read the current weapon again when they resume. Containers are looked up
 * once, on first need, and every model operation relies on that list.
 */
#include "game/weapons/model/weapon_controller.h"

#include <algorithm>
#include <stdexcept>

#include <fmt/format.h>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/task.h"
#include "engine/core/transform.h"
#include "engine/resources/resources.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_manager.h"
#include "game/foundation/pool_wrapper.h"
#include "game/soldier/animation/actor_animator.h"
#include "game/soldier/appearance/player_customisator.h"
#include "game/soldier/weapon_views/weapons_data_wrapper.h"
#include "game/weapons/model/weapon_gun_points.h"
#include "game/weapons/model/weapon_type_helper.h"
#include "game/weapons/shooting/shot_effects.h"

namespace rt = engine::realtime;

namespace {

// Accepts ASCII letters, digits and underscores only. A name holding a slash, a dot or a space
// fails, so a system name cannot add segments to the resource path that LoadWeapon builds from it.
bool ModelName(std::string_view name) {
    if (name.empty())
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    });
}

// Walks depth first and adds a parent before its descendants; `t` itself is not tested. Callers
// depend on this order: Init takes the last match, GetWeaponTransform the first. `found` is
// appended to and not cleared.
void CollectNamed(engine::Transform& t, std::string_view name,
                  std::vector<engine::Transform*>& found) {
    for (engine::Transform* child : t.children()) {
        if (child->gameObject()->name() == name)
            found.push_back(child);
        CollectNamed(*child, name, found);
    }
}

}  // namespace

WeaponController::WeaponController() = default;
// Only the component base is copied; the other members take their initialisers. containersBuilt
// therefore starts false, and the copy looks up containers in its own hierarchy instead of holding
// references into the template's.
WeaponController::WeaponController(const WeaponController& other) : engine::Component(other) {}
WeaponController::~WeaponController() = default;

void WeaponController::Awake() {
    OnAwake();
}

// Empty slots are left out. The array position and the weapon's own index are printed side by
// side, so a weapon filed in the wrong slot shows up.
std::string WeaponController::ToString() const {
    std::string s = "WEAP_SLOTS: \n";
    for (size_t i = 0; i < weapons.size(); ++i)
        if (weapons[i])
            s += fmt::format("WEAPON SystemName:{0}, index in array:{1}, IDX:{2} \n",
                             weapons[i]->SystemName(), i, weapons[i]->Index());
    s += "INSTANCE_WEAP: \n";
    for (size_t i = 0; i < weaponSourceInstances.size(); ++i)
        if (weaponSourceInstances[i])
            s += fmt::format("WEAPON SystemName:{0}, index in array:{1}, IDX:{2} \n",
                             weaponSourceInstances[i]->SystemName(), i,
                             weaponSourceInstances[i]->Index());
    return s;
}

// [SECTION] models

void WeaponController::Init() {
    // A repeated call rebuilds the list from the present hierarchy.
    weaponContainers.clear();
    // The containers are the model's objects named after the weapon types'
    // container names; a later one of a name replaces an earlier one.
    static constexpr WeaponType kTypes[] = {WeaponType::ONE_HANDED_COLD_ARMS,
                                            WeaponType::TWO_HANDED_COLD_ARMS,
                                            WeaponType::HAND_GUN,
                                            WeaponType::MACHINE_GUN,
                                            WeaponType::FLAMER,
                                            WeaponType::GATLING_GUN,
                                            WeaponType::SHOT_GUN,
                                            WeaponType::ROCKET_LAUNCHER,
                                            WeaponType::GRENADE_LAUNCHER,
                                            WeaponType::SNIPER_RIFLE,
                                            WeaponType::BOMB_LAUNCHER,
                                            WeaponType::GRENADE};
    for (WeaponType type : kTypes) {
        const std::string name(WeaponTypeHelper::ContainerName(type));
        // Types that share a container name need one entry between them, so a name already filed
        // is not searched again.
        if (std::any_of(weaponContainers.begin(), weaponContainers.end(),
                        [&](const auto& c) { return c.first == name; }))
            continue;
        std::vector<engine::Transform*> found;
        CollectNamed(*transform(), name, found);
        if (!found.empty())
            weaponContainers.emplace_back(name, found.back());
    }
    // Set even when nothing was found: later lookups then return null at once instead of walking
    // the hierarchy each time. Containers added afterwards are seen only after another Init.
    containersBuilt = true;
}

// Builds the list on first use. Null means that the type has no container in this model, or that
// the container object has since gone, as the list holds references and does not own the objects.
engine::Transform* WeaponController::Container(WeaponType type) {
    if (!containersBuilt)
        Init();
    const std::string_view name = WeaponTypeHelper::ContainerName(type);
    for (const auto& [key, container] : weaponContainers)
        if (key == name)
            return container.Get();
    return nullptr;
}

engine::GameObject* WeaponController::LoadWeapon(std::string_view systemName, std::string_view path,
                                                 bool useOld) {
    // With kOwnGrenadeModels and useOld set, a grenade named "GR_X" gives
    // "Weapons/WeaponMeOld/GR_X_old"; with kEnemyModels and useOld clear it gives
    // "Weapons/WeaponEnemy/GR_X".
    const std::string full =
        fmt::format("{0}{1}{2}", path, systemName, useOld ? std::string_view("_old") : "");
    // Models are made in code for the catalogue's weapons, as the battle
    // first meets each.
    engine::GameObject* model =
        ModelName(systemName) && KXPlayerManager::EnsureWeaponModel(full, systemName)
            ? engine::Resources::LoadPrefab(full)
            : nullptr;
    if (!model) {
        engine::Log::Error(
            "[WeaponController.LoadWeapon(systemName={0}, path={1}, useOld={2}) Cant find weapon "
            "prefab. fullPath={3}]",
            systemName, path, useOld, full);
        return nullptr;
    }
    // The object carries the plain system name, without the path or the "_old" ending.
    model->SetName(std::string(systemName));
    return model;
}

// A weapon that already has a view keeps it, which lets a restored weapon reuse its model.
// Otherwise the models already in the container are hidden, not destroyed, since they may belong
// to weapons that come back later. They are hidden before loading, so a failed load leaves the
// container with nothing showing.
void WeaponController::PlaceModel(CombatWeapon& weapon, engine::Transform& container,
                                  std::string_view path, bool useOld) {
    if (weapon.WeaponView())
        return;
    if (container.childCount() > 0)
        HideWeapons(container);
    if (engine::GameObject* model = LoadWeapon(weapon.SystemName(), path, useOld)) {
        model->transform()->SetParent(&container, false);
        weapon.SetWeaponView(model);
    }
}

namespace {

// The second "_"-separated field of a system name ("SG_Winchester1887" →
// "Winchester1887"); empty without one.
std::string_view SecondField(std::string_view name) {
    // For "MG_Rifle_Gold" the underscores are at 2 and 8, so the result starts at 3 and has 8 - 2
    // - 1 = 5 characters: "Rifle". The view points into `name`, whose string must outlive it.
    const size_t first = name.find('_');
    if (first == std::string_view::npos)
        return {};
    const size_t second = name.find('_', first + 1);
    return name.substr(
        first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1);
}

}  // namespace

// The search stays inside the container of the weapon's type, so an equal name elsewhere in the
// model does not match. Among several matches the first in depth-first order is taken.
engine::Transform* WeaponController::GetWeaponTransform(const CombatWeapon* weapon) {
    if (!weapon)
        return nullptr;
    const std::string_view field = SecondField(weapon->SystemName());
    engine::Transform* container = Container(weapon->Type());
    if (!container || field.empty())
        return nullptr;
    std::vector<engine::Transform*> found;
    CollectNamed(*container, field, found);
    return found.empty() ? nullptr : found.front();
}

// Switches off direct children only; what hangs deeper goes with its parent.
void WeaponController::HideWeapons(engine::Transform& container) {
    for (engine::Transform* child : container.children())
        child->gameObject()->SetActive(false);
}

// Works through the weapons' own views, so a model whose weapon has left the slots is not reached.
// HideAllWeapons goes through the containers and does reach it.
void WeaponController::HideCurrentWeapons() {
    for (const auto& w : weapons)
        if (w)
            w->SetWeaponViewActive(false);
    if (grenade)
        grenade->SetWeaponViewActive(false);
}

void WeaponController::HideAllWeapons() {
    if (!containersBuilt)
        Init();
    for (const auto& [name, container] : weaponContainers)
        if (engine::Transform* c = container.Get())
            HideWeapons(*c);
}

void WeaponController::HideCurrentWeapon() {
    if (_currentWeapon)
        _currentWeapon->SetWeaponViewActive(false);
}

void WeaponController::ShowCurrentWeapon() {
    if (_currentWeapon)
        _currentWeapon->SetWeaponViewActive(true);
}

// Destroys the models but keeps the weapon objects. Their views must be cleared as well:
// PlaceModel returns early for a weapon that has a view, so a stale one would keep a new model
// from being loaded at the next restore.
void WeaponController::OnSendToPool() {
    if (!containersBuilt)
        Init();
    // The inner loop runs over a copy of the child list, because destroying a child may change the
    // list being walked.
    for (const auto& [name, container] : weaponContainers)
        if (engine::Transform* c = container.Get())
            for (engine::Transform* child : std::vector<engine::Transform*>(c->children()))
                engine::Destroy(child->gameObject());
    for (const auto& w : weapons)
        if (w)
            w->SetWeaponView(nullptr);
    for (const auto& w : weaponSourceInstances)
        if (w)
            w->SetWeaponView(nullptr);
    if (grenade)
        grenade->SetWeaponView(nullptr);
}

// [SECTION] slots

void WeaponController::SetCurrentWeapon(std::shared_ptr<CombatWeapon> weapon) {
    // Null is let through on purpose: it clears the current weapon, with no change started and no
    // event raised.
    if (weapon && weapon == _currentWeapon)
        return;
    // The old weapon is held here until the function ends, so the raw pointer given to listeners
    // stays valid even if nothing else owns it. The new one is stored before the event, so a
    // listener that asks for the current weapon gets the new one.
    std::shared_ptr<CombatWeapon> previous = std::move(_currentWeapon);
    _currentWeapon = std::move(weapon);
    if (!_currentWeapon)
        return;
    _currentWeapon->Change();
    if (!_currentWeapon->SystemName().starts_with(kZombieClaws))
        OnCurrentWeaponChanged(previous.get(), _currentWeapon.get());
}

// The order matters, as hiding and showing both act on whatever is current at that moment. Passing
// the current weapon again just hides and shows it; passing null leaves no weapon shown.
void WeaponController::SetCurrentWeaponShown(std::shared_ptr<CombatWeapon> weapon) {
    HideCurrentWeapon();
    SetCurrentWeapon(std::move(weapon));
    ShowCurrentWeapon();
}

CombatWeapon* WeaponController::GetDefaultWeapon() const {
    // spawnWeaponIndex counts from 0 while SetDefaultWeapon takes a number from 1 and does not
    // check it: 1 gives index 0, and 0 gives -1, which ends here as null.
    if (spawnWeaponIndex < 0 || spawnWeaponIndex >= WeaponNum)
        return nullptr;
    return weapons[spawnWeaponIndex].get();
}

// Takes the first slot, not the spawn slot, and touches no model. An empty first slot leaves no
// current weapon.
void WeaponController::ResetWeapon() {
    SetCurrentWeapon(weapons[0]);
}

CombatWeapon* WeaponController::GetWeapon(int32_t weaponNum) const {
    // Numbers count from 1: 1 is weapons[0], 3 is weapons[2], and 0 or 4 gives null.
    if (weaponNum < 1 || weaponNum > WeaponNum)
        return nullptr;
    return weapons[weaponNum - 1].get();
}

// The weapon being put away gets its Change call here; the one taken gets its own in
// SetCurrentWeapon. The result is the type in hand afterwards: unchanged for a number outside 1 to
// 3, NONE for an empty slot.
WeaponType WeaponController::OnChangeWeapon(int32_t weaponNum) {
    if (_currentWeapon)
        _currentWeapon->Change();
    ChangeWeaponVisualization(weaponNum);
    return _currentWeapon ? _currentWeapon->Type() : WeaponType::NONE;
}

void WeaponController::ChangeWeaponVisualization(int32_t weaponNum) {
    if (weaponNum < 1 || weaponNum > WeaponNum)
        return;
    SetCurrentWeaponShown(weapons[weaponNum - 1]);
}

void WeaponController::InitWeaponVisualization() {
    // Restoring the slots can leave several models visible, so they are all switched off before
    // the spawn weapon is shown. Without a spawn weapon they stay hidden and the current weapon is
    // not changed.
    HideAllWeapons();
    CombatWeapon* spawn = GetDefaultWeapon();
    if (!spawn) {
        engine::Log::Error(
            "try to get Default(index:{0}) weapon for player ind array(count:{1}) p.s. weapon by "
            "index is {2}",
            spawnWeaponIndex, WeaponNum, "null");
        return;
    }
    SetCurrentWeaponShown(weapons[spawnWeaponIndex]);
}

void WeaponController::InitZombieWeapon(bool /*show*/) {
    // The claws are put in no slot: they live as the current weapon only, and the slots keep what
    // they held.
    auto claws =
        std::make_shared<CombatWeapon>(1, WeaponType::ONE_HANDED_COLD_ARMS, 700, 0, 0, 0, 0);
    claws->SetSystemName(std::string(kZombieClaws));
    StartTask(ChangeZombieWeapon(std::move(claws)));
}

// The claws become current one frame after the call, so a ResetWeapon made in the same frame comes
// first. Their name keeps SetCurrentWeapon from raising its event. The models are hidden last.
engine::Task WeaponController::ChangeZombieWeapon(std::shared_ptr<CombatWeapon> claws) {
    co_await engine::NextFrame();
    SetCurrentWeapon(std::move(claws));
    HideAllWeapons();
}

// The slot is filled even when the model has no container for the type; the weapon then just has
// no view. The model of the weapon being replaced is not removed here, so callers run CleanWeapon
// first.
WeaponType WeaponController::InitWeapon(int32_t index, std::shared_ptr<CombatWeapon> newWeapon,
                                        bool /*forceLoad*/) {
    if (index < 0 || index >= WeaponNum || !newWeapon)
        return WeaponType::NONE;
    weapons[index] = newWeapon;
    if (engine::Transform* container = Container(newWeapon->Type()))
        PlaceModel(*newWeapon, *container, kEnemyModels, false);
    return newWeapon->Type();
}

WeaponType WeaponController::InitGrenade(std::shared_ptr<CombatWeapon> newGrenade,
                                         bool isFirstPerson) {
    isThrowingGrenade = false;
    // A grenade already held is kept and `newGrenade` is ignored; only its ammunition is dealt out
    // again. Arm drops the old grenade so that a new join can bring another.
    if (grenade) {
        RefreshGrenadeCount();
        return grenade->Type();
    }
    if (!newGrenade)
        return WeaponType::NONE;
    grenade = std::move(newGrenade);
    if (engine::Transform* container = Container(WeaponType::GRENADE))
        PlaceModel(*grenade, *container, isFirstPerson ? kOwnGrenadeModels : kEnemyModels,
                   isFirstPerson);
    return grenade->Type();
}

void WeaponController::RefreshGrenadeCount() {
    if (!grenade)
        return;
    // Moves rounds between reserve and loaded without changing their sum. With 4 in reserve, none
    // loaded and a maximum of 1, the total is 4, so 1 is loaded and 3 stay in reserve. A total of
    // 0 gives 0 and 0.
    const int32_t total = grenade->AmmoReserve() + grenade->LoadedAmmo();
    const int32_t loaded = std::min(grenade->MaxLoadedAmmo(), total);
    grenade->UpdateAmmoCount(loaded, total - loaded);
}

bool WeaponController::Reload(CombatWeapon& weapon) {
    weapon.Reload();
    return true;
}

// [SECTION] What the roster asks of a soldier's weapons

std::optional<WeaponType> WeaponController::WeaponTypeInHand() const {
    if (!_currentWeapon)
        return std::nullopt;
    return _currentWeapon->Type();
}

bool WeaponController::HasWeaponInSlot(int32_t slot) const {
    return GetWeapon(slot) != nullptr;
}

// Looks at the player's own weapons, not the slots, so a picked-up weapon is not reported here.
std::optional<std::string> WeaponController::WeaponOfType(WeaponType type) const {
    const CombatWeapon* weapon = GetWeaponInstanceByType(type);
    if (!weapon)
        return std::nullopt;
    return weapon->SystemName();
}

void WeaponController::ChangeWeapon(int32_t slot, WeaponType type) {
    // Slot 1 is tested whichever slot was asked for, as the sign that the set has been filled.
    if (!GetWeapon(1))
        return;
    OnChangeWeapon(slot);
    // Must follow the change: the pose's weapon is searched by type with the current weapon first,
    // so when two slots share a type the newly taken one decides.
    ShowHoldPose(type);
}

void WeaponController::ShowHoldPose(WeaponType type) {
    const CombatPlayer* player = GetComponent<CombatPlayer>();
    const std::shared_ptr<CombatWeapon> weapon = GetWeaponByType(type);
    // A body without a player component counts as human here.
    if ((player && player->IsZombie()) || !weapon)
        return;
    ActorAnimator* body = ActorAnimator::Of(*gameObject());
    if (!body) {
        engine::Log::Info("No animator to show weapon change!");
        return;
    }
    // The weapon's own pose ("Rifle" of "MG_Rifle"), else its type's.
    const std::string& systemName = weapon->SystemName();
    const std::string_view weaponName = SecondField(systemName);
    const std::string* fallback = WeaponsDataWrapper::Instance().GetAnimationName(
        type, systemName, WeaponsData::AnimationNameTypes::Bend);
    // Without a registry entry the weapon's own name also serves as the fallback.
    body->ChangeWeaponAnimation(weaponName, fallback ? std::string_view(*fallback) : weaponName);
}

void WeaponController::PlayReload() {
    // Another player's reload: his body plays the weapon's reload clip, the
    // presentation registry's reload clip of the type as the fallback. His
    // ammunition is the server's, so the weapon itself is left as it is.
    if (!_currentWeapon)
        return;
    ActorAnimator* body = ActorAnimator::Of(*gameObject());
    if (!body)
        return;
    const std::string& systemName = _currentWeapon->SystemName();
    const std::string_view weaponName = SecondField(systemName);
    const std::string* fallback = WeaponsDataWrapper::Instance().GetAnimationName(
        _currentWeapon->Type(), systemName, WeaponsData::AnimationNameTypes::Reload);
    body->ReloadWeaponAnimation(weaponName, fallback ? std::string_view(*fallback) : weaponName);
    // Without a player component the body still plays the clip, but no reload effect follows.
    if (const CombatPlayer* player = GetComponent<CombatPlayer>()) {
        ShotEffectsPlayer me{gameObject(), player->Audio(), player->Team(), player->IsDead(),
                             false};
        shot_effects::Reload(me, *_currentWeapon, 0);
    }
}

// Gathers what the shot effects need into one value. Fields for which the registry has no entry
// keep the defaults of EffectWeapon.
std::optional<EffectWeapon> WeaponController::EffectWeaponOf(WeaponType type) const {
    const std::shared_ptr<CombatWeapon> weapon = GetWeaponByType(type);
    if (!weapon)
        return std::nullopt;
    EffectWeapon e;
    e.SystemName = weapon->SystemName();
    e.ShotTime = weapon->ShotTime();
    e.Distance = weapon->Radius();
    const WeaponsDataWrapper& data = WeaponsDataWrapper::Instance();
    if (const auto* fx = data.GetShotEffects(type, e.SystemName))
        e.ShotShaft = fx->shotShaft;
    if (const auto* steps = data.GetManyStepsShot(type, e.SystemName))
        for (const auto& step : steps->steps)
            e.ShotSteps.push_back({step.clip, step.delay});
    if (engine::GameObject* view = weapon->WeaponView()) {
        e.HasView = true;
        engine::Transform* model = view->transform();
        e.TargetTransform = model->Find("Target");
        // A child named "Target" settles the muzzle point. Only without one is WorkOnMgun asked,
        // which is handed both the first and the second target to fill.
        if (!e.TargetTransform)
            WeaponGunPoints::WorkOnMgun(gameObject(), SecondField(e.SystemName), model,
                                        e.TargetTransform, e.SecondTarget);
    }
    return e;
}

// An empty string means either no gatling gun or no clip for this mode.
std::string WeaponController::SpinClip(LaunchModes mode) const {
    const std::shared_ptr<CombatWeapon> gatling = GetWeaponByType(WeaponType::GATLING_GUN);
    if (!gatling)
        return {};
    const std::string* clip = WeaponsDataWrapper::Instance().GetSpinEffectSound(
        mode, WeaponType::GATLING_GUN, gatling->SystemName());
    return clip ? *clip : std::string();
}

void WeaponController::PlaySwing(std::string_view swing) {
    if (ActorAnimator* body = ActorAnimator::Of(*gameObject()))
        body->ShotWeaponAnimation(swing);
}

void WeaponController::LaunchGrenade() {
    // No callback is passed, so the sequence shows the throw without launching anything itself.
    StartTask(UseGrenade(GetComponent<CombatPlayer>(), nullptr));
}

// [SECTION] grenade throw

engine::Task WeaponController::UseGrenade(engine::Ref<CombatPlayer> initiator,
                                          std::function<void()> onThrow) {
    // Noted before the first wait, since the hand may change during the throw. ReturnWeapon here
    // ignores it and goes by the current weapon; an override receives it.
    throwSlotIndex = _currentWeapon ? _currentWeapon->Index() : 0;
    isThrowingGrenade = true;
    // A step that raises ends the throw; the flag must not stay up.
    struct Lower {
        // Refers to the controller's member, so the controller must outlive the task. The
        // destructor also runs when a suspended task is destroyed, not only when the throw
        // finishes or raises.
        bool& flag;
        ~Lower() { flag = false; }
    } lower{isThrowingGrenade};
    co_await GetGrenade();
    co_await ThrowGrenade(std::move(onThrow));
    co_await ReturnWeapon(initiator, throwSlotIndex);
}

// The swap comes one frame after the call and alters only visibility, not the current weapon.
// Hiding precedes showing, so if both are the same weapon it ends up visible. Taking the pointers
// by value keeps both weapons alive across the wait.
engine::Task WeaponController::Change(std::shared_ptr<CombatWeapon> previous,
                                      std::shared_ptr<CombatWeapon> next, bool) {
    co_await engine::NextFrame();
    if (previous)
        previous->SetWeaponViewActive(false);
    if (next)
        next->SetWeaponViewActive(true);
}

engine::Task WeaponController::GetGrenade() {
    // With nothing in hand, or an index outside the slots, the step ends at once and the grenade
    // model is not shown.
    if (_currentWeapon && _currentWeapon->Index() >= 0 && _currentWeapon->Index() < WeaponNum)
        co_await Change(_currentWeapon, grenade, false);
}

engine::Task WeaponController::ThrowGrenade(std::function<void()> onThrow) {
    // Runs before the animation and the wait, so whatever the caller launches starts together with
    // the swing.
    if (onThrow)
        onThrow();
    if (ActorAnimator* body = gameObject()->GetComponentInChildren<ActorAnimator>(true))
        body->ShotWeaponAnimation("Grenade");
    // Holds back the return of the weapon; the grenade stays in view and IsThrowingGrenade stays
    // true meanwhile.
    co_await engine::Seconds(1.5);
}

engine::Task WeaponController::ReturnWeapon(engine::Ref<CombatPlayer> initiator, int32_t) {
    // A dead or zombie thrower keeps his weapons hidden.
    if (CombatPlayer* p = initiator.Get(); p && (p->IsZombie() || p->IsDead())) {
        HideAllWeapons();
        co_return;
    }
    // Shows the weapon that is current now, which need not be the one held when the throw began.
    co_await Change(grenade, _currentWeapon, false);
}

// [SECTION] taunts

float WeaponController::TauntLength(int32_t tauntID) {
    // Ids below 2, negative ones included, last 1.5 s, and 2 to 5 last 2.8 s. The switch then
    // gives 7 and 9 3.5 s, 8 8.5 s, and 6 and everything from 10 up 5.6 s. FinishTaunt waits this
    // long before it restores the soldier.
    if (tauntID < 2)
        return 1.5f;
    if (tauntID <= 5)
        return 2.8f;
    switch (tauntID) {
        case 7:
        case 9:
            return 3.5f;
        case 8:
            return 8.5f;
        default:
            return 5.6f;
    }
}

engine::GameObject* WeaponController::ShowHealthEffect(float seconds) {
    PoolWrapper* pool = PoolWrapper::Instance();
    engine::GameObject* fx =
        pool ? pool->GetObjectInstance(GroupKey::MapItems, kHealthEffect) : nullptr;
    if (!fx)
        return nullptr;
    fx->transform()->SetParent(transform(), false);
    fx->transform()->SetLocalPosition({0.0f, 5.55f, 0.0f});
    fx->SetActive(true);
    // Back to the pool, not destroyed: the next taunt takes it again.
    auto back = [](engine::Ref<engine::GameObject> object, float wait) -> engine::Task {
        // The lambda captures nothing and takes its values as parameters, which are copied into
        // the coroutine. Captures would live in the local `back`, which is gone before the wait
        // ends. The object and the pool are both looked up again afterwards, as either may have
        // disappeared.
        co_await engine::Seconds(wait);
        if (engine::GameObject* o = object.Get())
            if (PoolWrapper* p = PoolWrapper::Instance())
                p->AddObjectToPool(GroupKey::MapItems, o);
    };
    StartTask(back(fx, seconds));
    return fx;
}

// Adds the sound to the overload below, which plays none itself. A soldier without a player
// component does not taunt.
void WeaponController::LaunchTaunt(int32_t tauntID) {
    CombatPlayer* player = GetComponent<CombatPlayer>();
    if (!player)
        return;
    LaunchTaunt(*player, tauntID);
    ActorAnimator* body = ActorAnimator::Of(*gameObject());
    shot_effects::TauntSound(body ? body->SpeakerAudio() : nullptr, tauntID, player->IsZombie());
}

void WeaponController::LaunchTaunt(CombatPlayer& player, int32_t tauntID) {
    // The effect runs on its own clock: taunt 8 lasts 8.5 s and outlives it, while taunt 1 ends
    // after 1.5 s with the effect still showing.
    ShowHealthEffect(4.5f);
    if (ActorAnimator* body = ActorAnimator::Of(*gameObject()))
        body->TauntAnimation("Taunt" + std::to_string(tauntID));
    if (auto* cloth = GetComponent<PlayerCustomisator>())
        cloth->InitTaunt(true, tauntID);
    taunt = true;
    // FinishTaunt makes the same zombie test before showing the weapon again; the two must stay
    // paired or a weapon stays hidden.
    if (!player.IsZombie())
        HideCurrentWeapon();
    StartTask(FinishTaunt(&player, tauntID));
}

// The prop is put away and the flag lowered in every case. The body's clip is ended and the weapon
// shown only if the player still exists, is alive and the player manager is there, so one who died
// while taunting keeps his weapon hidden.
engine::Task WeaponController::FinishTaunt(engine::Ref<CombatPlayer> player, int32_t tauntID) {
    co_await engine::Seconds(TauntLength(tauntID));
    if (auto* cloth = GetComponent<PlayerCustomisator>())
        cloth->InitTaunt(false, tauntID);
    CombatPlayer* p = player.Get();
    if (p && !p->IsDead() && PlayerManager::Instance()) {
        if (ActorAnimator* body = ActorAnimator::Of(*gameObject()))
            body->FinishTauntAnimation();
        if (!p->IsZombie())
            ShowCurrentWeapon();
    }
    taunt = false;
}

void WeaponController::PickupWeapon(int32_t slot, const rt::Table& weapon) {
    // Checked before the table is read; slots 1 to 3 become indexes 0 to 2.
    if (slot < 1 || slot > WeaponNum) {
        engine::Log::Error("[WeaponController] picked-up weapon for slot {0} refused", slot);
        return;
    }
    // The weapon is built before any slot is touched, so a table that cannot be read leaves the
    // old weapon in place.
    try {
        PickupWeapon(std::make_shared<CombatWeapon>(slot - 1, weapon));
    } catch (const std::exception& e) {
        engine::Log::Error("[WeaponController] picked-up weapon cannot be read: {0}", e.what());
    }
}

void WeaponController::AddAmmoToReserve(int32_t weaponType, int32_t amount, bool allWeapons) {
    for (const auto& weapon : weapons) {
        // Each slot of the type gets the full amount, not just the first one, and allWeapons makes
        // the type irrelevant. The grenade is not among these slots.
        if (weapon && (allWeapons || weapon->GetType() == weaponType))
            weapon->AddAmmoToReserve(amount, allWeapons);
    }
}

// Unlike GetWeaponByType this does not reach the grenade or make a temporary weapon, so a mode is
// set on a weapon that is kept.
CombatWeapon* WeaponController::EnhancedWeapon(WeaponType type) const {
    if (_currentWeapon && _currentWeapon->Type() == type)
        return _currentWeapon.get();
    for (const auto& weapon : weapons)
        if (weapon && weapon->Type() == type)
            return weapon.get();
    return nullptr;
}

void WeaponController::Enhance(WeaponType type, std::optional<int32_t> damage,
                               std::optional<int32_t> rapidity) {
    CombatWeapon* weapon = EnhancedWeapon(type);
    if (!weapon)
        return;
    auto apply = [weapon](EnhancerMode mode, bool on) {
        if (on)
            weapon->SetEnhancerMode(mode);
        else
            weapon->UnsetEnhancerMode(mode);
    };
    // An absent value leaves its mode as it was. Damage 1 switches its mode on and 0 switches it
    // off; rapidity works by sign, so -1 switches on and 0 or more switches off.
    if (damage)
        apply(EnhancerMode::Damage, *damage >= 1);
    if (rapidity)
        apply(EnhancerMode::Rapidity, *rapidity < 0);
}

// The slot comes from the weapon's own index. Only the slot is filled: the current weapon stays
// what it was until a change is made.
void WeaponController::PickupWeapon(std::shared_ptr<CombatWeapon> weapon) {
    if (!weapon)
        return;
    const int32_t i = weapon->Index();
    if (i < 0 || i >= WeaponNum)
        return;
    // The source list can be shorter than the slots, and is empty before Arm. The player's own
    // weapon is passed along so that CleanWeapon spares its model, which his next spawn uses
    // again.
    const CombatWeapon* source = static_cast<size_t>(i) < weaponSourceInstances.size()
                                     ? weaponSourceInstances[i].get()
                                     : nullptr;
    CleanWeapon(weapons[i].get(), source);
    InitWeapon(i, std::move(weapon), true);
}

void WeaponController::InitInstanceWeapon(const rt::Table& data, const rt::Table& grenadeData,
                                          int32_t count) {
    // Earlier instances are dropped and the count is held to the slots: 5 gives 3 and -1 gives 0.
    weaponSourceInstances.assign(static_cast<size_t>(std::clamp(count, 0, WeaponNum)), nullptr);
    for (size_t k = 0; k < weaponSourceInstances.size(); ++k) {
        const rt::Value* one = data.Find(static_cast<int32_t>(k));
        if (!one)
            continue;
        // One try for each slot, so an unreadable table does not keep the following slots from
        // being read.
        try {
            weaponSourceInstances[k] =
                std::make_shared<CombatWeapon>(static_cast<int32_t>(k), one->As<rt::Table>());
        } catch (const std::exception& e) {
            engine::Log::Error("[WeaponController] weapon of slot {0} cannot be read: {1}", k,
                               e.what());
        }
    }
    grenadeSourceInstance.reset();
    if (const rt::Value* first = grenadeData.Find(int32_t{0})) {
        try {
            // The grenade gets index 3, one past the last slot, so the range checks on slot
            // indexes turn it away.
            grenadeSourceInstance =
                std::make_shared<CombatWeapon>(WeaponNum, first->As<rt::Table>());
        } catch (const std::exception& e) {
            engine::Log::Error("[WeaponController] grenade cannot be read: {0}", e.what());
        }
    }
}

void WeaponController::Arm(CombatPlayer& player, const rt::Table& data,
                           const rt::Table& grenadeData) {
    // Reads the weapons only; the slots stay empty until the player's spawn event restores them.
    InitInstanceWeapon(data, grenadeData, WeaponNum);
    // A new join starts from the player's own weapons only.
    for (auto& w : weapons)
        w.reset();
    grenade.reset();
    _currentWeapon.reset();
    _spawnSub = player.OnSpawnPlayer.Subscribe([this](CombatPlayer* spawned) {
        // Restoring must come first, since the visualization takes its weapon from the slots and
        // the hold pose looks it up there. The local flag only chooses which grenade model is
        // loaded; a null player counts as remote.
        RestoreWeaponFromInstances(spawned && spawned->PlayerIsLocal());
        InitWeaponVisualization();
        // The body holds the spawn weapon.
        if (const CombatWeapon* held = GetDefaultWeapon())
            ShowHoldPose(held->Type());
    });
    // A zombie fights with claws; the local player's own weapons stop first,
    // and come back with his next spawn as a human.
    _zombieSub = player.OnZombieChanged.Subscribe([this](CombatPlayer* changed) {
        if (!changed)
            return;
        // The local player's reset acts at once, while the claws follow a frame later and so end
        // up current. A remote player who turns human again gets nothing here; his next spawn
        // restores his weapons.
        if (changed->IsZombie()) {
            if (changed->PlayerIsLocal())
                ResetWeapon();
            InitZombieWeapon(true);
        } else if (changed->PlayerIsLocal()) {
            InitZombieWeapon(false);
        }
    });
}

void WeaponController::RestoreWeaponFromInstances(bool isFirstPerson) {
    for (size_t i = 0; i < weaponSourceInstances.size(); ++i)
        RestoreWeapon(static_cast<int32_t>(i), weaponSourceInstances[i]);
    if (grenadeSourceInstance)
        InitGrenade(grenadeSourceInstance, isFirstPerson);
}

void WeaponController::RestoreWeapon(int32_t index, const std::shared_ptr<CombatWeapon>& source) {
    // A slot for which the player has no weapon of his own is left untouched, including one he
    // picked up.
    if (index < 0 || index >= WeaponNum || !source)
        return;
    CleanWeapon(weapons[index].get(), source.get());
    // The slot holds the source object itself, not a copy, so shots fired in the last life were
    // taken from it and it has to be refilled.
    source->RestoreAmmo();
    InitWeapon(index, source, true);
}

// Destroys the model of a weapon leaving its slot. When the slot already holds the source, nothing
// is done and its model is kept for reuse. The view is cleared so that the weapon, if placed
// again, loads a new model.
void WeaponController::CleanWeapon(CombatWeapon* oldWeapon, const CombatWeapon* source) {
    if (!oldWeapon || oldWeapon == source)
        return;
    if (engine::GameObject* model = oldWeapon->WeaponView()) {
        engine::Destroy(model);
        oldWeapon->SetWeaponView(nullptr);
    }
}

// [SECTION] finding weapons

std::shared_ptr<CombatWeapon> WeaponController::GetWeaponByType(WeaponType type) const {
    // The current weapon comes first: it decides between two slots of one type, and it may be in
    // no slot at all, like the zombie's claws.
    if (_currentWeapon && _currentWeapon->Type() == type)
        return _currentWeapon;
    for (const auto& w : weapons)
        if (w && w->Type() == type)
            return w;
    if (type == WeaponType::GRENADE)
        return grenade;
    // Nothing else owns this weapon, so the caller must keep the returned pointer for as long as
    // he uses it.
    if (type == WeaponType::KAMIKADZE)
        return std::make_shared<CombatWeapon>(1, 996, WeaponType::KAMIKADZE, "OHCA_Kamikadze");
    return nullptr;
}

// Searches the slots only; the grenade and the claws are not found by id.
CombatWeapon* WeaponController::GetWeaponByID(int32_t id) const {
    for (const auto& w : weapons)
        if (w && w->WeaponID() == id)
            return w.get();
    return nullptr;
}

CombatWeapon* WeaponController::GetWeaponInstanceByType(WeaponType type) const {
    for (const auto& w : weaponSourceInstances)
        if (w && w->Type() == type)
            return w.get();
    return nullptr;
}

CombatWeapon* WeaponController::GetWeaponInstanceByName(std::string_view name) const {
    // The longer name is the argument: "MG_Rifle_old" finds the weapon "MG_Rifle", but "MG" does
    // not. The lowest slot that fits wins.
    for (const auto& w : weaponSourceInstances)
        if (w && name.starts_with(w->SystemName()))
            return w.get();
    return nullptr;
}
