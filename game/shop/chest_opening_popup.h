#pragma once
// The chest opening popup asks for a chest's drops (or shows drops already
// drawn), plays the chest model's opening with light and sounds, reveals
// the drops one by one, and offers a roll (a new draw for a price) and take
// (collect the drops). It follows only its own chest's events, so another
// screen's chest operations never refill or close it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/task.h"
#include "game/foundation/ads_type.h"
#include "game/shop/chest.h"
#include "game/ui/popup_info.h"

class KXItem;

namespace engine {
class Transform;
}
namespace engine::ui {
class UIGrid;
class UILabel;
class UILocalize;
class UILocalizeParams;
class UISprite;
class UITexture;
}  // namespace engine::ui

namespace GameUI {

// The light and particles from the open chest.
class LightFromChestEffect : public engine::Component {
public:
    LightFromChestEffect() = default;
    LightFromChestEffect(const LightFromChestEffect&) = default;

    float _delayToShowEffect = 0.3f;
    engine::Ref<engine::GameObject> _particleObject;
    engine::Ref<engine::GameObject> _flareObject;

    // Shows both after the delay.
    void StartFlare();
    // Hides both at once; a start already waiting still shows them.
    void StopFlare();

private:
    engine::Task ShowAfterDelay();
};

// A chest model of one kind. The headless engine has no animation player:
// the model's "Open" state is its clip length, 0 for a model without one.
class ChestPrefab : public engine::Component {
public:
    ChestPrefab() = default;
    // A copy starts without a running opening.
    ChestPrefab(const ChestPrefab& other)
        : Component(other), _type(other._type), _openClipLength(other._openClipLength) {}

    Chest::ChestType _type = Chest::ChestType::VIDEO;
    float _openClipLength = 0.0f;

    Chest::ChestType ChestType() const { return _type; }
    // Stops a running opening and plays it again; `done` when it ends.
    void PlayAnimation(std::function<void()> done);

private:
    engine::Task Play(std::function<void()> done);

    engine::TaskHandle _currentAnimationTask;
};

namespace ChestDropItems {

class BaseDropItem : public engine::Component {
public:
    BaseDropItem() = default;
    BaseDropItem(const BaseDropItem&) = default;

    engine::Ref<engine::ui::UILabel> _nameLabel;
    engine::Ref<engine::ui::UILocalize> _nameLocLabel;
    engine::Ref<engine::ui::UILocalizeParams> _valueLocLabel;
    engine::Ref<engine::ui::UITexture> _tex;

    // Name term and icon of the item.
    virtual void Fill(const KXItem& item);
    // Parameter "VALUE" of the value label.
    void SetLocalizedParamValue(const std::string& value);
    void SetValueShown(bool shown);

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

// The three amounts: soft currency, hard currency, experience.
class CountDropItem : public BaseDropItem {
public:
    CountDropItem() = default;
    CountDropItem(const CountDropItem&) = default;

    engine::Ref<engine::ui::UILabel> _countLabel;

    void FillValue(int32_t value);

protected:
    void OnCloned(const engine::CloneMap& map) override;
};
class CoinsDropItem : public CountDropItem {};
class GemsDropItem : public CountDropItem {};
class ExpDropItem : public CountDropItem {};

// An item with its name background.
class NamedDropItem : public BaseDropItem {
public:
    NamedDropItem() = default;
    NamedDropItem(const NamedDropItem&) = default;

    engine::Ref<engine::ui::UISprite> _nameBG;

protected:
    void OnCloned(const engine::CloneMap& map) override;
};
// The item a blueprint crafts, with the number of blueprints.
class BlueprintDropItem : public NamedDropItem {
public:
    void Fill(const KXItem& item, int32_t count);
};
// A weapon, wear or grenade; the count hidden below 1.
class OtherDropItem : public NamedDropItem {
public:
    void Fill(const KXItem& item, int32_t count);
};
// An enhancer or taunt for a time; the time hidden below 1 s.
class TempDropItem : public NamedDropItem {
public:
    void Fill(const KXItem& item, int32_t seconds);
};
// A weapon for a time, always with the time.
class TempWeaponDropItem : public NamedDropItem {
public:
    void Fill(const KXItem& item, int32_t seconds);
};

}  // namespace ChestDropItems

// The drop views of one draw, revealed half a second apart.
class ChestOpeningPopupItemsPanel : public engine::Component {
public:
    static constexpr double REVEAL_INTERVAL = 0.5;

    ChestOpeningPopupItemsPanel() = default;
    ChestOpeningPopupItemsPanel(const ChestOpeningPopupItemsPanel& other)
        : Component(other), _grid(other._grid) {}

    engine::Ref<engine::ui::UIGrid> _grid;

    void Fill(const ChestResult& result);
    void HideAll();
    const std::vector<engine::Ref<ChestDropItems::BaseDropItem>>& CreatedViews() const {
        return _createdVies;
    }

protected:
    void OnCloned(const engine::CloneMap& map) override;

private:
    template <class T>
    T* AddView();
    engine::Task Reveal(engine::Ref<ChestDropItems::BaseDropItem> view, double delay);

    std::vector<engine::Ref<ChestDropItems::BaseDropItem>> _droppedItemsViews;
    std::vector<engine::Ref<ChestDropItems::BaseDropItem>> _createdVies;
};

class ChestOpeningPopup : public PopupInfo {
public:
    ChestOpeningPopup() = default;
    // A copy starts without a chest and unsubscribed.
    ChestOpeningPopup(const ChestOpeningPopup& other);

    engine::Ref<engine::ui::UILabel> _leftItemsCountLabel;  // optional
    engine::Ref<engine::GameObject> _rollBtnObj;
    engine::Ref<engine::GameObject> _completeBtnObj;
    engine::Ref<engine::ui::UILabel> _possibleRollCountLabel;  // optional
    engine::Ref<engine::ui::UISprite> _rollBtnPriceSprite;
    engine::Ref<engine::ui::UILabel> _rollPriceLabel;
    engine::Ref<ChestOpeningPopupItemsPanel> _itemsPanel;
    engine::Ref<engine::Transform> _chestModelParent;
    std::vector<engine::Ref<ChestPrefab>> _chestsPrefabs;
    engine::Ref<LightFromChestEffect> _lightEffect;

    void OpenChest(const std::shared_ptr<Chest>& chest, int32_t slot, std::function<void()> onDone,
                   Torva::ADS::ADSType adPlace);
    void Fill(const std::shared_ptr<ChestResult>& result, const std::shared_ptr<Chest>& chest);
    void PrepareRollBtn(const Chest& chest);
    void SetCompleteBtnState(bool state);
    void ForceSetRollBtnState(bool state);
    void SetLeftItemsCount(int32_t count);
    void OnRollBtnClicked();
    void OnCompleteBtnClicked();

    engine::GameObject* TakeRewardBtnGO() const { return _completeBtnObj.Get(); }
    const std::shared_ptr<Chest>& CurrentChest() const { return _chest; }
    ChestPrefab* CurrentChestModel() const { return _currentChestModel.Get(); }

    static void RegisterTemplate();

protected:
    void Start() override;
    void OnDestroy() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    bool IsOwn(const std::shared_ptr<Chest>& chest) const;
    void LoadChestPrefab(Chest::ChestType type);
    void AfterOpening();
    void OnDrops(const std::shared_ptr<ChestResult>& result, const std::shared_ptr<Chest>& chest);
    void OnCompleted(const std::shared_ptr<Chest>& chest);

    std::shared_ptr<Chest> _chest;
    std::shared_ptr<ChestResult> _shownResult;
    engine::Ref<ChestPrefab> _currentChestModel;
    int32_t _slot = 0;
    std::function<void()> _onDoneHandler;
    // An open request is out: a video chest's answer may name the next chest.
    bool _awaitingOpen = false;
    engine::Subscriptions _chestEvents;
};

}  // namespace GameUI
