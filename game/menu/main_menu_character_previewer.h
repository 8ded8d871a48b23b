#pragma once
// The menu's 3D soldier: MainMenuCharacterPreviewer takes the other-player
// model from the pool, places it under its own object and dresses it from
// player views: the signed-in player's own view (followed), the wear
// window's try-on view (followed and forwarded as the previewer's events)
// and another player's view (applied once). MainMenuCharacterTaunt plays
// the taunts of the player's taunt slots on it; MenuCharacterRotator turns
// it by dragging.

#include <cstdint>
#include <memory>
#include <optional>

#include <glm/vec3.hpp>

#include "engine/animation/animation.h"
#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/task.h"
#include "engine/core/transform.h"
#include "game/profile/player_view.h"
#include "game/soldier/appearance/player_customisator.h"

class TauntSlot;
class Taunt;
class MenuCharacterRotator;

class MainMenuCharacterTaunt {
public:
    MainMenuCharacterTaunt(PlayerCustomisator* cloth, engine::Animation* body,
                           engine::AudioSource* audio, engine::Component* owner);
    ~MainMenuCharacterTaunt();
    MainMenuCharacterTaunt(const MainMenuCharacterTaunt&) = delete;
    MainMenuCharacterTaunt& operator=(const MainMenuCharacterTaunt&) = delete;

    // Listens to the set's plays only (the previous set is let go).
    void SetTauntView(TauntSlot* taunts);
    void LaunchTaunt(int32_t tauntID);
    void StopTaunt(int32_t prevTauntID);
    bool IsTauntPlay() const { return _taunt; }
    int32_t prevTauntID() const { return _prevTauntID; }
    void Dispose();

    // Seconds from launch until the taunt is finished.
    static float Duration(int32_t tauntID);

private:
    engine::Task FinishTaunt(int32_t tauntID);
    void OnPlay(const std::shared_ptr<Taunt>& taunt, int32_t slot);
    void EndClip(int32_t tauntID, bool atOnce);

    engine::Ref<PlayerCustomisator> _playerCustomisator;
    engine::Ref<engine::Animation> _actorAnimator;
    engine::Ref<engine::AudioSource> _playerAudioSource;
    bool _taunt = false;
    TauntSlot* _prevTauntSlot = nullptr;
    engine::Subscription _onPlay;
    engine::Ref<engine::Component> _owner;
    std::optional<engine::TaskHandle> _finish;
    int32_t _prevTauntID = 0;
};

class MainMenuCharacterPreviewer final : public engine::Component {
public:
    MainMenuCharacterPreviewer() = default;
    MainMenuCharacterPreviewer(const MainMenuCharacterPreviewer&) = delete;

    // [SECTION] Authored.
    engine::Ref<MenuCharacterRotator> _rotatorObj;
    glm::vec3 noTabsScale{50, 50, 50};
    glm::vec3 noTabsPos{-33, -19.2f, 0};
    glm::vec3 haveTabsScale{37.9f, 37.9f, 37.9f};
    glm::vec3 haveTabsPos{-89.8f, -30.8f, 283.63f};

    static constexpr glm::vec3 kModelPosition{-3.174131f, -3.71f, 23};
    static constexpr glm::vec3 kModelEuler{0, 180, 0};

    // [SECTION] Events.
    // True once the soldier is ready; false when the previewer goes.
    static engine::Event<bool>& OnStateChanged();
    engine::Event<> DefaultViewSettedEvent;
    PlayerView::PlayerViewDressupEventHandler AdditionalViewDressedUpEvent;
    PlayerView::PlayerViewUndressEventHandler AdditionalViewUndressedUpEvent;
    PlayerView::AssemblageEvent AdditionalViewDressedUpAssemblageEvent;
    PlayerView::AssemblageEvent AdditionalViewUndressedUpAssemblageEvent;

    // [SECTION] Interfaces.
    static MainMenuCharacterPreviewer* Instance();
    bool SoldierParentState() const;
    PlayerView* ViewAdditional() const { return _playerViewAdditional.get(); }
    PlayerView* ViewDefault() const { return _playerViewDefault.get(); }
    void SetCharacterState(bool state);
    void SetCharacterSize(bool haveTabs);
    void AddLocalRotation(const glm::vec3& euler);
    void SetPlayerViewDefault(std::shared_ptr<PlayerView> view);
    void SetPlayerViewAdditional(std::shared_ptr<PlayerView> view);
    void SetPlayerViewOther(std::shared_ptr<PlayerView> view);
    void ApplyView(const PlayerView* view, bool undressEmpty);

    // [SECTION] State.
    engine::Transform* Soldier() const { return _soldier.Get(); }
    PlayerCustomisator* Cloth() const { return _playerCustomisator.Get(); }
    engine::Animation* actorAnimator() const { return _actorAnimator.Get(); }
    MainMenuCharacterTaunt* TauntCtrl() const { return _tauntCtrl.get(); }
    bool IsInit() const { return isInit; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    void Init();
    bool InstantiateAndPrepareCharacter();
    void SetCloth(KXWearType kind, const std::string& name);
    // The view's handlers.
    void DressUp(const std::shared_ptr<Wear>& newWear, const std::shared_ptr<Wear>& oldWear);
    void Undress(const std::shared_ptr<Wear>& wear);
    void TryOnUndress(const std::shared_ptr<Wear>& wear);
    void SetDressUp(const std::shared_ptr<Assemblage>& set);
    void SetUndress(const std::shared_ptr<Assemblage>& set);
    void UndressAll();

    engine::Ref<engine::Transform> _soldier;
    bool isInit = false;
    bool _notInitReported = false;
    engine::Ref<PlayerCustomisator> _playerCustomisator;
    engine::Ref<engine::Animation> _actorAnimator;
    std::shared_ptr<PlayerView> _playerViewDefault;
    std::shared_ptr<PlayerView> _playerViewOther;
    std::shared_ptr<PlayerView> _playerViewAdditional;
    engine::Subscriptions _defaultHandlers;
    engine::Subscriptions _additionalHandlers;
    std::unique_ptr<MainMenuCharacterTaunt> _tauntCtrl;
    engine::Ref<engine::Transform> _container;
};

class MenuCharacterRotator final : public engine::Component {
public:
    float rotationSpeed = 0.5f;  // degrees per pixel of horizontal drag

    void OnEnable() override;
    void OnDisable() override;

private:
    void OnDrag(engine::GameObject* dragged, glm::vec2 delta);
    engine::Subscription _drag;
};
