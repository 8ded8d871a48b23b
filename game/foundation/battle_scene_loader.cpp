/*
 * Takes a joined room to a loaded and prepared map scene. LoadScene stores the room and either
 * goes straight to LoadMapScene or first fetches the map's bundle, after which TryLoadScene polls
 * until the engine knows the scene. Both routes meet in LoadMapScene, whose completion callback
 * runs Prepare and then the caller's callback. The steps of Prepare are static hooks shared by all
 * loaders, and an empty hook is skipped.
 */
#include "game/foundation/battle_scene_loader.h"

#include <cctype>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scenes.h"
#include "engine/core/statics.h"
#include "engine/resources/asset_bundle.h"
#include "engine/resources/resources.h"
#include "game/foundation/asset_loader.h"
#include "game/foundation/configuration.h"
#include "game/foundation/custom_scene_manager.h"
#include "game/foundation/load_manager.h"
#include "game/foundation/service_hooks.h"
#include "game/foundation/wiring.h"

std::function<void(const std::string&, int32_t)> BattleSceneLoader::mapStarted;
std::function<void(engine::GameObject*)> BattleSceneLoader::initBattleUi;
std::function<void()> BattleSceneLoader::createContractObserver;
std::function<void()> BattleSceneLoader::dropWindowRestore;

namespace {
// Registers a reset that empties all four hooks, so that the statics hold no functions left from
// before it ran.
const engine::StaticReset kReset{"BattleSceneLoader.hooks", [] {
                                     BattleSceneLoader::mapStarted = nullptr;
                                     BattleSceneLoader::initBattleUi = nullptr;
                                     BattleSceneLoader::createContractObserver = nullptr;
                                     BattleSceneLoader::dropWindowRestore = nullptr;
                                 }};

#define BATTLE_SLOT(name)                                      \
    Wiring::DeclareSlot("BattleSceneLoader::" #name, "battle", \
                        [] { return static_cast<bool>(BattleSceneLoader::name); })
// The array exists for the side effect of its initialisers, which declare the slots during static
// initialisation; its values are not read, hence maybe_unused. Each lambda looks at its hook only
// when called, so a hook filled later is still seen.
[[maybe_unused]] const bool kDeclared[] = {
    BATTLE_SLOT(mapStarted),
    // The battle UI root initialises itself.
    Wiring::DeclareSlot("BattleSceneLoader::initBattleUi", "battle_ui",
                        [] { return static_cast<bool>(BattleSceneLoader::initBattleUi); }),
    BATTLE_SLOT(createContractObserver),
    BATTLE_SLOT(dropWindowRestore),
};
#undef BATTLE_SLOT
}  // namespace

std::string BattleSceneLoader::GetMapLoadingUrl(const std::string& mapName) {
    std::string name = mapName;
    // The cast to unsigned char is required because std::tolower is undefined for negative values
    // other than EOF, which a plain char may hold.
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name + std::string(engine::AssetBundles::kFileExtension) + VERSION_MAP;
}

void BattleSceneLoader::LoadScene(BattleRoom room, std::function<void()> onSceneLoaded) {
    // Stored first because the later steps, some of them in callbacks, read the map name and mode
    // from this member.
    _room = std::move(room);
    if (!Configuration::LoadLevelFromStreamingAssets()) {
        LoadMapScene(std::move(onSceneLoaded));
        return;
    }
    const std::string url = LoadManager::getLoadingURL(GetMapLoadingUrl(_room.MapSystemName));
    // The bundle of the previous map is unloaded before the next one is requested.
    if (const std::shared_ptr<AssetLoader>& held = LevelLoader::Loader())
        held->Dispose();
    _levelLoader = std::make_shared<AssetLoader>(url);
    // The loader keeps its callbacks: they may hold it only weakly.
    std::weak_ptr<AssetLoader> weakLoader = _levelLoader;
    // The lambda captures this, so the BattleSceneLoader has to outlive the transfer. The empty
    // progress function still counts as a progress listener, which makes AssetLoader register
    // itself with LoadManager.
    auto callback = std::make_shared<AssetLoaderCallback>(
        AssetLoaderParameters{},
        [this, weakLoader, onSceneLoaded](bool success, std::shared_ptr<engine::AssetBundle>,
                                          AssetLoaderParameters&) {
            if (!success) {
                engine::Log::Error("[BattleSceneLoader] Level Data Downloading Error!");
                return;
            }
            if (std::shared_ptr<AssetLoader> loader = weakLoader.lock())
                LevelLoader::SetLoader(std::move(loader));
            // The polling task belongs to the component given to the constructor; without that
            // component the scene is not loaded and onSceneLoaded is not called.
            if (engine::Component* owner = _mb.Get())
                owner->StartTask(TryLoadScene(onSceneLoaded));
        },
        [](float) {});
    // The version plays no part here, because an uncached load ignores it.
    _levelLoader->LoadAssetBundle(callback, false, 0);
}

engine::Task BattleSceneLoader::TryLoadScene(std::function<void()> onSceneLoaded) {
    while (!engine::Scenes::CanLoad(_room.MapSystemName))
        co_await engine::Seconds(1.0);
    LoadMapScene(std::move(onSceneLoaded));
}

void BattleSceneLoader::LoadMapScene(std::function<void()> onSceneLoaded) {
    CustomSceneManager* scenes = CustomSceneManager::Instance();
    if (!scenes)
        return;
    scenes->LoadScene(
        _room.MapSystemName,
        [this, onSceneLoaded](const engine::Scene&) {
            Prepare();
            if (onSceneLoaded)
                onSceneLoaded();
        },
        true);
}

void BattleSceneLoader::Prepare() {
    if (mapStarted)
        mapStarted(_room.MapSystemName, _room.GameMode);
    // A prefab that fails to load skips only the UI step; the hooks after it still run.
    if (engine::GameObject* uiRoot = engine::Resources::LoadPrefab(BATTLE_UI_ROOT)) {
        if (initBattleUi)
            initBattleUi(uiRoot);
    }
    if (createContractObserver)
        createContractObserver();
    if (dropWindowRestore)
        dropWindowRestore();
    if (ServiceHooks::firstEntranceEvent)
        ServiceHooks::firstEntranceEvent(FirstEntranceStep::Complete, _room.MapSystemName);
}
