#pragma once
// The offer banners of the home screen: a strip that shows one bank offer at
// a time (the set packs open at the player's level, the most attractive gem
// pack and premium offer), the next of the highest priority present every
// ROTATE_TIME seconds with a hide and a show animation between two. A tap
// opens the shop on the offer's tab; an offer with a countdown leaves the
// rotation when its time runs out.

#include <cfloat>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/profile/duration.h"

class BankSetPack;
class BankGemPack;
class BankPremium;

namespace engine::ui {
class UILabel;
class UILocalize;
class UISprite;
class UITexture;
class UITweener;
}  // namespace engine::ui

namespace GameUI::Additional {
class DiscountOrHitView;
class TimerPanel;
}  // namespace GameUI::Additional

namespace Banners {

enum class BannerType : int32_t {
    None = 0,
    BankSet = 1,
    BankGold = 2,
    BankGems = 3,
    BankChest = 4,
    BankPremium = 5
};
std::string_view BannerTypeName(BannerType type);

enum class BannerPriority : int32_t { High = 3, Normal = 1 };

// [SECTION] Banner data

class BannerData : public IItemWithDuration, public std::enable_shared_from_this<BannerData> {
public:
    BannerType Type = BannerType::None;
    std::string SpriteName;
    std::optional<std::string> TexturePath;
    std::string NameTerm;
    int32_t Discount = 0;
    bool IsHit = false;

    BannerPriority Priority() const { return _priority; }

    std::shared_ptr<Duration> GetDuration() const override { return _duration; }
    void SetDuration(std::shared_ptr<Duration> duration) override {
        _duration = std::move(duration);
    }
    int32_t ItemIDHashCode() const override { return _itemID; }
    int32_t ItemID() const override { return _itemID; }
    std::string ToString() const override;

protected:
    BannerData(BannerType type, BannerPriority priority, int32_t itemId);
    // A countdown of its own, ending when the offer's does: each Duration has
    // one owner on the ticker. Registers this banner with the ticker while
    // time is left.
    static void StartCountdown(const std::shared_ptr<BannerData>& data,
                               const std::shared_ptr<Duration>& offer);

private:
    BannerPriority _priority;
    int32_t _itemID = 0;
    std::shared_ptr<Duration> _duration;
};

class BankSetBannerData final : public BannerData {
public:
    static std::shared_ptr<BankSetBannerData> Create(const std::shared_ptr<BankSetPack>& pack);
    explicit BankSetBannerData(const BankSetPack& pack);
};

class BankGemsBannerData final : public BannerData {
public:
    static std::shared_ptr<BankGemsBannerData> Create(const std::shared_ptr<BankGemPack>& pack);
    explicit BankGemsBannerData(std::shared_ptr<BankGemPack> pack);
    std::shared_ptr<BankGemPack> BankPack;
};

class BankPremiumBannerData final : public BannerData {
public:
    static std::shared_ptr<BankPremiumBannerData> Create(
        const std::shared_ptr<BankPremium>& premium);
    explicit BankPremiumBannerData(const BankPremium& premium);
};

// [SECTION] Banner views

class BaseBanner : public engine::Component {
public:
    BaseBanner() = default;
    // A copy starts with the template's widgets, without data.
    BaseBanner(const BaseBanner& other);

    engine::Ref<engine::ui::UILocalize> _nameLocLabel;
    engine::Ref<engine::ui::UISprite> _icoSprite;    // may be absent
    engine::Ref<engine::ui::UITexture> _icoTexture;  // may be absent
    engine::Ref<GameUI::Additional::DiscountOrHitView> _discountOrHitView;
    engine::Ref<GameUI::Additional::TimerPanel> _timerPanel;

    // [SECTION] Virtual operations, in slot order.
    virtual void Fill(const std::shared_ptr<BannerData>& data);
    virtual void Enable();
    virtual void Disable();
    virtual void OnClick() = 0;

    void InitCallbacks(std::function<void(BaseBanner*)> onTimeEnd) {
        _onTimeEnd = std::move(onTimeEnd);
    }
    const std::shared_ptr<BannerData>& Data() const { return _data; }

protected:
    void LateUpdate() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    void UpdateTimerState();

    std::shared_ptr<BannerData> _data;
    std::function<void(BaseBanner*)> _onTimeEnd;
    int64_t _shownSeconds = -1;
};

class BankPackBanner final : public BaseBanner {
public:
    BankPackBanner() = default;
    BankPackBanner(const BankPackBanner&) = default;
    void OnClick() override;
};

class BankGemsBanner final : public BaseBanner {
public:
    BankGemsBanner() = default;
    BankGemsBanner(const BankGemsBanner&) = default;

    engine::Ref<engine::ui::UILabel> _addRewardLabel;
    engine::Ref<engine::ui::UILabel> _addSaleRewardLabel;
    engine::Ref<engine::ui::UILabel> _prevAddSaleRewardLabel;

    void Fill(const std::shared_ptr<BannerData>& data) override;
    void OnClick() override;

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

class BankPremiumBanner final : public BaseBanner {
public:
    BankPremiumBanner() = default;
    BankPremiumBanner(const BankPremiumBanner&) = default;
    void OnClick() override;
};

// [SECTION] The strip

class BannersManager final : public engine::Component {
public:
    static constexpr const char* TEMPLATE_PATH = "Gui/Prefabs/Items/Banners/";

    BannersManager() = default;
    // A copy builds its own list when it wakes.
    BannersManager(const BannersManager& other);

    engine::Ref<engine::ui::UITweener> tweenHide;  // may be absent
    engine::Ref<engine::ui::UITweener> tweenShow;  // may be absent
    float ROTATE_TIME = 5.0f;

    // The strip's button.
    void OnBannerClicked();
    void ShowNext();

    // Of any offer kind: the discounted one with the largest discount (the
    // earlier of equals), overridden by the last hit; otherwise one drawn
    // among the enabled offers; none for an empty list.
    template <class T>
    static std::shared_ptr<T> GetMostSuitableOffer(const std::vector<std::shared_ptr<T>>& list);

    const std::map<BannerPriority, std::vector<std::shared_ptr<BannerData>>>& BannersList() const {
        return _bannersList;
    }
    const std::shared_ptr<BannerData>& CurrentBanner() const { return _currentBanner; }
    BaseBanner* CurrentBannerView() const { return _currentBannerView.Get(); }
    float NextRotate() const { return nextRotate; }

    // The banner templates, by kind, under TEMPLATE_PATH.
    static void RegisterTemplates();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    void OnDestroy() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    void BuildList();
    void Add(const std::shared_ptr<BannerData>& data);
    std::shared_ptr<BannerData> GetNextBanner(BannerPriority priority,
                                              const std::shared_ptr<BannerData>& current) const;
    void OnHided();
    void OnShowed() {}
    void ShowBanner(const std::shared_ptr<BannerData>& data);
    void OnBannerTimeFinished(BaseBanner* view);
    void DurationManager_OnEnd(const std::shared_ptr<IItemWithDuration>& owner);

    std::map<BannerPriority, std::vector<std::shared_ptr<BannerData>>> _bannersList;
    std::shared_ptr<BannerData> _currentBanner;
    engine::Ref<BaseBanner> _currentBannerView;
    float nextRotate = FLT_MAX;
    bool _built = false;
    engine::Subscription _onEnd;
};

// The strip at `at` under `parent`, with its hide and show animations; the
// banner templates are registered.
BannersManager* BuildBannersStrip(engine::GameObject* parent, glm::vec3 at);

}  // namespace Banners
