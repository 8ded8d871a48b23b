/*
 * Declares the steps of the battle UI as a small class tree in which Process() is the common entry
 * point. A sequence that leads to another one receives it as a shared pointer in its constructor,
 * so the target must be built first and stays alive as long as its holder. The respawn and result
 * kinds share a base that leaves the popup-specific part to OnProcess. The HUD manager is passed
 * around as a raw pointer, so it must outlive the sequences that use it.
 */
#pragma once
// The battle's UI flow cut into small sequences: each shows one popup or one
// centre message, waits for it to close or for the battle state to change,
// and then starts the next sequence, asks for the respawn, or detours
// through the in-battle menu. The UI root builds one set per battle by the
// room's mode. Sequences live in shared pointers: what a popup or a message
// calls back holds them weakly, so nothing runs on a sequence that is gone.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/battle_ui/battle_flow_popups.h"
#include "game/battle_ui/game_hud.h"
#include "game/ui/popup_info.h"

namespace GameUI {

class HUDManager;
class EnterBattlePopup;

namespace GameSequences {

// Instances must be owned by a shared_ptr, normally through std::make_shared. On an object without
// such an owner, or inside a constructor, shared_from_this() throws std::bad_weak_ptr.
class BaseGameUISequence : public std::enable_shared_from_this<BaseGameUISequence> {
public:
    explicit BaseGameUISequence(engine::Component* owner) : _owner(owner) {}
    virtual ~BaseGameUISequence() = default;
    // The UI root keeps one object per step and calls this again for later deaths or results, so
    // an implementation has to cope with being started more than once.
    virtual void Process() = 0;

protected:
    // Runs the action at the end of the current frame, on the owner.
    void ExecuteInNextFrame(std::function<void()> action);
    template <class T>
    std::weak_ptr<T> Weak() {
        // The cast is not checked at run time: T must be the object's real class or one of its
        // bases. The temporary shared pointer dies here, so the caller ends up with a weak
        // reference only.
        return std::static_pointer_cast<T>(shared_from_this());
    }

    engine::Ref<engine::Component> _owner;
};

class ComplicatedSequences : public BaseGameUISequence {
public:
    using BaseGameUISequence::BaseGameUISequence;
    // Does nothing on purpose, since the menu detour needs a callback and is started through
    // ShowGameMenuSettingsWindowSequence instead.
    void Process() override {}
    // Shows the game menu for a sequence; `done` runs when the player leaves
    // it other than for the settings (from which the menu comes back).
    virtual void ShowGameMenuSettingsWindowSequence(std::function<void()> done);
    bool IsMenuAndSettingsSequenceActive() const;
};

// Adds no behaviour of its own; it only gives the zombie set a distinct type.
class ZombieComplicatedSequences final : public ComplicatedSequences {
public:
    using ComplicatedSequences::ComplicatedSequences;
};

class WaitForEndRoundSequence final : public BaseGameUISequence {
public:
    WaitForEndRoundSequence(engine::Component* owner, HUDManager* hud,
                            std::function<void()> onWaitEnd)
        : BaseGameUISequence(owner), _hudManager(hud), _onWaitEnd(std::move(onWaitEnd)) {}
    void Process() override;

private:
    HUDManager* _hudManager;
    // Kept by value, so whatever it captures lives as long as this object. Capturing a strong
    // pointer to the sequence that holds this one in _waitSequence would form a cycle, and neither
    // would be freed.
    std::function<void()> _onWaitEnd;
};

class BaseRespawnSequence : public BaseGameUISequence {
public:
    // RespawnSequence and DeathRespawnSequence both pass Respawn, so this value does not tell
    // those two apart.
    enum class BattleRespawnSequenceType : int32_t { Respawn = 0, BattleEndRespawn = 1 };

    BaseRespawnSequence(engine::Component* owner, HUDManager* hud,
                        std::shared_ptr<ComplicatedSequences> complicated,
                        BattleRespawnSequenceType type)
        : BaseGameUISequence(owner),
          _hudManager(hud),
          _complicatedSequences(std::move(complicated)),
          _type(type) {}
    void Process() override;

protected:
    // The hook where each kind does its own work on the popup; a concrete subclass must supply it,
    // even if empty.
    virtual void OnProcess(PopupInfo* popup) = 0;
    virtual void OnDestroyRespawnPopup(PopupInfo* popup, const std::string& result);
    void OnLocalSpawn();

    HUDManager* _hudManager;
    // Shared with the other sequences of the same set, so one menu object serves them all and
    // survives a rebuild of the set while a holder remains.
    std::shared_ptr<ComplicatedSequences> _complicatedSequences;
    BattleRespawnSequenceType _type;
    engine::Subscription _spawnSub;
};

class RespawnSequence final : public BaseRespawnSequence {
public:
    RespawnSequence(engine::Component* owner, HUDManager* hud,
                    std::shared_ptr<ComplicatedSequences> complicated)
        : BaseRespawnSequence(owner, hud, std::move(complicated),
                              BattleRespawnSequenceType::Respawn) {}

protected:
    void OnProcess(PopupInfo* popup) override;
};

class DeathRespawnSequence : public BaseRespawnSequence {
public:
    DeathRespawnSequence(engine::Component* owner, HUDManager* hud,
                         std::shared_ptr<ComplicatedSequences> complicated)
        : BaseRespawnSequence(owner, hud, std::move(complicated),
                              BattleRespawnSequenceType::Respawn) {}
    bool HasMemento() const { return static_cast<bool>(_respawnPopupMemento); }

protected:
    void OnProcess(PopupInfo* popup) override;
    void OnDestroyRespawnPopup(PopupInfo* popup, const std::string& result) override;
    // Restores a kept memento, then forgets it: a later death starts afresh.
    bool RestoreMemento(RespawnPopup* popup);

    // Empty means there is nothing to restore, which is what HasMemento() reports as false.
    std::shared_ptr<RespawnPopup::Memento> _respawnPopupMemento;
};

// Inherits the constructor of DeathRespawnSequence, so it also runs with the Respawn type and
// shares the memento handling.
class DeathSpectatorSequence final : public DeathRespawnSequence {
public:
    using DeathRespawnSequence::DeathRespawnSequence;
    void Process() override;

protected:
    void OnProcess(PopupInfo* popup) override;

private:
    engine::Ref<RespawnPopup> _respawnPopup;
    engine::Subscription _stateSub;
};

class BattleResultSequence : public BaseRespawnSequence {
public:
    BattleResultSequence(engine::Component* owner, HUDManager* hud,
                         std::shared_ptr<ComplicatedSequences> complicated);
    void Process() override;

protected:
    // Satisfies the pure virtual hook without doing anything; the zombie kind overrides it again
    // with real work.
    void OnProcess(PopupInfo*) override {}
    std::shared_ptr<WaitForEndRoundSequence> _waitSequence;
    engine::Ref<BattleResultsPopup> _battleResultPopup;
};

class ZombieBattleResultSequence final : public BattleResultSequence {
public:
    using BattleResultSequence::BattleResultSequence;
    void Process() override;

protected:
    void OnProcess(PopupInfo* popup) override;
    void OnDestroyRespawnPopup(PopupInfo* popup, const std::string& result) override;

private:
    engine::Subscription _stateSub;
};

class FirstEntranceSequence : public BaseGameUISequence {
public:
    FirstEntranceSequence(engine::Component* owner, HUDManager* hud,
                          std::shared_ptr<BaseRespawnSequence> battleResult,
                          std::shared_ptr<ComplicatedSequences> complicated);
    void Process() override;

protected:
    HUDManager* _hudManager;
    // Typed as the common base, so the normal and the zombie result sequence both fit without this
    // class knowing which one it has.
    std::shared_ptr<BaseRespawnSequence> _battleResultSequence;
    std::shared_ptr<WaitForEndRoundSequence> _waitSequence;
    std::shared_ptr<ComplicatedSequences> _complicatedSequences;
};

// The spectator argument is the same object the UI root keeps as its death sequence. State held
// there, such as the respawn popup's memento, is therefore common to both routes.
class WaitPlayerSequence final : public FirstEntranceSequence {
public:
    WaitPlayerSequence(engine::Component* owner, HUDManager* hud,
                       std::shared_ptr<BaseRespawnSequence> battleResult,
                       std::shared_ptr<BaseRespawnSequence> spectator,
                       std::shared_ptr<ComplicatedSequences> complicated)
        : FirstEntranceSequence(owner, hud, std::move(battleResult), std::move(complicated)),
          _spectatorSequence(std::move(spectator)) {}
    void Process() override;

private:
    std::shared_ptr<BaseRespawnSequence> _spectatorSequence;
};

class PreFirstSequence final : public BaseGameUISequence {
public:
    PreFirstSequence(engine::Component* owner, std::shared_ptr<ComplicatedSequences> complicated)
        : BaseGameUISequence(owner), _complicatedSequences(std::move(complicated)) {}
    void Process() override;
    void Stop();
    bool IsStopped() const { return _isStopped; }

private:
    std::shared_ptr<ComplicatedSequences> _complicatedSequences;
    // Starts false. The UI root reads it through PreFirstStopped(), and until it is true, closing
    // the game menu does not resume a sequence for the player's state.
    bool _isStopped = false;
    engine::Ref<PopupInfo> _popupInfo;
};

class PreBattleEndSequence final : public BaseGameUISequence {
public:
    PreBattleEndSequence(engine::Component* owner, HUDManager* hud)
        : BaseGameUISequence(owner), _hudManager(hud) {}
    void Process() override;

private:
    HUDManager* _hudManager;
};

class ZombieWaitInfectionSequence final : public BaseGameUISequence {
public:
    ZombieWaitInfectionSequence(engine::Component* owner, HUDManager* hud, float timeForInfection)
        : BaseGameUISequence(owner), _hudManager(hud), timeForInfection(timeForInfection) {}
    void Process() override;
    float TimeForInfection() const { return timeForInfection; }

private:
    bool Condition();
    void ShowHud();

    HUDManager* _hudManager;
    float timeForInfection;
    float _waitInfectionSeconds = 0;
    // Both states begin as Load, so comparing them shows no change until one of them has been
    // assigned.
    GameHUD::GameState _prevState = GameHUD::GameState::Load;
    GameHUD::GameState _currState = GameHUD::GameState::Load;
    engine::Subscription _stateSub;
    engine::Subscription _spawnSub;
};

}  // namespace GameSequences
}  // namespace GameUI
