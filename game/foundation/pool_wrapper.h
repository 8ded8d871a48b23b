#pragma once
// PoolWrapper: the client's one object pool. It holds four groups of
// templates, each filled from a list resource "<folder>/_pool_wrapper" of
// one resource path per line, and keeps spare copies of pooled objects
// under each group's holder so that they are handed out again instead of
// made anew. It lives on its own persistent object, without the restart
// marker, so a game restart keeps it and its loaded groups.
//
// Templates are kept as inactive persistent objects of their own; a copy
// gets the active state its template was built with.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>

#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/resources/asset.h"

enum class GroupKey : int32_t { Characters = 1, WeaponEffects = 2, MapItems = 4, Tutorials = 8 };
std::string_view GroupKeyName(GroupKey key);

// Components of pooled objects that react to being taken out and put back.
class IPoolObject {
public:
    virtual ~IPoolObject() = default;
    virtual void OnPop() = 0;
    virtual void OnSendToPool() = 0;
};

// One loaded template: a scene-object template or another asset.
struct PoolTemplate {
    engine::Ref<engine::GameObject> prefab;
    bool prefabActive = true;  // the template's own active state when built
    std::shared_ptr<const engine::Asset> asset;
    explicit operator bool() const { return prefab || asset; }
};

class ResourceLoaderWrapper {
public:
    // A prefab (built now and kept as a template) or an asset; empty when
    // nothing has the path.
    static PoolTemplate Load(std::string_view path);
};

class PoolWrapper;

class ResourceGroup {
public:
    ResourceGroup(std::string groupWorkFolder, engine::GameObject* holder);
    virtual ~ResourceGroup() = default;

    engine::Event<> OnLoadAll;
    engine::Event<float> OnProgress;  // percent

    // Loads the group's list in the background on the pool's behaviour. A
    // finished group raises OnLoadAll at once; a group still loading only
    // waits for its one completion.
    virtual void InitializeContent();

    // The loaded template of that name, else the resource "<folder>/<name>"
    // loaded now and added under its own name; empty when neither exists.
    PoolTemplate Item(std::string_view name);
    bool IsContainByResourceName(std::string_view name) const;
    void AddToGroup(const std::string& name, PoolTemplate obj);

    const std::string& folder() const { return _groupWorkFolder; }
    engine::GameObject* holder() const { return holder_.Get(); }
    int32_t counter() const { return counter_; }
    size_t ContentCount() const;
    bool IsLoading() const { return loading_; }

private:
    friend class PoolWrapper;
    engine::Task LoadFile(std::string path, int32_t total);
    void Finished(int32_t total);

    std::string _groupWorkFolder;
    std::map<std::string, PoolTemplate, std::less<>> _groupContent;
    int32_t counter_ = 0;
    bool loading_ = false;
    mutable std::mutex _sync;
    engine::Ref<engine::GameObject> holder_;
};

class PoolWrapper final : public engine::Component {
public:
    static PoolWrapper* Instance();
    // The pool's scene object; null when there is no pool.
    static engine::GameObject* Object();

    // Creates the four groups once.
    void Init();
    // Null before Init and for a key without a group.
    ResourceGroup* Item(GroupKey key) const;

    // The group's scene-object template of that name (or its component of
    // type T); null when the template is of another kind.
    template <class T>
    T* GetObject(GroupKey groupKey, std::string_view name);
    template <class T>
    std::shared_ptr<const T> GetAsset(GroupKey groupKey, std::string_view name);

    // A spare copy, else a fresh one; null when neither exists.
    engine::GameObject* GetObjectInstance(GroupKey groupKey, std::string_view name);
    engine::GameObject* GetFromPool(GroupKey gk, std::string_view name);
    engine::GameObject* GetObjectInstantiate(GroupKey groupKey, std::string_view name);
    void AddObjectToPool(GroupKey gk, engine::GameObject* go);
    int32_t CountInPool(GroupKey gk, std::string_view name) const;
    void PreloadToPool(GroupKey gk, const std::string& name, int32_t objectCopiesCount);

    // "obj"/"null" and "ob"/…: the texts callers' error reports use.
    std::string GetObjectInstantiateLog(GroupKey groupKey, std::string_view name);
    std::string GetObjectInstanceLog(GroupKey groupKey, std::string_view name);

    // Over the pool object's direct children (the group holders).
    void MoveObjectsInsidePool(std::string_view name, const glm::vec3& localPosition);
    bool IsContainInPool(std::string_view name, int32_t& poolIndex) const;

private:
    std::unique_ptr<std::map<GroupKey, std::unique_ptr<ResourceGroup>>> _resourcesGroup;
};

template <class T>
T* PoolWrapper::GetObject(GroupKey groupKey, std::string_view name) {
    ResourceGroup* group = Item(groupKey);
    if (!group)
        return nullptr;
    PoolTemplate t = group->Item(name);
    if constexpr (std::is_same_v<T, engine::GameObject>) {
        return t.prefab.Get();
    } else {
        static_assert(std::is_base_of_v<engine::Component, T>,
                      "GetObject takes a scene-object type; assets come from GetAsset");
        return t.prefab ? t.prefab->GetComponent<T>() : nullptr;
    }
}

template <class T>
std::shared_ptr<const T> PoolWrapper::GetAsset(GroupKey groupKey, std::string_view name) {
    ResourceGroup* group = Item(groupKey);
    if (!group)
        return nullptr;
    return std::dynamic_pointer_cast<const T>(group->Item(name).asset);
}
