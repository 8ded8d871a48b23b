/*
 * Turns bank offers into small data records and shows them one after another as views built from
 * prefabs. BannersManager lists the records by priority once, in Awake. ShowNext picks a record,
 * makes it _currentBanner and starts the hide tween; the end of that tween calls OnHided, which
 * replaces the old view and plays the show tween. While the hide plays, _currentBanner is
 * therefore already one step ahead of _currentBannerView. LateUpdate calls ShowNext when
 * nextRotate is reached, and FLT_MAX there means no rotation is due. The templates must be
 * registered before the first banner is shown.
 */
#include "game/shop/windows/banners.h"

// Sections: banner data; banner views; the strip (list, choice, rotation);
// the templates.

#include <algorithm>
#include <exception>
#include <typeinfo>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/resources/resources.h"
#include "engine/ui/tweens.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_texture.h"
#include "engine/ui/ui_tweener.h"
#include "engine/ui/ui_widget.h"
#include "game/foundation/composite_format.h"
#include "game/foundation/exception_analytic.h"
#include "game/foundation/shop_cost.h"
#include "game/profile/duration_manager.h"
#include "game/profile/local_user.h"
#include "game/profile/timer_panel.h"
#include "game/shop/bank_manager.h"
#include "game/shop/price_view.h"
#include "game/shop/windows/shop_tabs.h"
#include "game/shop/windows/shop_widgets.h"
#include "game/shop/windows/shop_window.h"
#include "game/ui/gui_helper.h"
#include "game/ui/ref_remap.h"
#include "game/ui/template_widgets.h"
#include "game/ui/ui_sounds.h"

namespace Banners {

// RegisterTemplates and ShowBanner both end the template path with this name, so two kinds that
// have templates must not share one.
std::string_view BannerTypeName(BannerType type) {
    switch (type) {
        case BannerType::None:
            return "None";
        case BannerType::BankSet:
            return "BankSet";
        case BannerType::BankGold:
            return "BankGold";
        case BannerType::BankGems:
            return "BankGems";
        case BannerType::BankChest:
            return "BankChest";
        case BannerType::BankPremium:
            return "BankPremium";
    }
    // Reached by a number outside the enum. The switch has no default, so a compiler that checks
    // enum switches can point out a newly added kind.
    return "None";
}

// [SECTION] Banner data

BannerData::BannerData(BannerType type, BannerPriority priority, int32_t itemId)
    : Type(type), _priority(priority), _itemID(itemId) {}

std::string BannerData::ToString() const {
    return game::FormatComposite("[BannerData: Type={0}, ItemID={1}]", BannerTypeName(Type),
                                 _itemID);
}

void BannerData::StartCountdown(const std::shared_ptr<BannerData>& data,
                                const std::shared_ptr<Duration>& offer) {
    // Without a countdown, or with 0 seconds left, the banner gets no duration: GetDuration stays
    // null, UpdateTimerState hides the timer panel and the ticker is not told of the banner.
    if (!offer || offer->TotalSec() <= 0)
        return;
    data->SetDuration(
        std::make_shared<Duration>(offer->TotalSec(), offer->TotalSecUnixTimestamp()));
    // Registered last, so the ticker receives an owner that already has its duration.
    DurationManager::Add(data);
}

BankSetBannerData::BankSetBannerData(const BankSetPack& pack)
    : BannerData(BannerType::BankSet, BannerPriority::High, pack.ID) {
    // Both pictures are copied, but the view decides which one is used: the pack template has only
    // a texture widget, so BaseBanner::Fill takes TexturePath there.
    SpriteName = pack.SpriteName();
    TexturePath = pack.IcoFileName();
    NameTerm = pack.NameTerm();
    Discount = pack.Discount;
    IsHit = pack.IsHit;
}

// The countdown is started here and not in the constructor, because registering with the ticker
// needs a shared_ptr to the finished object. Of the three kinds of data, this is the one that
// starts a countdown.
std::shared_ptr<BankSetBannerData> BankSetBannerData::Create(
    const std::shared_ptr<BankSetPack>& pack) {
    auto data = std::make_shared<BankSetBannerData>(*pack);
    StartCountdown(data, pack->GetDuration());
    return data;
}

// The base is initialised before the member, so pack->ID is read while pack still holds the offer.
// After the move pack is empty, which is why the body reads through BankPack. The offer itself is
// kept because BankGemsBanner::Fill needs its reward amounts later.
BankGemsBannerData::BankGemsBannerData(std::shared_ptr<BankGemPack> pack)
    : BannerData(BannerType::BankGems, BannerPriority::Normal, pack->ID),
      BankPack(std::move(pack)) {
    SpriteName = BankPack->SpriteName();
    NameTerm = BankPack->NameTerm();
    Discount = BankPack->Discount;
    IsHit = BankPack->IsHit;
}

std::shared_ptr<BankGemsBannerData> BankGemsBannerData::Create(
    const std::shared_ptr<BankGemPack>& pack) {
    return std::make_shared<BankGemsBannerData>(pack);
}

// SpriteName is left empty, so BaseBanner::Fill does not touch the icon and the "Premium" sprite
// set by BuildPremiumBanner stays.
BankPremiumBannerData::BankPremiumBannerData(const BankPremium& premium)
    : BannerData(BannerType::BankPremium, BannerPriority::Normal, premium.ID) {
    NameTerm = premium.NameTerm();
    Discount = premium.Discount;
    IsHit = premium.IsHit;
}

std::shared_ptr<BankPremiumBannerData> BankPremiumBannerData::Create(
    const std::shared_ptr<BankPremium>& premium) {
    return std::make_shared<BankPremiumBannerData>(*premium);
}

// [SECTION] Banner views

BaseBanner::BaseBanner(const BaseBanner& other)
    : engine::Component(other),
      _nameLocLabel(other._nameLocLabel),
      _icoSprite(other._icoSprite),
      _icoTexture(other._icoTexture),
      _discountOrHitView(other._discountOrHitView),
      _timerPanel(other._timerPanel) {}

// Null data is stored, but the widgets keep what they showed before. A missing widget is skipped,
// so a template may leave out parts it has no use for.
void BaseBanner::Fill(const std::shared_ptr<BannerData>& data) {
    _data = data;
    if (!data)
        return;
    if (_nameLocLabel)
        _nameLocLabel->SetTerm(data->NameTerm);
    // The sprite has precedence: a view with both widgets would never get its texture loaded. An
    // empty name or an absent path leaves the template's own picture in place.
    if (engine::ui::UISprite* sprite = _icoSprite.Get()) {
        if (!data->SpriteName.empty())
            GUIHelper::SetAndFitSprite(
                sprite, data->SpriteName,
                {static_cast<float>(sprite->width()), static_cast<float>(sprite->width())});
    } else if (engine::ui::UITexture* texture = _icoTexture.Get()) {
        if (data->TexturePath)
            texture->SetMainTexture(engine::Resources::LoadTexture(*data->TexturePath));
    }
    if (_discountOrHitView)
        _discountOrHitView->Fill(data->Discount, data->IsHit, true, false);
    if (GameUI::Additional::TimerPanel* timer = _timerPanel.Get()) {
        // The panel holds a Ref and not a plain pointer, so an end reported after this view was
        // destroyed does nothing. _onTimeEnd is looked up when the time ends, not copied here.
        timer->InitCallbacks([self = engine::Ref<BaseBanner>(this)] {
            if (BaseBanner* view = self.Get(); view && view->_onTimeEnd)
                view->_onTimeEnd(view);
        });
        timer->Init(data);
    }
    UpdateTimerState();
}

void BaseBanner::UpdateTimerState() {
    GameUI::Additional::TimerPanel* timer = _timerPanel.Get();
    if (!timer)
        return;
    // A view without data and a record without a duration both count as "no countdown", as do 0
    // seconds.
    const auto duration = _data ? _data->GetDuration() : nullptr;
    const bool counting = duration && duration->TotalSec() > 0;
    GameUI::ShopWidgets::SetActiveIfDiffers(timer->gameObject(), counting);
    if (counting)
        timer->UpdateTimer();
}

void BaseBanner::LateUpdate() {
    const auto duration = _data ? _data->GetDuration() : nullptr;
    // Written only when the seconds change: an idle frame writes no text.
    if (!duration || duration->TotalSec() <= 0 || duration->TotalSec() == _shownSeconds)
        return;
    // The field starts at -1, which no running countdown equals, so the first frame always writes.
    // With 90 seconds left the text is written once, then left alone until the duration reports
    // 89.
    _shownSeconds = duration->TotalSec();
    if (GameUI::Additional::TimerPanel* timer = _timerPanel.Get())
        timer->UpdateTimer();
}

void BaseBanner::Enable() {
    gameObject()->SetActive(true);
}

// Destroys the whole object, so a view cannot be enabled again afterwards. The record lives on in
// the manager's list, and ShowBanner builds a fresh view for it on its next turn.
void BaseBanner::Disable() {
    engine::Destroy(gameObject());
}

// The copy constructor leaves the references pointing at the template's widgets; here they are
// moved to the clone's own. A new widget field has to be added in both places, or the clone would
// write into the template.
void BaseBanner::OnCloned(const engine::CloneMap& map) {
    GameUI::RemapRef(_nameLocLabel, map);
    GameUI::RemapRef(_icoSprite, map);
    GameUI::RemapRef(_icoTexture, map);
    GameUI::RemapRef(_discountOrHitView, map);
    GameUI::RemapRef(_timerPanel, map);
}

void BankPackBanner::OnClick() {
    GameUI::OpenShop(GameUI::ShopTab::Packs);
}

void BankGemsBanner::Fill(const std::shared_ptr<BannerData>& data) {
    BaseBanner::Fill(data);
    // A cast of null data gives null as well, so the early return covers both missing data and
    // data of another kind; the common widgets have been filled by then.
    auto* gems = dynamic_cast<BankGemsBannerData*>(data.get());
    if (!gems || !gems->BankPack)
        return;
    GameUI::ShopTabs::FillRewardGroups(
        _addRewardLabel.Get(), _addSaleRewardLabel.Get(), _prevAddSaleRewardLabel.Get(),
        ShopCostHelper::GetSelectedShopPrice(gems->BankPack->GaveCost),
        ShopCostHelper::GetSelectedShopPrice(gems->BankPack->PrevGaveCost));
}

void BankGemsBanner::OnClick() {
    GameUI::OpenShop(GameUI::ShopTab::Gems);
}

void BankGemsBanner::OnCloned(const engine::CloneMap& map) {
    BaseBanner::OnCloned(map);
    GameUI::RemapRef(_addRewardLabel, map);
    GameUI::RemapRef(_addSaleRewardLabel, map);
    GameUI::RemapRef(_prevAddSaleRewardLabel, map);
}

void BankPremiumBanner::OnClick() {
    GameUI::OpenShop(GameUI::ShopTab::Premium);
}

// [SECTION] The strip

namespace {

bool IsOfferEnabled(const BankGemPack& pack) {
    return pack.IsEnable;
}
bool IsOfferEnabled(const BankPremium& premium) {
    return premium.Enabled;
}
// Catches the kinds without an enabled flag, here the set packs. For gem packs and premiums the
// plain overloads above match equally well, and a plain function is preferred to a template.
template <class T>
bool IsOfferEnabled(const T&) {
    return true;
}

}  // namespace

template <class T>
std::shared_ptr<T> BannersManager::GetMostSuitableOffer(
    const std::vector<std::shared_ptr<T>>& list) {
    try {
        // Equal values do not replace the current pick. If CompareByMainValue ranks three main
        // offers 20, 30 and 30, best moves to the second entry and stays there.
        std::shared_ptr<T> best;
        for (const auto& offer : list)
            if (offer && offer->IsMainOffer() && (!best || best->CompareByMainValue(*offer) < 0))
                best = offer;
        // Runs through to the end without a break and ignores what the first loop found, so one
        // match here is enough to displace any main offer.
        for (const auto& offer : list)
            if (offer && offer->IsSecondOffer())
                best = offer;
        if (best)
            return best;
        // Only an offer the player can buy is worth a banner.
        std::vector<std::shared_ptr<T>> enabled;
        for (const auto& offer : list)
            if (offer && IsOfferEnabled(*offer))
                enabled.push_back(offer);
        if (enabled.empty())
            return nullptr;
        // The index must stay below the size: with three enabled offers the valid ones are 0, 1
        // and 2, so the draw relies on Range leaving out its upper bound.
        return enabled[static_cast<size_t>(
            engine::Random::Range(0, static_cast<int32_t>(enabled.size())))];
    } catch (const std::exception& e) {
        // A failure costs only the banner of this kind: BuildList treats null as "nothing to add"
        // and goes on with the rest.
        ExceptionAnalytic::Instance()->AddException(
            "[BannersManager.GetMostSuitableOffer<{0}>(list={1})] List count={2}. Exception "
            "msg={3}, stacktrace={4}",
            typeid(T).name(), "list", std::to_string(list.size()), e.what(), "");
        return nullptr;
    }
}

// The template's body is in this source file, so the kinds used from other files are instantiated
// here. A further kind needs its own line, or its callers elsewhere may not link.
template std::shared_ptr<BankGemPack> BannersManager::GetMostSuitableOffer(
    const std::vector<std::shared_ptr<BankGemPack>>&);
template std::shared_ptr<BankPremium> BannersManager::GetMostSuitableOffer(
    const std::vector<std::shared_ptr<BankPremium>>&);
template std::shared_ptr<BankSetPack> BannersManager::GetMostSuitableOffer(
    const std::vector<std::shared_ptr<BankSetPack>>&);

BannersManager::BannersManager(const BannersManager& other)
    : engine::Component(other),
      tweenHide(other.tweenHide),
      tweenShow(other.tweenShow),
      ROTATE_TIME(other.ROTATE_TIME) {}

// _built makes this a one-time step: a second run would list the same offers twice. The tween
// callbacks tie the animation to the content, as the end of the hide is what swaps the views.
void BannersManager::Awake() {
    if (_built)
        return;
    _built = true;
    BuildList();
    if (engine::ui::UITweener* hide = tweenHide.Get())
        hide->SetOnFinished(engine::ui::EventDelegate(this, [this] { OnHided(); }));
    if (engine::ui::UITweener* show = tweenShow.Get())
        show->SetOnFinished(engine::ui::EventDelegate(this, [this] { OnShowed(); }));
}

void BannersManager::BuildList() {
    // The level is read once, so a level gained later does not change this strip. Both limits are
    // included: a pack for levels 5 to 10 is listed at 5 and at 10.
    const int32_t level = LocalUser::Level();
    for (const auto& pack : BankManager::UniqueSetPacks())
        if (pack && pack->LevelMin <= level && level <= pack->LevelMax)
            Add(BankSetBannerData::Create(pack));
    if (auto gems = GetMostSuitableOffer(BankManager::GemPacks()))
        Add(BankGemsBannerData::Create(gems));
    if (auto premium = GetMostSuitableOffer(BankManager::Premiums()))
        Add(BankPremiumBannerData::Create(premium));
}

void BannersManager::Add(const std::shared_ptr<BannerData>& data) {
    // The first banner of a priority creates its list. The key stays when the list runs empty
    // later, so a map that is not empty may still hold no banner.
    _bannersList[data->Priority()].push_back(data);
}

void BannersManager::OnEnable() {
    _onEnd = DurationManager::OnEnd.Subscribe(
        [this](const std::shared_ptr<IItemWithDuration>& owner) { DurationManager_OnEnd(owner); });
    // A strip that is enabled again keeps its banner and its nextRotate. That time is measured in
    // real time, so a rotation that came due meanwhile happens in the next LateUpdate.
    if (!_currentBanner)
        ShowNext();
}

void BannersManager::OnDisable() {
    _onEnd.Reset();
}

void BannersManager::OnDestroy() {
    // The ticker keeps one owner per kind and id: a banner of a strip that
    // is gone would keep the next strip's banner of that offer off it.
    for (const auto& [priority, list] : _bannersList)
        for (const auto& data : list)
            DurationManager::Remove(data.get());
}

// Steps through one list and wraps round: in a list of A, B and C, B follows A and A follows C. A
// current banner that is null, removed or of another priority is not found, and the list starts
// from its front.
std::shared_ptr<BannerData> BannersManager::GetNextBanner(
    BannerPriority priority, const std::shared_ptr<BannerData>& current) const {
    const auto it = _bannersList.find(priority);
    if (it == _bannersList.end() || it->second.empty())
        return nullptr;
    const auto& list = it->second;
    const auto at = std::find(list.begin(), list.end(), current);
    if (!current || at == list.end())
        return list.front();
    return std::next(at) == list.end() ? list.front() : *std::next(at);
}

void BannersManager::ShowNext() {
    if (_bannersList.empty()) {
        nextRotate = FLT_MAX;
        return;
    }
    // Normal banners get a turn only when there is no High one, so a single set pack keeps gem and
    // premium banners off the strip.
    std::shared_ptr<BannerData> next = GetNextBanner(BannerPriority::High, _currentBanner);
    if (!next)
        next = GetNextBanner(BannerPriority::Normal, _currentBanner);
    if (!next) {
        nextRotate = FLT_MAX;
        return;
    }
    // A lone banner would only fade out and in again. It is shown the first time, when
    // _currentBanner is still null; the next call finds the same record and stops the rotation.
    if (next == _currentBanner && _bannersList[next->Priority()].size() == 1) {
        nextRotate = FLT_MAX;
        return;
    }
    _currentBanner = next;
    // The time counts from the start of the hide. With ROTATE_TIME 5 and two fades of 0.25
    // seconds, a pick at 10.0 is fully visible from about 10.5 and starts to fade at 15.0.
    nextRotate = static_cast<float>(engine::Time::realtimeSinceStartup()) + ROTATE_TIME;
    engine::ui::UITweener* hide = tweenHide.Get();
    if (!hide) {
        OnHided();
        return;
    }
    hide->ResetToBeginning();
    hide->PlayForward();
}

// Called by the end of the hide tween, or directly by ShowNext when there is none. It reads
// _currentBanner at this moment, so if ShowNext ran twice during one hide, only the later pick is
// built.
void BannersManager::OnHided() {
    ShowBanner(_currentBanner);
    if (engine::ui::UITweener* show = tweenShow.Get()) {
        show->ResetToBeginning();
        show->PlayForward();
    }
}

void BannersManager::ShowBanner(const std::shared_ptr<BannerData>& data) {
    if (BaseBanner* shown = _currentBannerView.Get())
        shown->Disable();
    _currentBannerView = nullptr;
    if (!data)
        return;
    const std::string path = std::string(TEMPLATE_PATH) + std::string(BannerTypeName(data->Type));
    engine::GameObject* built = engine::Resources::LoadPrefab(path);
    BaseBanner* view = built ? built->GetComponent<BaseBanner>() : nullptr;
    if (!view) {
        // An object without a banner component is useless here and would stay in the scene
        // unparented. The strip is left without a view, so taps do nothing until a later banner
        // can be built.
        if (built)
            engine::DestroyImmediate(built);
        ExceptionAnalytic::Instance()->AddException("[BannersManager] Cant fin banner by path: {0}",
                                                    path);
        return;
    }
    built->transform()->SetParent(transform(), false);
    built->transform()->SetLocalPosition(glm::vec3(0.0f));
    built->transform()->SetLocalScale(glm::vec3(1.0f));
    // The view's callback must not keep a plain pointer to the strip, which may be destroyed
    // before the countdown ends.
    view->InitCallbacks([self = engine::Ref<BannersManager>(this)](BaseBanner* ended) {
        if (BannersManager* manager = self.Get())
            manager->OnBannerTimeFinished(ended);
    });
    view->Fill(data);
    view->Enable();
    _currentBannerView = view;
}

void BannersManager::OnBannerTimeFinished(BaseBanner* view) {
    // The ticker's end of the offer has already moved on from this view; a
    // second step would skip a banner.
    if (view != _currentBannerView.Get() || view->Data() != _currentBanner)
        return;
    ShowNext();
}

void BannersManager::LateUpdate() {
    const float now = static_cast<float>(engine::Time::realtimeSinceStartup());
    if (now < nextRotate)
        return;
    if (_bannersList.empty()) {
        nextRotate = FLT_MAX;
        return;
    }
    nextRotate = now + ROTATE_TIME;
    ShowNext();
}

void BannersManager::DurationManager_OnEnd(const std::shared_ptr<IItemWithDuration>& owner) {
    bool currentEnded = false;
    for (auto& [priority, list] : _bannersList) {
        const auto ended = std::remove_if(list.begin(), list.end(), [&](const auto& data) {
            // Compared by address and not by id, since offers of different kinds may have the same
            // id. The cast brings both sides to the same base type.
            return static_cast<const IItemWithDuration*>(data.get()) == owner.get();
        });
        for (auto it = ended; it != list.end(); ++it)
            currentEnded = currentEnded || *it == _currentBanner;
        list.erase(ended, list.end());
    }
    if (currentEnded)
        ShowNext();
}

void BannersManager::OnBannerClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnMain);
    // During a hide the tap goes to the banner still on screen, not to the one already picked to
    // follow it.
    if (BaseBanner* view = _currentBannerView.Get())
        view->OnClick();
}

void BannersManager::OnCloned(const engine::CloneMap& map) {
    GameUI::RemapRef(tweenHide, map);
    GameUI::RemapRef(tweenShow, map);
}

// [SECTION] The templates

namespace {

namespace W = GameUI::TemplateWidgets;

// Title, badge and countdown every banner has, on a root of the strip's size.
template <class V>
V* BannerRoot(const char* name) {
    engine::GameObject* root = W::Root(name);
    root->AddComponent<engine::ui::UIWidget>()->SetDimensions(600, 200);
    auto* view = root->AddComponent<V>();
    view->_nameLocLabel = W::Term(root, "Title", {80, 60, 0}, 400, 30, "");
    view->_discountOrHitView = GameUI::ShopWidgets::Badge(root, {250, 80, 0});
    view->_timerPanel = GameUI::ShopWidgets::Timer(root, "Timer", {80, -70, 0});
    return view;
}

engine::GameObject* BuildPackBanner() {
    auto* view = BannerRoot<BankPackBanner>("BankSet");
    engine::GameObject* go = W::Child(view->gameObject(), "Picture", {-200, 0, 0});
    // _icoSprite stays unset, which is what sends BaseBanner::Fill to its texture branch.
    view->_icoTexture = go->AddComponent<engine::ui::UITexture>();
    view->_icoTexture->SetDimensions(180, 180);
    return view->gameObject();
}

engine::GameObject* BuildGemsBanner() {
    auto* view = BannerRoot<BankGemsBanner>("BankGems");
    view->_icoSprite = W::Sprite(view->gameObject(), "Icon", {-200, 0, 0}, 180, 180, "");
    auto group = [view](const char* name, float y) {
        engine::GameObject* g = W::Child(view->gameObject(), name, {80, y, 0});
        return W::Label(g, "Value", glm::vec3(0.0f), 300, 34);
    };
    // Reward and SaleReward lie on the same spot, so they would overlap if both were visible;
    // PrevReward stands 30 units above them.
    view->_addRewardLabel = group("Reward", 0.0f);
    view->_addSaleRewardLabel = group("SaleReward", 0.0f);
    view->_prevAddSaleRewardLabel = group("PrevReward", 30.0f);
    return view->gameObject();
}

engine::GameObject* BuildPremiumBanner() {
    auto* view = BannerRoot<BankPremiumBanner>("BankPremium");
    view->_icoSprite = W::Sprite(view->gameObject(), "Icon", {-200, 0, 0}, 180, 180, "Premium");
    return view->gameObject();
}

}  // namespace

BannersManager* BuildBannersStrip(engine::GameObject* parent, glm::vec3 at) {
    // Comes before the manager is added, because the manager can ask for a template as soon as it
    // is enabled.
    BannersManager::RegisterTemplates();
    // The strip's own sprite takes the taps; the banners under it have no
    // colliders of their own.
    engine::ui::UIButton* button =
        W::Button<BannersManager>(parent, "Banners", at, 600, 200, "BannerBack", nullptr, nullptr);
    engine::GameObject* go = button->gameObject();
    auto* manager = go->AddComponent<BannersManager>();
    // The button is created without a handler, as its target does not exist until the manager has
    // been added to the button's own object.
    button->onClick.emplace_back(manager, &BannersManager::OnBannerClicked);
    auto* hide = go->AddComponent<engine::ui::TweenAlpha>();
    hide->from = 1.0f;
    hide->to = 0.0f;
    hide->duration = 0.25f;
    // Both tweens start switched off, since they drive the alpha of the same object and would work
    // against each other; ShowNext and OnHided play them in turn.
    hide->SetEnabled(false);
    auto* show = go->AddComponent<engine::ui::TweenAlpha>();
    show->from = 0.0f;
    show->to = 1.0f;
    show->duration = 0.25f;
    show->SetEnabled(false);
    manager->tweenHide = hide;
    manager->tweenShow = show;
    return manager;
}

void BannersManager::RegisterTemplates() {
    // Has to cover the kinds BuildList can add. A kind that is listed there without a builder here
    // would have no template for ShowBanner to load.
    const std::pair<BannerType, engine::Resources::PrefabBuilder> builders[] = {
        {BannerType::BankSet, &BuildPackBanner},
        {BannerType::BankGems, &BuildGemsBanner},
        {BannerType::BankPremium, &BuildPremiumBanner}};
    for (const auto& [type, builder] : builders)
        engine::Resources::RegisterPrefab(
            std::string(TEMPLATE_PATH) + std::string(BannerTypeName(type)), builder);
}

}  // namespace Banners
