/*
 * Keeps spent effect objects for reuse instead of building new ones. Pool::GetFromPool takes a
 * live object from the list filed under a name, or copies the template. The object's own Update
 * then decides when it is finished, switches it off through ResetState and files it through the
 * current effect manager's pool. A name has to be asked for before an object can be filed under
 * it, because the request is what creates the list. The components at the end work without the
 * pool and destroy or deactivate their objects on a timer.
 */
#include "game/fx/effects_pool.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/task.h"
#include "game/foundation/configuration.h"
#include "game/foundation/pool_wrapper.h"
#include "game/fx/effect_manager.h"
#include "game/fx/fx_hooks.h"

namespace WeaponsEffectsPool {
namespace {

constexpr std::string_view kClone = "(Clone)";

// The reference is looked up again after the wait, so an object destroyed during the delay is
// skipped.
engine::Task ReturnLater(engine::Ref<BasePoolObject> object, double delay) {
    co_await engine::Seconds(delay);
    if (BasePoolObject* o = object.Get())
        o->ReturnToPool();
}

// A copied component starts with the references of the object it was copied from. Each live one is
// replaced by what the clone map gives for it; empty ones are left as they are.
template <class T>
void Remap(std::vector<engine::Ref<T>>& refs, const engine::CloneMap& map) {
    for (auto& r : refs)
        if (T* t = r.Get())
            r = map.Map(t);
}

}  // namespace

// "MachineGun(Clone)(Clone)" finds hits at 10 and 17, appends "MachineGun" and then nothing, and
// ends with at = 24, the full length, where substr still validly gives an empty tail. The key is
// "MachineGun".
std::string PoolKeyOf(std::string_view objectName) {
    std::string key;
    key.reserve(objectName.size());
    size_t at = 0;
    for (size_t hit; (hit = objectName.find(kClone, at)) != std::string_view::npos;
         at = hit + kClone.size())
        key.append(objectName.substr(at, hit - at));
    key.append(objectName.substr(at));
    return key;
}

// [SECTION] BasePoolObject

void BasePoolObject::Restore() {
    gameObject()->SetActive(true);
}

void BasePoolObject::ResetState() {
    gameObject()->SetActive(false);
}

const std::string& BasePoolObject::PoolKey() {
    // Worked out on first use and then kept, so a later rename does not change the key. The copy
    // constructor leaves key_ out, so a copy derives its own.
    if (key_.empty())
        key_ = PoolKeyOf(gameObject()->name());
    return key_;
}

void BasePoolObject::ReturnToPool() {
    // The manager is looked up at the moment of return, so an object is filed with whichever
    // manager is current then. Without one the object is not filed and stays in the state it was
    // in.
    EffectManager* manager = EffectManager::Instance();
    if (!manager) {
        engine::Log::Error("[BasePoolObject.ReturnToPool] no effect manager for {}", PoolKey());
        return;
    }
    manager->Pool().ReturnToPool(PoolKey(), this);
}

void BasePoolObject::ResetAndReturnToPool() {
    ResetState();
    ReturnToPool();
}

void BasePoolObject::ResetAndReturnToPool(float delay) {
    ResetState();
    // Hostless: the object is inactive by then, and its own tasks would stop.
    engine::Tasks::Start(ReturnLater(this, delay));
}

// [SECTION] Particles effects

void PooledParticlesEffect::Restore() {
    BasePoolObject::Restore();
    PlayParticles();
}

void PooledParticlesEffect::ResetState() {
    BasePoolObject::ResetState();
    ClearParticles();
}

// Listed systems may sit below one another: with a parent and its child both listed, the parent
// yields both and the child yields itself again, so the search keeps each system once. Systems
// added after the first call are not picked up.
const std::vector<engine::Ref<engine::ParticleSystem>>& PooledParticlesEffect::Driven() {
    if (!gathered_) {
        gathered_ = true;
        driven_.clear();
        for (auto& listed : _particleSystems)
            if (engine::ParticleSystem* ps = listed.Get())
                for (engine::ParticleSystem* below :
                     ps->gameObject()->GetComponentsInChildren<engine::ParticleSystem>(true))
                    if (std::find(driven_.begin(), driven_.end(), below) == driven_.end())
                        driven_.emplace_back(below);
    }
    return driven_;
}

void PooledParticlesEffect::PlayParticles() {
    // Driven() already holds the systems below the listed ones, so each is played without its
    // children; otherwise nested systems would be started several times.
    for (const auto& ps : Driven())
        if (ps)
            ps->Play(false);
}

void PooledParticlesEffect::ClearParticles() {
    for (const auto& ps : Driven())
        if (ps) {
            ps->Stop(false);
            ps->Clear(false);
        }
}

// One living system is enough to keep the object out. When none is alive, which includes an empty
// list, the object is switched off and filed.
void PooledParticlesEffect::Update() {
    for (const auto& ps : Driven())
        if (ps && ps->IsAlive(false))
            return;
    ResetState();
    ReturnToPool();
}

// The defaulted copy constructor also copies driven_ and gathered_. Unless both are reset here, a
// copy of an object that had already gathered would go on driving the source's systems.
void PooledParticlesEffect::OnCloned(const engine::CloneMap& map) {
    Remap(_particleSystems, map);
    // The copy gathers its own systems.
    driven_.clear();
    gathered_ = false;
}

void PooledParticlesEffectOld::Restore() {
    // Calls the root class directly: PooledParticlesEffect::Restore would call the overridden
    // PlayParticles too, and the emitters would be played twice.
    BasePoolObject::Restore();
    PlayParticles();
}

void PooledParticlesEffectOld::ResetState() {
    BasePoolObject::ResetState();
    ClearParticles();
    _enableTime = 0;
}

void PooledParticlesEffectOld::PlayParticles() {
    for (auto& e : _emitters)
        if (e)
            e->Play(true);
}

void PooledParticlesEffectOld::ClearParticles() {
    for (auto& e : _emitters)
        if (e) {
            e->Stop(true);
            e->Clear(true);
        }
}

void PooledParticlesEffectOld::Update() {
    // Goes by time alone and does not ask whether particles are alive. With the default delay of 2
    // and frames of 0.5 s, the fourth Update returns the object.
    _enableTime += engine::Time::deltaTime();
    if (_enableTime >= returnToPoolDelay) {
        ResetState();
        ReturnToPool();
        _enableTime = 0;
    }
}

void PooledParticlesEffectOld::OnCloned(const engine::CloneMap& map) {
    PooledParticlesEffect::OnCloned(map);
    Remap(_emitters, map);
}

// [SECTION] Timed return

void ReturnToPoolAfterSeconds::ResetState() {
    BasePoolObject::ResetState();
    _enableTime = 0;
    counter = 0;
}

void ReturnToPoolAfterSeconds::Update() {
    _enableTime += engine::Time::deltaTime();
    // counter is tested before it is raised, so the first Update of a new copy sees 0 and cannot
    // return it, even if one long frame already exceeds the delay.
    if (_enableTime >= returnToPoolDelay && counter >= 1) {
        ResetState();
        ReturnToPool();
        _enableTime = 0;
    }
    ++counter;
}

// [SECTION] Pool

BasePoolObject* Pool::FindInPool(std::vector<engine::Ref<BasePoolObject>>& list,
                                 std::string_view /*name*/) {
    // Objects can be destroyed while they wait, so dead entries are dropped on the way. From [A,
    // B, dead] the last is discarded, B is removed and returned, and A stays for the next request.
    while (!list.empty()) {
        BasePoolObject* o = list.back().Get();
        list.pop_back();
        if (o && o->gameObject() && o->gameObject()->IsAlive())
            return o;
    }
    return nullptr;
}

BasePoolObject* Pool::GetFromPool(std::string_view name, bool autoRestore) {
    auto it = _instCache.find(name);
    // The list is created even though it is still empty, because ReturnToPool accepts only names
    // that have one. Otherwise the first copy would be destroyed on its return.
    if (it == _instCache.end())
        it =
            _instCache.emplace(std::string(name), std::vector<engine::Ref<BasePoolObject>>{}).first;
    BasePoolObject* o = FindInPool(it->second, name);
    if (!o)
        o = GetObjectInstance(name);
    if (autoRestore)
        o->Restore();
    return o;
}

engine::GameObject* Pool::GetObjectFromCache(std::string_view name) {
    PoolWrapper* pool = PoolWrapper::Instance();
    return pool ? pool->GetObject<engine::GameObject>(GroupKey::WeaponEffects, name) : nullptr;
}

BasePoolObject* Pool::GetObjectInstance(std::string_view name) {
    engine::GameObject* prefab = GetObjectFromCache(name);
    if (!prefab)
        throw std::runtime_error(fmt::format(
            "[EffectObjectManager.GetObjectInstance(string)] Object with name {}, have not "
            "loaded yet",
            name));
    // Templates are kept inactive; a copy is active as its template was built.
    bool active = true;
    // The wrapper is used unchecked here: the template could only have been found through an
    // existing instance.
    if (ResourceGroup* group = PoolWrapper::Instance()->Item(GroupKey::WeaponEffects))
        active = group->Item(name).prefabActive;
    engine::GameObject* copy = engine::Instantiate(prefab);
    copy->SetActive(active);
    if (auto* bpo = copy->GetComponent<BasePoolObject>())
        return bpo;
    // The mock has no Update of its own, so such a copy stays out until other code returns or
    // destroys it.
    return copy->AddComponent<MockPoolObject>();
}

void Pool::ReturnToPool(std::string_view name, BasePoolObject* bpo) {
    auto it = _instCache.find(name);
    if (it == _instCache.end()) {
        engine::Log::Error(
            "[WeaponsEffectsPool.ReturnToPool(string, BasePoolObject)]KeyNotFoundException. "
            "name={}, bpo={}",
            name, bpo && bpo->gameObject() ? bpo->gameObject()->name() : std::string("null"));
        // Kept, it would stay in the scene inactive until the battle ends.
        if (bpo && bpo->gameObject())
            engine::Destroy(bpo->gameObject());
        return;
    }
    // Nothing checks for duplicates, so an object must be filed once for each time it was handed
    // out.
    it->second.emplace_back(bpo);
}

size_t Pool::CountReturned(std::string_view name) const {
    auto it = _instCache.find(name);
    return it == _instCache.end() ? 0 : it->second.size();
}

}  // namespace WeaponsEffectsPool

// [SECTION] Plain lifetimes

namespace {
engine::Task DestroyLater(engine::Ref<engine::GameObject> object, double seconds) {
    co_await engine::Seconds(seconds);
    if (engine::GameObject* o = object.Get())
        engine::Destroy(o);
}
}  // namespace

void DeleteAfterSeconds::Start() {
    // Started without a host, so the countdown does not depend on the object staying active.
    engine::Tasks::Start(DestroyLater(gameObject(), seconds));
}

void TriggerDeleteAfterSeconds::Trigger() {
    engine::Tasks::Start(DestroyLater(gameObject(), seconds));
}

void DeactivateAfterSeconds::Reset() {
    startTime = std::fabs(static_cast<double>(FxHooks::NetworkTimeMs()) / 1000.0);
}

void DeactivateAfterSeconds::Update() {
    const double now = std::fabs(static_cast<double>(FxHooks::NetworkTimeMs()) / 1000.0);
    // With Reset at 12500 ms and a respawn delay of 3, the object goes off once the clock passes
    // 15.5 s. The comparison is strict, so at exactly 15.5 it is still on.
    if (now - startTime > static_cast<double>(Configuration::RespawnDelay()))
        gameObject()->SetActive(false);
}
