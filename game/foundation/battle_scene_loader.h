#pragma once
// BattleSceneLoader: brings in the scene of a battle map once the battle
// connection has joined a room, and prepares it. The scene is named by the
// map's system name; it is loaded in the background, or, when maps come
// from asset bundles, once the map's bundle has arrived (tried again every
// second until the engine can load a scene of that name). Preparing runs,
// in order: the started-map analytics event, a copy of the in-battle UI root
// initialised, the contract observer, dropping the menu's pending window
// restore, and the first-entrance step Complete. Those steps belong to the
// layers above, which fill the hooks below.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"

class AssetLoader;

// What the loader uses of the joined room.
struct BattleRoom {
    std::string MapSystemName;
    int32_t GameMode = 0;
};

class BattleSceneLoader {
public:
    static constexpr const char* BATTLE_UI_ROOT = "Gui/Prefabs/Other/GameUIManager";
    // The map bundle version suffix of bundle names (none).
    static constexpr const char* VERSION_MAP = "";

    explicit BattleSceneLoader(engine::Component* mb) : _mb(mb) {}

    // The callback runs once the map scene has loaded and been prepared.
    void LoadScene(BattleRoom room, std::function<void()> onSceneLoaded);
    // "<map in lower case>.bundle" followed by the version suffix.
    static std::string GetMapLoadingUrl(const std::string& mapName);

    const BattleRoom& room() const { return _room; }
    const std::shared_ptr<AssetLoader>& levelLoader() const { return _levelLoader; }

    // [SECTION] Preparation steps of the layers above.
    static std::function<void(const std::string& map, int32_t mode)> mapStarted;
    static std::function<void(engine::GameObject* uiRoot)> initBattleUi;
    static std::function<void()> createContractObserver;
    static std::function<void()> dropWindowRestore;

private:
    void LoadMapScene(std::function<void()> onSceneLoaded);
    engine::Task TryLoadScene(std::function<void()> onSceneLoaded);
    void Prepare();

    std::shared_ptr<AssetLoader> _levelLoader;
    engine::Ref<engine::Component> _mb;
    BattleRoom _room;
};
