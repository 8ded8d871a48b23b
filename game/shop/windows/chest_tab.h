#pragma once
// The shop's chest tab: the chests on sale now (the profile's offered ids,
// looked up in the catalogue) followed by the video chest slot. Buying asks
// for confirmation, holds a waiting popup until the answer, and opens the
// bought chest at once; once it is taken the tab lists the offer the
// answer brought.

#include <functional>
#include <memory>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/foundation/error_info.h"
#include "game/shop/chest.h"
#include "game/shop/chest_info_popup.h"
#include "game/shop/windows/shop_tabs.h"
#include "game/ui/popup_info.h"

namespace GameUI {
class VideoChestSlotView;
}

namespace GameUI::ShopTabs {

class ChestsTabItemView final : public BaseShopTabItemView {
public:
    using ChestPtr = std::shared_ptr<::Chest>;

    ChestsTabItemView() = default;
    ChestsTabItemView(const ChestsTabItemView&) = default;

    ChestPtr Chest;

    void InitCallbacks(std::function<void(const ChestPtr&)> onItemClicked,
                       std::function<void(ChestsTabItemView*)> onBuy);
    void Fill(const ChestPtr& chest);
    void OnItemClicked() override;
    void OnBuyBtnClicked();

private:
    std::function<void(ChestsTabItemView*)> _onBuyBtnClickedHandler;
    std::function<void(const ChestPtr&)> _onItemClicked;
};

class ChestTab final : public BaseShopTab {
public:
    using ChestPtr = std::shared_ptr<::Chest>;

    ChestTab() = default;
    ChestTab(const ChestTab& other) : BaseShopTab(other), _videoChestSlot(other._videoChestSlot) {}

    engine::Ref<VideoChestSlotView> _videoChestSlot;

    void Fill();
    void BuyChest(const ChestPtr& chest);
    void OnChestItemClicked(const ChestPtr& chest);
    void OnVideoChestItemClicked(const ChestPtr& chest);
    void OnBuyChestBtnClicked(ChestsTabItemView* view);
    bool IsWaiting() const { return _waiting; }

protected:
    void OnContentEnabled() override;
    void OnContentDisabled() override { _chestEvents.Clear(); }
    void OnDisable() override { _chestEvents.Clear(); }
    void OnCloned(const engine::CloneMap& map) override;

private:
    void OnChestBought(int32_t slot, const std::string& req, const ChestPtr& chest);
    // Clears the flag and closes its waiting popup at once, before the next
    // popup goes up over it.
    void EndWaiting();
    void OnChestError(ErrorInfo::CODE code, const std::string& text);

    ChestInfoPopupCtrl _infoPopupCtrl;
    bool _waiting = false;
    engine::Ref<PopupInfo> _waitingPopup;
    // The chest whose purchase is awaited: a refusal is told in its currency.
    ChestPtr _buying;
    engine::Subscriptions _chestEvents;
};

}  // namespace GameUI::ShopTabs
