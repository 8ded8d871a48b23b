#pragma once
// GameUIManager: the battle UI root, one per battle scene. It builds the
// battle's UI (the HUD facade with its HUD, kill table, message table and
// centre message panel), picks the in-battle sequences for the room's mode
// and starts the first, counts the open in-battle windows and popups and
// answers from that count whether the controls are blocked. The battle-state
// machine and the battle session ask it for sequences.
//
// BaseGameUIManager is the base of the other UI roots (the battle
// tutorial's), which reach their HUD through IHUDManager.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/ui/ui_root.h"
#include "game/battle_ui/hud_manager.h"

namespace engine::ui {
class UIRoot;
class UICamera;
}  // namespace engine::ui

class GameHUD;

namespace GameUI {

namespace GameSequences {
class ComplicatedSequences;
class PreFirstSequence;
class BaseRespawnSequence;
class BaseGameUISequence;
class FirstEntranceSequence;
class ZombieWaitInfectionSequence;
class PreBattleEndSequence;
}  // namespace GameSequences

class GameUIManager final : public engine::Component {
public:
    GameUIManager();
    GameUIManager(const GameUIManager&) = delete;
    ~GameUIManager() override;

    // The live root; none once its scene has ended.
    static GameUIManager* Instance();

    // [SECTION] Templates (set on the root's template).
    engine::Ref<engine::GameObject> _inGameUIRootPrefab;
    engine::Ref<engine::GameObject> _hudPrefab;
    engine::Ref<engine::GameObject> _centerMessagePanelPrefab;
    engine::Ref<engine::GameObject> _killTablePrefab;
    engine::Ref<engine::GameObject> _messageTablePrefab;

    // Builds the UI; the battle map loader calls it once.
    void Init();
    HUDManager* HUD() const { return _hudManager.get(); }
    engine::ui::UIRoot* UIRoot() const { return _uiRoot.Get(); }
    // A window or popup is open, else the weapon panel is busy.
    bool IsControllsBlocked() const;
    engine::ui::UICamera* CurrentUICamera();
    const std::optional<std::vector<uint8_t>>& BattleEndKillRewardData() const {
        return _battleEndKillRewardData;
    }
    void SetBattleEndKillRewardsData(std::optional<std::vector<uint8_t>> data);

    int32_t OpenedWindowsCount() const { return _openedWindowsCount; }
    int32_t OpenedPopupsCount() const { return _openedPopupsCount; }

    // [SECTION] Sequences.
    void ShowFirstEntranceSequence();
    void ShowEnterBattlePopup();
    void StopPrefirstSequence();
    void ShowDeathRespawnSequence();
    void ShowRespawnSequence();
    void ShowBattleResultSequence();
    void ShowWaitInfectionSequence();
    void ShowPreBatlleEndSequence();
    void StartSequenceForCurrentPlayerState();
    void Unsign();

    GameSequences::ComplicatedSequences* Complicated() const { return _complicatedSequences.get(); }
    bool PreFirstStopped() const;
    // Which first-entrance sequence the room got (the zombie room's waits for
    // players); none before the root started.
    GameSequences::FirstEntranceSequence* FirstEntrance() {
        EnsureSequences();
        return _firstEntranceSequence.get();
    }
    bool HasRespawnSequence() {
        EnsureSequences();
        return static_cast<bool>(_respawnSequence);
    }

protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void SubscribeWindows();
    void OnWindowClosed(WindowType type, const std::string& result);
    void OnPopupClosed(PopupInfo* popup);
    void HideHudTables();
    void BuildSequences();
    void EnsureSequences();

    engine::Ref<engine::ui::UIRoot> _uiRoot;
    std::unique_ptr<HUDManager> _hudManager;
    std::optional<std::vector<uint8_t>> _battleEndKillRewardData;
    int32_t _openedWindowsCount = 0;
    int32_t _openedPopupsCount = 0;
    bool _sequencesForRoom = false;
    engine::Ref<GameHUD> _gameHUD;
    std::shared_ptr<GameSequences::ComplicatedSequences> _complicatedSequences;
    std::shared_ptr<GameSequences::PreFirstSequence> _preFirstSequence;
    std::shared_ptr<GameSequences::BaseRespawnSequence> _deathRespawnSequence;
    std::shared_ptr<GameSequences::BaseRespawnSequence> _battleResultSequence;
    std::shared_ptr<GameSequences::FirstEntranceSequence> _firstEntranceSequence;
    std::shared_ptr<GameSequences::BaseRespawnSequence> _respawnSequence;
    std::shared_ptr<GameSequences::PreBattleEndSequence> _preBattleEndSequence;
    std::shared_ptr<GameSequences::ZombieWaitInfectionSequence> _waitInfectionSequence;
    engine::Subscription _spawnSub;
    engine::Subscription _popupOpenSub, _popupCloseSub;
    engine::Subscription _windowOpenSub, _windowCloseSub;
    engine::Subscription _gameStateSub;
};

// The base of the UI roots that use their HUD through IHUDManager.
class BaseGameUIManager : public engine::Component {
public:
    engine::Ref<engine::GameObject> _inGameUIRootPrefab;
    engine::Ref<engine::GameObject> _hudPrefab;

    // Instantiates the UI root template, then OnInit.
    void Init();
    IHUDManager* HUDInterpretator() const { return _hudInterpretator; }
    void SetHUDInterpretator(IHUDManager* hud) { _hudInterpretator = hud; }
    virtual bool IsControllsBlocked() const = 0;

protected:
    void Start() override;
    void OnDestroy() override;
    virtual void OnInit() = 0;

    engine::Ref<engine::ui::UIRoot> _uiRoot;
    engine::Ref<GameHUD> _gameHUD;

private:
    IHUDManager* _hudInterpretator = nullptr;
    engine::Subscription _spawnSub;
};

}  // namespace GameUI
