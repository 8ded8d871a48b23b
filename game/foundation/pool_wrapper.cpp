// Sections: [groups] group keys and loading one group; [pool] the pool and
// its copies.

#include "game/foundation/pool_wrapper.h"

#include "engine/core/log.h"
#include "engine/core/singleton.h"
#include "engine/resources/resources.h"
#include "game/foundation/exception_analytic.h"

namespace {

// Builds a prefab as a template kept out of every scene's way.
PoolTemplate AsTemplate(engine::GameObject* prefab) {
    // A null prefab comes back as an empty template, which tests false, so callers check the
    // result instead of the argument.
    PoolTemplate t;
    if (!prefab)
        return t;
    // Read before SetActive(false) below overwrites it; GetObjectInstantiate hands this state on
    // to each copy.
    t.prefabActive = prefab->activeSelf();
    if (prefab->transform()->parent())
        prefab->transform()->SetParent(nullptr);
    prefab->SetActive(false);
    engine::DontDestroyOnLoad(prefab);
    t.prefab = prefab;
    return t;
}

// The key for templates loaded on demand: the object's or asset's own name, or an empty string for
// an empty template.
std::string NameOf(const PoolTemplate& t) {
    if (t.prefab)
        return t.prefab->name();
    return t.asset ? t.asset->name() : std::string();
}

// Walked in place, depth first: objects go in and out of the pool every
// frame in a battle, and a list per call would be an allocation each time.
void CallOnChildren(engine::GameObject* go, void (IPoolObject::*call)()) {
    // An object's own components are called before its children's. Both loops read the count again
    // on each pass, so the bound stays right if a callback changes the list.
    for (size_t i = 0; i < go->componentCount(); ++i) {
        engine::Component* c = go->GetComponentAt(i);
        if (!c->IsAlive())
            continue;
        if (auto* p = dynamic_cast<IPoolObject*>(c))
            (p->*call)();
    }
    engine::Transform* t = go->transform();
    for (size_t i = 0; i < t->childCount(); ++i)
        CallOnChildren(t->GetChild(i)->gameObject(), call);
}

}  // namespace

// [SECTION] groups

std::string_view GroupKeyName(GroupKey key) {
    // There is no default case: a value outside the four keys falls through to the empty view.
    // Init uses these names both as resource folders and as holder names, so changing one changes
    // where its group loads from.
    switch (key) {
        case GroupKey::Characters:
            return "Characters";
        case GroupKey::WeaponEffects:
            return "WeaponEffects";
        case GroupKey::MapItems:
            return "MapItems";
        case GroupKey::Tutorials:
            return "Tutorials";
    }
    return {};
}

// The order decides when a path exists in several kinds: a prefab wins, then texture, audio clip
// and text. With no match the template stays empty and tests false.
PoolTemplate ResourceLoaderWrapper::Load(std::string_view path) {
    if (engine::Resources::HasPrefab(path))
        return AsTemplate(engine::Resources::LoadPrefab(path));
    PoolTemplate t;
    if (auto texture = engine::Resources::LoadTexture(path))
        t.asset = texture;
    else if (auto clip = engine::Resources::LoadAudioClip(path))
        t.asset = clip;
    else if (auto text = engine::Resources::LoadText(path))
        t.asset = text;
    return t;
}

ResourceGroup::ResourceGroup(std::string groupWorkFolder, engine::GameObject* holder)
    : _groupWorkFolder(std::move(groupWorkFolder)), holder_(holder) {}

size_t ResourceGroup::ContentCount() const {
    std::lock_guard lock(_sync);
    return _groupContent.size();
}

bool ResourceGroup::IsContainByResourceName(std::string_view name) const {
    std::lock_guard lock(_sync);
    // The map's transparent std::less<> lets a string_view be looked up without building a
    // std::string.
    return _groupContent.find(name) != _groupContent.end();
}

void ResourceGroup::AddToGroup(const std::string& name, PoolTemplate obj) {
    std::lock_guard lock(_sync);
    // try_emplace leaves an existing entry alone, so the first template added under a name stays
    // and a later one is dropped.
    _groupContent.try_emplace(name, std::move(obj));
}

PoolTemplate ResourceGroup::Item(std::string_view name) {
    {
        // The lock covers the lookup only. AddToGroup below takes the same non-recursive mutex, so
        // holding it through the load would deadlock.
        std::lock_guard lock(_sync);
        if (auto it = _groupContent.find(name); it != _groupContent.end())
            return it->second;
    }
    // For folder "MapItems" and name "Box" this loads "MapItems/Box".
    PoolTemplate loaded = ResourceLoaderWrapper::Load(_groupWorkFolder + "/" + std::string(name));
    if (!loaded) {
        engine::Log::Error("cant load resource - {}", name);
        return loaded;
    }
    // The key is the loaded object's own name, which is the name later lookups have to ask for.
    AddToGroup(NameOf(loaded), loaded);
    return loaded;
}

void ResourceGroup::InitializeContent() {
    if (loading_) {
        // The loads under way raise OnLoadAll once for every subscriber.
        engine::Log::Info("[ResourceGroup] {} is loading; waiting for it", _groupWorkFolder);
        return;
    }
    // With no load under way, a counter above zero means an earlier run has finished. An empty or
    // missing list leaves it at zero, so the next call reads the list again.
    if (counter_ >= 1) {
        engine::Log::Info("[ResourceGroup] Already initialize {} Count: {}", _groupWorkFolder,
                          ContentCount());
        OnLoadAll();
        return;
    }
    std::vector<std::string> paths;
    if (auto lines = engine::Resources::LoadLines(_groupWorkFolder + "/_pool_wrapper")) {
        paths = std::move(*lines);
    } else {
        // A missing list is logged and then treated as an empty one, so subscribers still get
        // OnLoadAll and do not wait forever.
        engine::Log::Error("[ResourceGroup] InitializeContent group: {}/_pool_wrapper not found",
                           _groupWorkFolder);
    }
    const auto total = static_cast<int32_t>(paths.size());
    counter_ = 0;
    if (total == 0) {
        OnLoadAll();
        return;
    }
    // Set before the first task starts: a load with a null request finishes without suspending,
    // and Finished may then clear the flag while the loop is still running. Setting it afterwards
    // could leave the group marked as loading for good.
    loading_ = true;
    PoolWrapper* pool = PoolWrapper::Instance();
    for (std::string& path : paths)
        pool->StartTask(LoadFile(std::move(path), total));
}

// The path is taken by value so that the coroutine owns it across the suspension; the caller's
// list is gone by then. Listed paths are used as they stand, while Item puts the folder in front.
engine::Task ResourceGroup::LoadFile(std::string path, int32_t total) {
    auto request = engine::Resources::LoadAsync(path);
    if (!request) {
        ExceptionAnalytic::Instance()->AddException(
            "KXM-1099 [ResourcesGroup.LoadFile(name={0}, total={1})] request is null", path, total);
        // A failed load counts as finished too; otherwise the counter would never reach the total
        // and OnLoadAll would not be raised.
        Finished(total);
        co_return;
    }
    co_await request;
    PoolTemplate loaded;
    if (request->prefab())
        loaded = AsTemplate(request->prefab());
    else
        loaded.asset = request->asset();
    {
        // This scope ends before Finished raises its events, so a subscriber can call Item or
        // ContentCount, which lock the same mutex.
        std::lock_guard lock(_sync);
        if (loaded) {
            const std::string name = request->name();
            // The first template of a name stays. AsTemplate has already made the duplicate a
            // persistent object, so it has to be destroyed here or it would linger with no entry
            // pointing to it.
            if (!_groupContent.try_emplace(name, loaded).second) {
                engine::Log::Error("[ResourceGroup] Already Exist {}", name);
                if (loaded.prefab)
                    engine::Destroy(loaded.prefab.Get());
            }
        }
    }
    if (!loaded) {
        ExceptionAnalytic::Instance()->AddException(
            "KXM-1099 [ResourceGroup] Cannot load {0} asset is null", path);
    }
    Finished(total);
}

void ResourceGroup::Finished(int32_t total) {
    ++counter_;
    // Failed files are included in the percentage: the third of four gives 100 / 4 * 3 = 75.
    OnProgress(100.0f / static_cast<float>(total) * static_cast<float>(counter_));
    if (counter_ == total) {
        // Cleared before the event, so subscribers to OnLoadAll already see IsLoading() as false.
        loading_ = false;
        OnLoadAll();
    }
}

// [SECTION] pool

PoolWrapper* PoolWrapper::Instance() {
    return engine::LazyPersistentComponent<PoolWrapper>("PoolWrapper");
}

engine::GameObject* PoolWrapper::Object() {
    // Looks the pool up without creating it, unlike Instance, so asking for the object does not
    // bring a pool into being.
    PoolWrapper* pool = engine::PersistentComponentIfExists<PoolWrapper>();
    return pool ? pool->gameObject() : nullptr;
}

void PoolWrapper::Init() {
    // The map doubles as the "already initialized" flag; a second call must not replace groups
    // that hold loaded templates and spares.
    if (_resourcesGroup)
        return;
    _resourcesGroup = std::make_unique<std::map<GroupKey, std::unique_ptr<ResourceGroup>>>();
    for (GroupKey key :
         {GroupKey::Characters, GroupKey::MapItems, GroupKey::WeaponEffects, GroupKey::Tutorials}) {
        const std::string name(GroupKeyName(key));
        // The holder is a child of the pool object, which is why MoveObjectsInsidePool and
        // IsContainInPool can find it by group name.
        engine::GameObject* holder = engine::GameObject::Create(name, transform());
        (*_resourcesGroup)[key] = std::make_unique<ResourceGroup>(name, holder);
    }
}

ResourceGroup* PoolWrapper::Item(GroupKey key) const {
    if (!_resourcesGroup)
        return nullptr;
    auto it = _resourcesGroup->find(key);
    return it == _resourcesGroup->end() ? nullptr : it->second.get();
}

engine::GameObject* PoolWrapper::GetObjectInstance(GroupKey groupKey, std::string_view name) {
    if (engine::GameObject* spare = GetFromPool(groupKey, name))
        return spare;
    return GetObjectInstantiate(groupKey, name);
}

engine::GameObject* PoolWrapper::GetFromPool(GroupKey gk, std::string_view name) {
    ResourceGroup* group = Item(gk);
    engine::GameObject* holder = group ? group->holder() : nullptr;
    if (!holder)
        return nullptr;
    engine::Transform* t = holder->transform();
    for (size_t i = 0; i < t->childCount(); ++i) {
        engine::GameObject* child = t->GetChild(i)->gameObject();
        // Spares are told apart by object name alone, and the first match in child order is taken.
        if (child->name() != name)
            continue;
        // OnPop runs while the object is still under the holder, before it is detached. Its active
        // state is not touched here, so activating it is left to OnPop or the caller.
        CallOnChildren(child, &IPoolObject::OnPop);
        child->transform()->SetParent(nullptr);
        return child;
    }
    return nullptr;
}

engine::GameObject* PoolWrapper::GetObjectInstantiate(GroupKey groupKey, std::string_view name) {
    ResourceGroup* group = Item(groupKey);
    if (!group)
        return nullptr;
    // Item loads the template on demand, so a first request for a name can cost a synchronous
    // load. A template that is a plain asset has no prefab and gives null.
    PoolTemplate t = group->Item(name);
    if (!t.prefab)
        return nullptr;
    engine::GameObject* copy = engine::Instantiate(t.prefab.Get());
    // The copy must carry the requested name, since GetFromPool and CountInPool match on it once
    // the copy is put back.
    copy->SetName(std::string(name));
    // The template itself is kept inactive, so the state it had when built is set explicitly.
    copy->SetActive(t.prefabActive);
    return copy;
}

void PoolWrapper::AddObjectToPool(GroupKey gk, engine::GameObject* go) {
    if (!go)
        return;
    ResourceGroup* group = Item(gk);
    engine::GameObject* holder = group ? group->holder() : nullptr;
    if (!holder)
        return;
    // Parented first, then notified, so OnSendToPool sees the object already under the holder. The
    // name is not changed: an object renamed while in use is found only under its new name.
    go->transform()->SetParent(holder->transform());
    CallOnChildren(go, &IPoolObject::OnSendToPool);
}

int32_t PoolWrapper::CountInPool(GroupKey gk, std::string_view name) const {
    ResourceGroup* group = Item(gk);
    engine::GameObject* holder = group ? group->holder() : nullptr;
    if (!holder)
        return 0;
    int32_t n = 0;
    engine::Transform* t = holder->transform();
    for (size_t i = 0; i < t->childCount(); ++i)
        if (t->GetChild(i)->gameObject()->name() == name)
            ++n;
    return n;
}

void PoolWrapper::PreloadToPool(GroupKey gk, const std::string& name, int32_t objectCopiesCount) {
    engine::Log::Info(
        "[PoolWrapper] PreloadToPool(GroupKey gk={}, string name={}, int objectCopiesCount={})",
        GroupKeyName(gk), name, objectCopiesCount);
    // Tops the pool up to the requested number instead of adding that many: with 2 spares held and
    // 5 asked for, it makes 3. The first failed copy ends the loop, as the same name would fail
    // again.
    for (int32_t held = CountInPool(gk, name); held < objectCopiesCount; ++held) {
        engine::GameObject* copy = GetObjectInstantiate(gk, name);
        if (!copy)
            return;
        copy->SetName(name);
        AddObjectToPool(gk, copy);
    }
}

std::string PoolWrapper::GetObjectInstantiateLog(GroupKey groupKey, std::string_view name) {
    ResourceGroup* group = Item(groupKey);
    // No copy is made, but Item may load the template and add it to the group.
    return group && group->Item(name).prefab ? "obj" : "null";
}

std::string PoolWrapper::GetObjectInstanceLog(GroupKey groupKey, std::string_view name) {
    if (GetFromPool(groupKey, name))
        return "ob";
    return GetObjectInstantiateLog(groupKey, name);
}

void PoolWrapper::MoveObjectsInsidePool(std::string_view name, const glm::vec3& localPosition) {
    // Moving a holder carries the spares beneath it along, because only its local position
    // changes.
    engine::Transform* t = transform();
    for (size_t i = 0; i < t->childCount(); ++i)
        if (t->GetChild(i)->gameObject()->name() == name)
            t->GetChild(i)->SetLocalPosition(localPosition);
}

bool PoolWrapper::IsContainInPool(std::string_view name, int32_t& poolIndex) const {
    engine::Transform* t = const_cast<PoolWrapper*>(this)->transform();
    for (size_t i = 0; i < t->childCount(); ++i) {
        if (t->GetChild(i)->gameObject()->name() == name) {
            poolIndex = static_cast<int32_t>(i);
            return true;
        }
    }
    // The index is the holder's position among the pool's children; -1 marks a name that was not
    // found.
    poolIndex = -1;
    return false;
}
