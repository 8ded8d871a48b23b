#pragma once
// The craft windows: the item a blueprint yields, the owned against the
// needed blueprints, the craft price or the level lock, and the craft
// button, grey while too few blueprints are held (a press then prompts to
// find more). The weapons and wears windows open them and Fill them with
// the item's blueprint; they close themselves after crafting it.

#include <cstdint>
#include <functional>
#include <memory>

#include <glm/vec4.hpp>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/equipment_ui/base_kx_item_info_panel.h"
#include "game/equipment_ui/upgrade_windows.h"
#include "game/equipment_ui/wear_info_base.h"
#include "game/profile/blueprint.h"
#include "game/shop/price_view.h"
#include "game/ui/window_base.h"

namespace engine::ui {
class UIButton;
class UILocalizeParams;
class UISprite;
}  // namespace engine::ui

namespace GameUI {

class CraftBtnUIHelper final : public BlueprintBtnUIHelper {
public:
    CraftBtnUIHelper(engine::ui::UIButton* button, engine::ui::UISprite* sprite, glm::vec4 normal,
                     glm::vec4 disabled)
        : BlueprintBtnUIHelper(button, sprite, normal, disabled, "Gui/txtCraftBtnText") {}
};

template <class T>
class ICraftItemInfoView {
public:
    using CraftCallback = std::function<void(const std::shared_ptr<T>&)>;
    virtual ~ICraftItemInfoView() = default;
    virtual void InitCallbacks(CraftCallback craft) = 0;
    virtual void Init(const std::shared_ptr<T>& item) = 0;
    virtual void Fill() = 0;
    virtual void OnCraftBtnClicked() = 0;
};

// The craft button of an info panel with its tints.
struct CraftButton {
    engine::Ref<engine::ui::UISprite> _craftBtnSprite;
    engine::Ref<engine::ui::UIButton> _craftBtn;
    glm::vec4 _normalCraftBtnColor{1.0f};
    glm::vec4 _disabledCraftBtnColor{0.5f, 0.5f, 0.5f, 1.0f};
    std::shared_ptr<CraftBtnUIHelper> _helper;

    CraftBtnUIHelper& Helper();
    // The grey tint while `item`'s blueprint cannot craft it yet.
    void Tint(const KXItem& item);
    // The press: the prompt when too few blueprints are held, a log line
    // without a blueprint; true when the craft may go on.
    bool CheckOnPress(const KXItem& item);
    void Remap(const engine::CloneMap& map);
};

class CraftWeaponInfo final : public BaseWeaponInfo, public ICraftItemInfoView<Weapon> {
public:
    CraftWeaponInfo() = default;
    CraftWeaponInfo(const CraftWeaponInfo&) = default;

    CraftButton _craft;
    CraftCallback _onCraftBtnClicked;

    void InitCallbacks(CraftCallback craft) override { _onCraftBtnClicked = std::move(craft); }
    void Init(const std::shared_ptr<Weapon>& weapon) override { BaseWeaponInfo::Init(weapon); }
    void Fill() override;
    void OnCraftBtnClicked() override;

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

class CraftWearInfo final : public BaseWearInfo, public ICraftItemInfoView<Wear> {
public:
    CraftWearInfo() = default;
    CraftWearInfo(const CraftWearInfo&) = default;

    CraftButton _craft;
    CraftCallback _onCraftBtnClicked;

    void InitCallbacks(CraftCallback craft) override { _onCraftBtnClicked = std::move(craft); }
    void Init(const std::shared_ptr<Wear>& wear) override { BaseWearInfo::Init(wear); }
    void Fill() override;
    void OnCraftBtnClicked() override;

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

class BaseCraftWindowCommon : public SimpleWindowBase {
public:
    BaseCraftWindowCommon() = default;
    // A copy starts unsubscribed.
    BaseCraftWindowCommon(const BaseCraftWindowCommon& other)
        : SimpleWindowBase(other),
          _craftBtnPrice(other._craftBtnPrice),
          _lockPanelObj(other._lockPanelObj),
          _needLvlLocParams(other._needLvlLocParams),
          _blueprintProgressLocText(other._blueprintProgressLocText),
          _bp(other._bp) {}

    engine::Ref<Additional::PriceView> _craftBtnPrice;
    engine::Ref<engine::GameObject> _lockPanelObj;
    engine::Ref<engine::ui::UILocalizeParams> _needLvlLocParams;
    engine::Ref<engine::ui::UILocalizeParams> _blueprintProgressLocText;
    std::shared_ptr<Blueprint> _bp;

    const std::shared_ptr<Blueprint>& ShownBlueprint() const { return _bp; }
    // The player's level is below the crafted item's.
    static bool IsLevelLocked(const KXItem& item);
    void OnCancelBtnClicked();

protected:
    // The count text, the lock block and the price.
    void FillCommon(const Blueprint& bp, const KXItem& item);
    void Craft(const KXItem& item);
    void SubscribeCrafted();
    void OnCloned(const engine::CloneMap& map) override;
    engine::Subscriptions _events;
};

template <class Info, class T>
class BaseCraftWindow : public BaseCraftWindowCommon {
public:
    BaseCraftWindow() = default;
    BaseCraftWindow(const BaseCraftWindow& other) : BaseCraftWindowCommon(other) {}

    virtual ICraftItemInfoView<T>* _InfoView() = 0;
    virtual void Fill(const std::shared_ptr<Blueprint>& bp) {
        _bp = bp;
        auto item = bp ? std::dynamic_pointer_cast<T>(bp->ContainedItem()) : nullptr;
        if (!item)
            return;
        if (ICraftItemInfoView<T>* info = _InfoView()) {
            info->Init(item);
            info->Fill();
        }
        FillCommon(*bp, *item);
    }
    void OnCraftBtnClicked(const std::shared_ptr<T>& item) {
        if (item)
            Craft(*item);
    }

protected:
    void OnEnable() override {
        SimpleWindowBase::OnEnable();
        if (ICraftItemInfoView<T>* info = _InfoView())
            info->InitCallbacks(
                [this](const std::shared_ptr<T>& item) { OnCraftBtnClicked(item); });
        SubscribeCrafted();
    }
    void OnDisable() override { _events.Clear(); }
};

class WeaponCraftWindow final : public BaseCraftWindow<CraftWeaponInfo, Weapon> {
public:
    WeaponCraftWindow() = default;
    WeaponCraftWindow(const WeaponCraftWindow&) = default;

    engine::Ref<CraftWeaponInfo> _infoView;
    ICraftItemInfoView<Weapon>* _InfoView() override { return _infoView.Get(); }

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

class WearCraftWindow final : public BaseCraftWindow<CraftWearInfo, Wear> {
public:
    WearCraftWindow() = default;
    WearCraftWindow(const WearCraftWindow&) = default;

    engine::Ref<CraftWearInfo> _infoView;
    ICraftItemInfoView<Wear>* _InfoView() override { return _infoView.Get(); }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnCloned(const engine::CloneMap& map) override;
};

}  // namespace GameUI
