/*
 * Shows the player's soldier in the menu: it takes a model from CharacterManager, dresses it from
 * player views, plays taunts on it and turns it when dragged. LateUpdate calls Init each frame
 * until the model and its customisator are ready; only then is the default view applied and the
 * taunt controller created. From there, view events lead to handlers that turn them into SetCloth
 * calls, one wear kind at a time, with an empty name meaning bare. The rotator reaches the
 * previewer through Instance, which Awake sets and OnDestroy clears.
 */
#include "game/menu/main_menu_character_previewer.h"

#include <functional>
#include <stdexcept>

#include "engine/animation/animation.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/statics.h"
#include "engine/ui/ui_event_listener.h"
#include "game/foundation/wiring.h"
#include "game/fx/battle_event_sounds.h"
#include "game/fx/sound_manager.h"
#include "game/profile/assemblage.h"
#include "game/profile/equipment_slots.h"
#include "game/profile/local_user.h"
#include "game/profile/player_view.h"
#include "game/profile/taunt.h"
#include "game/profile/wear.h"
#include "game/shop/shop_manager.h"
#include "game/soldier/appearance/character_manager.h"
#include "game/soldier/appearance/player_customisator.h"

// Sections: the taunt, the previewer's life cycle, its views, the handlers,
// the rotator.

namespace {

// The pointer lives inside the function so that it exists on first use, whatever the order of
// static initialisation. The reset clears it together with the other registered statics.
MainMenuCharacterPreviewer*& Current() {
    static MainMenuCharacterPreviewer* instance = nullptr;
    static const engine::StaticReset reset{"MainMenuCharacterPreviewer.Instance",
                                           [] { instance = nullptr; }};
    return instance;
}

std::string NameOf(const std::shared_ptr<Wear>& wear) {
    return wear ? wear->SystemName() : std::string();
}

KXWearType KindOf(const Wear& wear) {
    return wear.WearType();
}

// The character summary follows the soldier's try-on from it.
[[maybe_unused]] const bool kDeclared =
    Wiring::DeclareEvent("MainMenuCharacterPreviewer::OnStateChanged", "menu", "equipment_ui",
                         [] { return !MainMenuCharacterPreviewer::OnStateChanged().Empty(); });

}  // namespace

// [SECTION] the taunt

MainMenuCharacterTaunt::MainMenuCharacterTaunt(PlayerCustomisator* cloth, engine::Animation* body,
                                               engine::AudioSource* audio, engine::Component* owner)
    : _playerCustomisator(cloth), _actorAnimator(body), _playerAudioSource(audio), _owner(owner) {}

MainMenuCharacterTaunt::~MainMenuCharacterTaunt() {
    Dispose();
}

// The old subscription goes first, so a change of slots never leaves two of them playing taunts,
// and null simply stops listening.
void MainMenuCharacterTaunt::SetTauntView(TauntSlot* taunts) {
    _onPlay.Reset();
    _prevTauntSlot = taunts;
    if (taunts)
        _onPlay = taunts->OnPlay.Subscribe(
            [this](const std::shared_ptr<Taunt>& taunt, int32_t slot) { OnPlay(taunt, slot); });
}

void MainMenuCharacterTaunt::Dispose() {
    _onPlay.Reset();
}

void MainMenuCharacterTaunt::OnPlay(const std::shared_ptr<Taunt>& taunt, int32_t) {
    if (taunt)
        LaunchTaunt(taunt->ItemID());
}

// Seconds until FinishTaunt cleans up, chosen by id and not read from the clip: 3 gives 2.8, 7
// gives 3.5, 12 falls to the default 5.6, and zero or a negative id gives 1.5. A new taunt of
// another length needs its own case.
float MainMenuCharacterTaunt::Duration(int32_t tauntID) {
    if (tauntID <= 1)
        return 1.5f;
    if (tauntID <= 5)
        return 2.8f;
    switch (tauntID) {
        case 6:
            return 5.6f;
        case 7:
        case 9:
            return 3.5f;
        case 8:
            return 8.0f;
        default:
            return 5.6f;
    }
}

void MainMenuCharacterTaunt::LaunchTaunt(int32_t tauntID) {
    // The running taunt is stopped with its own id, before _prevTauntID is overwritten. This also
    // cancels its pending end: if taunt 3 starts two seconds into taunt 8, the remaining six
    // seconds of waiting are dropped and cannot clear the state of taunt 3, which ends after its
    // own 2.8.
    if (_taunt)
        StopTaunt(_prevTauntID);
    _prevTauntID = tauntID;
    // Taunts without a sound of their own play silently.
    std::string sound;
    // An id without a sound arrives as out_of_range and leaves the name empty. Other exceptions
    // still leave the method, after the earlier taunt has been stopped.
    try {
        sound = TauntsSounds::GetSound(tauntID);
    } catch (const std::out_of_range&) {
    }
    if (!sound.empty())
        if (SoundManager* sounds = SoundManager::Instance())
            sounds->Play(_playerAudioSource.Get(), sound, AudioPlayMode::PlayStop);
    // Clips are found by name, so id 3 needs a clip called "Taunt3". EndClip builds the same name
    // and must change along with this line.
    if (engine::Animation* body = _actorAnimator.Get())
        body->CrossFade("Taunt" + std::to_string(tauntID));
    if (PlayerCustomisator* cloth = _playerCustomisator.Get())
        cloth->InitTaunt(true, tauntID);
    _taunt = true;
    if (engine::Component* owner = _owner.Get())
        _finish = owner->StartTask(FinishTaunt(tauntID));
}

// The natural end of a taunt, run as a task on the owner. The references are read after the wait,
// since what they held at launch may have changed by then.
engine::Task MainMenuCharacterTaunt::FinishTaunt(int32_t tauntID) {
    co_await engine::Seconds(Duration(tauntID));
    if (PlayerCustomisator* cloth = _playerCustomisator.Get())
        cloth->InitTaunt(false, tauntID);
    EndClip(tauntID, false);
    _taunt = false;
}

// The early end, used when another taunt takes over. The task is stopped before the clean-up so
// that the clean-up does not run a second time later. _taunt stays set, as LaunchTaunt goes on to
// set it anyway.
void MainMenuCharacterTaunt::StopTaunt(int32_t prevTauntID) {
    if (_finish) {
        if (engine::Component* owner = _owner.Get())
            owner->StopTask(*_finish);
        _finish.reset();
    }
    if (PlayerCustomisator* cloth = _playerCustomisator.Get())
        cloth->InitTaunt(false, prevTauntID);
    EndClip(prevTauntID, true);
}

// An interrupted clip is cut at once, because the next taunt starts its own cross-fade straight
// after. A finished one fades to the default clip, or to "Idle" if there is none, but only while
// it is still playing, so that an animation that has already replaced it is not disturbed.
void MainMenuCharacterTaunt::EndClip(int32_t tauntID, bool atOnce) {
    engine::Animation* body = _actorAnimator.Get();
    if (!body)
        return;
    const std::string clip = "Taunt" + std::to_string(tauntID);
    if (atOnce)
        body->Stop(clip);
    else if (body->IsPlaying(clip))
        body->CrossFade(body->clip() ? body->clip()->name() : std::string("Idle"));
}

// [SECTION] life cycle

engine::Event<bool>& MainMenuCharacterPreviewer::OnStateChanged() {
    static engine::Event<bool> event;
    // Replacing the event with a new one drops its subscribers when the statics are reset.
    static const engine::StaticReset reset{"MainMenuCharacterPreviewer.OnStateChanged",
                                           [] { event = engine::Event<bool>(); }};
    return event;
}

MainMenuCharacterPreviewer* MainMenuCharacterPreviewer::Instance() {
    return Current();
}

void MainMenuCharacterPreviewer::Awake() {
    Current() = this;
}

void MainMenuCharacterPreviewer::OnEnable() {
    // The rotator is switched together with the previewer, so drags are taken only while the
    // soldier is on show.
    if (MenuCharacterRotator* rotator = _rotatorObj.Get())
        rotator->gameObject()->SetActive(true);
}

void MainMenuCharacterPreviewer::OnDisable() {
    if (MenuCharacterRotator* rotator = _rotatorObj.Get())
        rotator->gameObject()->SetActive(false);
}

// Polls because the model or its customisator may not be ready on the first frames; once isInit is
// set the call returns at once.
void MainMenuCharacterPreviewer::LateUpdate() {
    Init();
}

void MainMenuCharacterPreviewer::OnDestroy() {
    // Both followed views are let go, so neither redresses a model that is gone.
    _defaultHandlers.Clear();
    _additionalHandlers.Clear();
    if (_tauntCtrl)
        _tauntCtrl->Dispose();
    _tauntCtrl.reset();
    // A newer previewer may have registered itself in Awake already; its pointer must survive the
    // end of this one.
    if (Current() == this)
        Current() = nullptr;
    // Raised after the pointer is cleared, so a listener that asks for Instance does not get the
    // object being destroyed.
    OnStateChanged()(false);
}

void MainMenuCharacterPreviewer::Init() {
    if (isInit)
        return;
    // A model taken on an earlier frame is kept: only what failed is retried.
    if (!_soldier && !InstantiateAndPrepareCharacter())
        return;
    engine::GameObject* model = _soldier->gameObject();
    if (!_playerCustomisator)
        _playerCustomisator = model->GetComponent<PlayerCustomisator>();
    PlayerCustomisator* cloth = _playerCustomisator.Get();
    if (cloth) {
        // Runs again on each retry until IsInit reports success.
        cloth->Init();
        cloth->SetDiffuseShader(0);
    }
    _actorAnimator = model->GetComponentInChildren<engine::Animation>(true);
    if (cloth && cloth->IsInit()) {
        // The order matters to listeners: the soldier is dressed and the taunt controller is in
        // place before the event tells them it is ready.
        isInit = true;
        SetPlayerViewDefault(LocalUser::View());
        _tauntCtrl = std::make_unique<MainMenuCharacterTaunt>(
            cloth, _actorAnimator.Get(), model->GetComponent<engine::AudioSource>(), this);
        _tauntCtrl->SetTauntView(LocalUser::TauntSlot().get());
        OnStateChanged()(true);
    } else if (!_notInitReported) {
        // Retried every frame on the same model; told once.
        _notInitReported = true;
        engine::Log::Error("[CharacterCameraManager] Init is not init {0}",
                           engine::Time::realtimeSinceStartup());
        // True is raised here as well, so a listener can get it twice: once now, and again when a
        // later retry succeeds.
        OnStateChanged()(true);
    }
}

// _soldier is assigned only at the end, so a failed attempt leaves it empty and Init asks for a
// model again on the next frame.
bool MainMenuCharacterPreviewer::InstantiateAndPrepareCharacter() {
    engine::GameObject* model = CharacterManager::GetPlayerEnemy(nullptr);
    if (!model)
        return false;
    model->SetLayerRecursively(gameObject()->layer());
    // False keeps the model's local values instead of its place in the world; the two lines below
    // then set the position and angles relative to this object.
    model->transform()->SetParent(transform(), false);
    model->transform()->SetLocalPosition(kModelPosition);
    model->transform()->SetLocalEulerAngles(kModelEuler);
    model->SetActive(true);
    _soldier = model->transform();
    // The parent is this object's own transform, so SetCharacterSize moves and scales the
    // previewer itself.
    _container = model->transform()->parent();
    return true;
}

// [SECTION] the interfaces

bool MainMenuCharacterPreviewer::SoldierParentState() const {
    return gameObject()->activeSelf();
}

void MainMenuCharacterPreviewer::SetCharacterState(bool state) {
    // Ignored until there is a soldier. An inactive object gets no LateUpdate, so hiding it
    // earlier would keep Init from ever fetching the model.
    if (_soldier && gameObject()->activeSelf() != state)
        gameObject()->SetActive(state);
}

void MainMenuCharacterPreviewer::SetCharacterSize(bool haveTabs) {
    engine::Transform* container = _container.Get();
    if (!_soldier || !container)
        return;
    // Only the container changes, so the soldier keeps the rotation given by dragging.
    container->SetLocalPosition(haveTabs ? haveTabsPos : noTabsPos);
    container->SetLocalScale(haveTabs ? haveTabsScale : noTabsScale);
}

void MainMenuCharacterPreviewer::AddLocalRotation(const glm::vec3& euler) {
    if (engine::Transform* soldier = _soldier.Get())
        soldier->SetLocalEulerAngles(soldier->localEulerAngles() + euler);
}

// [SECTION] the views

void MainMenuCharacterPreviewer::SetPlayerViewDefault(std::shared_ptr<PlayerView> view) {
    // Setting the same view again keeps the subscriptions but still dresses the soldier anew,
    // which brings back the default look after a try-on.
    if (view != _playerViewDefault) {
        _defaultHandlers.Clear();
        _playerViewDefault = view;
        if (view) {
            _defaultHandlers +=
                view->OnDressUp.Subscribe(engine::Bind(this, &MainMenuCharacterPreviewer::DressUp));
            _defaultHandlers +=
                view->OnUndress.Subscribe(engine::Bind(this, &MainMenuCharacterPreviewer::Undress));
            _defaultHandlers += view->OnAssemblageDressedUp.Subscribe(
                engine::Bind(this, &MainMenuCharacterPreviewer::SetDressUp));
            _defaultHandlers += view->OnAssemblageUndressedUp.Subscribe(
                engine::Bind(this, &MainMenuCharacterPreviewer::SetUndress));
            _defaultHandlers += view->OnUndressUpAll.Subscribe(
                engine::Bind(this, &MainMenuCharacterPreviewer::UndressAll));
        }
    }
    // Empty kinds are cleared too, so nothing from an earlier view stays on. A null view leaves
    // the clothes as they are, though the event below is still raised.
    ApplyView(view.get(), true);
    DefaultViewSettedEvent();
}

// Follows a second view next to the default one. Unlike the default view it is not applied when
// set: only its later changes reach the soldier. Null just ends the following.
void MainMenuCharacterPreviewer::SetPlayerViewAdditional(std::shared_ptr<PlayerView> view) {
    if (view == _playerViewAdditional)
        return;
    _additionalHandlers.Clear();
    _playerViewAdditional = view;
    if (!view)
        return;
    _additionalHandlers +=
        view->OnDressUp.Subscribe(engine::Bind(this, &MainMenuCharacterPreviewer::DressUp));
    _additionalHandlers +=
        view->OnUndress.Subscribe(engine::Bind(this, &MainMenuCharacterPreviewer::TryOnUndress));
    _additionalHandlers += view->OnAssemblageDressedUp.Subscribe(
        engine::Bind(this, &MainMenuCharacterPreviewer::SetDressUp));
    _additionalHandlers += view->OnAssemblageUndressedUp.Subscribe(
        engine::Bind(this, &MainMenuCharacterPreviewer::SetUndress));
    // From here on the same four events are passed on through the previewer's own events, so
    // others can follow the try-on without holding the view.
    _additionalHandlers += view->OnDressUp.Subscribe(
        [this](const std::shared_ptr<Wear>& n, const std::shared_ptr<Wear>& o) {
            AdditionalViewDressedUpEvent(n, o);
        });
    _additionalHandlers += view->OnUndress.Subscribe(
        [this](const std::shared_ptr<Wear>& w) { AdditionalViewUndressedUpEvent(w); });
    _additionalHandlers +=
        view->OnAssemblageDressedUp.Subscribe([this](const std::shared_ptr<Assemblage>& s) {
            AdditionalViewDressedUpAssemblageEvent(s);
        });
    _additionalHandlers +=
        view->OnAssemblageUndressedUp.Subscribe([this](const std::shared_ptr<Assemblage>& s) {
            AdditionalViewUndressedUpAssemblageEvent(s);
        });
}

// A single snapshot without subscriptions: later changes in this view do not reach the soldier.
void MainMenuCharacterPreviewer::SetPlayerViewOther(std::shared_ptr<PlayerView> view) {
    _playerViewOther = view;
    if (!view || !_playerCustomisator)
        return;
    ShopManager* shop = ShopManager::Instance();
    for (KXWearType kind : PlayerView::kKinds) {
        // The name comes from the shop's entry with the same item id, not from the worn item
        // itself. If nothing is worn, no entry matches or there is no shop, it stays empty and the
        // kind is cleared.
        std::string name;
        if (const std::shared_ptr<Wear> worn = (*view)[kind]; worn && shop)
            for (const auto& wear : shop->Wears())
                if (wear && wear->ItemID() == worn->ItemID()) {
                    name = wear->SystemName();
                    break;
                }
        SetCloth(kind, name);
    }
}

// With trousers worn and no hat, undressEmpty puts the trousers on and takes off any hat the model
// has; without it the hat stays.
void MainMenuCharacterPreviewer::ApplyView(const PlayerView* view, bool undressEmpty) {
    if (!view)
        return;
    for (KXWearType kind : PlayerView::kKinds) {
        const std::shared_ptr<Wear> worn = (*view)[kind];
        if (undressEmpty)
            SetCloth(kind, NameOf(worn));
        else if (worn && !worn->SystemName().empty())
            SetCloth(kind, worn->SystemName());
    }
}

void MainMenuCharacterPreviewer::SetCloth(KXWearType kind, const std::string& name) {
    // Calls made before the customisator is found are dropped; Init applies the default view once
    // it is ready.
    if (PlayerCustomisator* cloth = _playerCustomisator.Get())
        cloth->SetCloth(kind, name, false);
}

// [SECTION] the handlers

void MainMenuCharacterPreviewer::DressUp(const std::shared_ptr<Wear>& newWear,
                                         const std::shared_ptr<Wear>&) {
    // The old piece needs no removal of its own, since the new name replaces whatever the kind
    // had.
    if (newWear)
        SetCloth(KindOf(*newWear), newWear->SystemName());
}

void MainMenuCharacterPreviewer::Undress(const std::shared_ptr<Wear>& wear) {
    if (wear)
        SetCloth(KindOf(*wear), "");
}

// Taking off a tried-on piece leaves its kind bare; the default view's piece is not put back.
void MainMenuCharacterPreviewer::TryOnUndress(const std::shared_ptr<Wear>& wear) {
    Undress(wear);
}

void MainMenuCharacterPreviewer::SetDressUp(const std::shared_ptr<Assemblage>& set) {
    if (!set)
        return;
    // Goes through the kinds and not the set's pieces, so the whole look is settled. If the set
    // has a hat and boots and the default view a hat and trousers, the soldier gets the set's hat
    // and boots, the default trousers, and nothing for the other kinds. Of two pieces of one kind
    // the first wins.
    for (KXWearType kind : PlayerView::kKinds) {
        // Optional tells a kind missing from the set, which falls back to the default view, from a
        // piece with an empty name, which clears the kind.
        std::optional<std::string> name;
        for (const auto& wear : set->Wears())
            if (wear && KindOf(*wear) == kind) {
                name = wear->SystemName();
                break;
            }
        if (!name)
            name = _playerViewDefault ? NameOf((*_playerViewDefault)[kind]) : std::string();
        SetCloth(kind, *name);
    }
}

void MainMenuCharacterPreviewer::SetUndress(const std::shared_ptr<Assemblage>& set) {
    if (!set)
        return;
    // Only the kinds the set contains are cleared; the rest of the look stays.
    for (const auto& wear : set->Wears())
        if (wear)
            SetCloth(KindOf(*wear), "");
}

void MainMenuCharacterPreviewer::UndressAll() {
    for (KXWearType kind : PlayerView::kKinds)
        SetCloth(kind, "");
}

// [SECTION] the rotator

void MenuCharacterRotator::OnEnable() {
    // Paired with the reset in OnDisable, so switching the rotator off and on does not leave two
    // handlers that would turn the soldier twice per drag.
    _drag = engine::ui::UIEventListener::Get(gameObject())
                ->onDrag.Subscribe(engine::Bind(this, &MenuCharacterRotator::OnDrag));
}

void MenuCharacterRotator::OnDisable() {
    _drag.Reset();
}

void MenuCharacterRotator::OnDrag(engine::GameObject*, glm::vec2 delta) {
    // Only the horizontal part of the drag counts, with its sign reversed: at a rotationSpeed of
    // 0.5, a delta of 10 to the right adds -5 degrees about the vertical axis. Without a previewer
    // the drag is ignored.
    if (MainMenuCharacterPreviewer* previewer = MainMenuCharacterPreviewer::Instance())
        previewer->AddLocalRotation({0, -delta.x * rotationSpeed, 0});
}
