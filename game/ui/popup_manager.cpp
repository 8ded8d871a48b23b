/*
 * Keeps the open popups in two queues, normal and critical, where the last entry is the one on
 * top. ShowPopup hides the current top, gets a popup from a listed template or a loaded prefab,
 * queues it while inactive and then activates it. DestroyPopup takes a popup out, tells its
 * listeners and enables the one beneath. The blur count, the menu block and the normal layer's
 * visibility depend on the queues, so both refresh them as they go. The shortcuts at the end fill
 * stock popups and turn the closing result into a yes or no.
 */
#include "game/ui/popup_manager.h"

#include "game/ui/popup_text.h"

// Sections: instance and life cycle; templates; showing; closing; queues;
// blur, blocker and layers; stock shortcuts.

#include <algorithm>
#include <exception>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scenes.h"
#include "engine/core/singleton.h"
#include "engine/core/statics.h"
#include "engine/localization/localization.h"
#include "engine/resources/resources.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_root.h"
#include "game/foundation/composite_format.h"
#include "game/foundation/exception_analytic.h"
#include "game/foundation/wiring.h"
#include "game/ui/game_error_popup.h"
#include "game/ui/popup_text.h"
#include "game/ui/prompt_popup.h"
#include "game/ui/stock_popup_templates.h"
#include "game/ui/windows_manager.h"

namespace GameUI {
namespace {

// Draw order above every menu panel: critical popups over normal ones.
constexpr int32_t kNormalLayerDepth = 100;
constexpr int32_t kCriticalLayerDepth = 200;

// Runs a caller's handler; a failure is reported and the manager goes on.
template <class F>
void Guarded(const char* where, F&& f) {
    // Handlers run in the middle of a queue change. An exception let through would skip the steps
    // after them, such as enabling the popup beneath or refreshing the layers. Types not derived
    // from std::exception still pass.
    try {
        f();
    } catch (const std::exception& e) {
        ExceptionAnalytic::Instance()->AddException(std::string(where) + " " + e.what());
    }
}

}  // namespace

// [SECTION] Instance and life cycle

PopupManager* PopupManager::InstanceIfExists() {
    // A manager already marked for destruction counts as none, so code running during teardown
    // does not work on it.
    PopupManager* manager = engine::SceneInstance<PopupManager>::Get();
    return manager && !manager->destroyRequested() ? manager : nullptr;
}

PopupManager* PopupManager::Instance() {
    if (PopupManager* manager = InstanceIfExists())
        return manager;
    return Create();
}

PopupManager* PopupManager::Create() {
    engine::GameObject* go = engine::GameObject::Create("PopupManager");
    return go->AddComponent<PopupManager>();
}

void PopupManager::Awake() {
    // The root is passed, not this object, so the parents above the manager are kept along with
    // it.
    engine::DontDestroyOnLoad(transform()->root()->gameObject());
    // Set before the layers and templates are built, so code they run that asks for Instance finds
    // this manager rather than creating a second one.
    engine::SceneInstance<PopupManager>::Set(this);
    EnsureLayers();
    _sceneNotices += engine::Scenes::sceneUnloaded().Subscribe(
        engine::Bind(this, &PopupManager::OnSceneUnloaded));
    _sceneNotices +=
        engine::Scenes::sceneLoaded().Subscribe(engine::Bind(this, &PopupManager::OnSceneLoaded));
    RegisterStockPopupTemplates();
}

void PopupManager::OnDestroy() {
    engine::SceneInstance<PopupManager>::Clear(this);
}

// Runs in Awake and again before each showing, so a layer lost in between is replaced. Layers
// already among the children are adopted first, the first of each kind winning, and only a missing
// one is built. A layer whose type is not Critical counts as normal.
void PopupManager::EnsureLayers() {
    if (_normalLayer && _criticalLayer)
        return;
    if (!engine::ui::UIRoot::Find(transform()))
        gameObject()->AddComponent<engine::ui::UIRoot>();
    for (PopupLayer* layer : gameObject()->GetComponentsInChildren<PopupLayer>(true)) {
        auto& slot = layer->LayerType() == PopupPriority::Critical ? _criticalLayer : _normalLayer;
        if (!slot)
            slot = layer;
    }
    auto make = [this](const char* name, PopupPriority type, int32_t depth) {
        engine::GameObject* go = engine::GameObject::Create(name, transform());
        auto* panel = go->AddComponent<engine::ui::UIPanel>();
        panel->SetDepth(depth);
        auto* layer = go->AddComponent<PopupLayer>();
        layer->SetLayerType(type);
        layer->SetPanel(panel);
        return layer;
    };
    // The waiting popup anchors itself to the object named "Normal".
    if (!_normalLayer)
        _normalLayer = make("Normal", PopupPriority::Normal, kNormalLayerDepth);
    if (!_criticalLayer)
        _criticalLayer = make("Critical", PopupPriority::Critical, kCriticalLayerDepth);
}

void PopupManager::OnSceneUnloaded(const engine::Scene&) {
    // The manager outlives the scene and the popups hang under it, so they would stay on screen if
    // they were not closed here.
    DestroyAllPopupsInAllLayers();
}

void PopupManager::OnSceneLoaded(const engine::Scene&) {
    // A popup that outlived the unload (shown by a closed handler) blocks
    // the new scene's menu too.
    UpdateBlocker();
}

// [SECTION] Templates

void PopupManager::AddPopupPrefab(PopupInfo* popupTemplate) {
    if (!popupTemplate)
        return;
    // Templates are never shown; they persist with the manager.
    popupTemplate->gameObject()->SetActive(false);
    popupTemplate->transform()->SetParent(transform(), false);
    _popupsPrefabs.emplace_back(popupTemplate);
}

PopupInfo* PopupManager::FindTemplate(PopupType type) const {
    // The first live template of a type wins; a second one registered for that type is used only
    // after the first is gone.
    for (const auto& ref : _popupsPrefabs)
        if (PopupInfo* t = ref.Get(); t && t->CurrentType() == type)
            return t;
    return nullptr;
}

PopupInfo* PopupManager::CopyListedTemplate(PopupType type) {
    PopupInfo* t = FindTemplate(type);
    if (!t)
        return nullptr;
    engine::GameObject* original = t->gameObject();
    // The copy must not wake before it is queued: copy an inactive template.
    const bool wasActive = original->activeSelf();
    if (wasActive)
        original->SetActive(false);
    PopupInfo* copy = engine::Instantiate(t, transform());
    if (wasActive)
        original->SetActive(true);
    return copy;
}

// Listed templates come before the prefab whose name is the type's name under POPUP_PATH. Either
// way the result is inactive and sits under the manager until ShowPopup moves it to its layer. A
// missing template is reported and gives null, which ShowPopup has to undo its own steps for.
PopupInfo* PopupManager::CreatePopup(PopupType type) {
    if (PopupInfo* copy = CopyListedTemplate(type))
        return copy;
    const std::string path = std::string(POPUP_PATH) + PopupTypeName(type);
    engine::GameObject* built = engine::Resources::LoadPrefab(path);
    PopupInfo* popup = built ? built->GetComponent<PopupInfo>() : nullptr;
    if (!popup) {
        // The loaded object would have become the popup itself, so without a PopupInfo on it
        // nobody else would remove it.
        if (built)
            engine::DestroyImmediate(built);
        ExceptionAnalytic::Instance()->AddException(
            "[PopupManager.GetPopupPrefab(PopupType)] No template of popup " + PopupTypeName(type) +
            " at " + path);
        return nullptr;
    }
    if (built->activeSelf())
        built->SetActive(false);
    built->transform()->SetParent(transform(), false);
    return popup;
}

// [SECTION] Showing

PopupInfo* PopupManager::ShowPopup(PopupType type) {
    return ShowPopup(type, PopupPriority::Normal, true, false);
}

// Returns the popup already open, a new one, or null when none could be created. A returned popup
// may already be closed: NoConnectionPopup, for one, closes itself in its enable hook when the
// internet is reachable.
PopupInfo* PopupManager::ShowPopup(PopupType popupType, PopupPriority priority, bool showBlur,
                                   bool canHaveDublicate) {
    EnsureLayers();
    Queue& queue = QueueOf(priority);
    PopupInfo* hidden = nullptr;
    // The search covers both queues. An open popup found there keeps its own priority and blur,
    // and the values passed in this call are not used.
    if (!canHaveDublicate) {
        if (PopupInfo* found = GetPopupIfItContained(popupType)) {
            // The open popup comes to the top of its queue, visible.
            ShowOnTop(found);
            UpdateNormalLayer();
            return found;
        }
    }
    if (PopupInfo* last = GetLastItemInQueue(queue)) {
        last->Disable();
        hidden = last;
    }
    PopupInfo* popup = CreatePopup(popupType);
    if (!popup) {
        // Nothing covers the popup hidden above, so it is shown again.
        if (hidden && hidden->IsAlive())
            hidden->Enable();
        UpdateNormalLayer();
        return nullptr;
    }
    // Closing lowers the count only for popups whose blur flag is set, so the count and the flag
    // must both follow showBlur, or the count drifts.
    if (showBlur)
        ChangeBlur(1);
    popup->SetHaveBlur(showBlur);
    GetLayer(priority)->AddPopup(popup);
    queue.emplace_back(popup);
    UpdateBlocker();
    Guarded("[PopupManager.ShowPopup()]", [&] { OnPopupOpen(popup); });
    // It wakes queued, so its enable hook may close it at once. An open
    // handler may have closed it, or shown a newer popup of its queue that
    // covers it until that one closes.
    if (popup->IsAlive() && GetLastItemInQueue(queue) == popup)
        popup->gameObject()->SetActive(true);
    UpdateNormalLayer();
    return popup;
}

// Moves an open popup to the end of its own queue. With A, B, C queued and B asked for, C is
// hidden and the order becomes A, C, B; closing B then brings C back.
void PopupManager::ShowOnTop(PopupInfo* popup) {
    Queue& queue = QueueOf(popup->Priority());
    auto it = std::find(queue.begin(), queue.end(), popup);
    if (it == queue.end())
        return;
    if (it + 1 != queue.end()) {
        DisableLastItemInQueue(queue);
        // Erasing destroys the entry that the iterator points to, so the reference is copied out
        // first.
        engine::Ref<PopupInfo> ref = *it;
        queue.erase(it);
        queue.push_back(std::move(ref));
    }
    // A popup that is already active is left alone, so its OnEnabled hook does not run a second
    // time.
    if (!popup->gameObject()->activeSelf())
        popup->Enable();
}

// [SECTION] Closing

bool PopupManager::DestroyPopup(PopupInfo* info) {
    if (!info)
        return false;
    Queue& queue = QueueOf(info->Priority());
    // Leaving the queue comes first. Handlers below may open or close popups and must find the
    // queue without this one, and a second close of the same popup ends here, so its listeners are
    // not called twice.
    if (!TryToDestroyInQueue(info, &queue))
        return false;
    // A popup destroyed by someone else has already left its queue (see
    // OnQueuedPopupDestroyed), so this one is alive.
    info->Disable();
    // The lines below still read info, so this must be the deferred Destroy, not the
    // DestroyImmediate used in CreatePopup.
    engine::Destroy(info->gameObject());
    Guarded("[PopupManager.DestroyPopup()]", [&] { info->_onPopupClosed(info->ClosingResult()); });
    if (info->HaveBlur())
        ChangeBlur(-1);
    UpdateBlocker();
    Guarded("[PopupManager.DestroyPopup()]", [&] { OnPopupClose(info); });
    // Takes whatever is last now, which may be a popup that a closed handler has just shown. When
    // a popup lower in the queue was closed, the top one was visible all along and still gets its
    // OnEnabled hook again.
    EnableLastItemInQueue(queue);
    UpdateNormalLayer();
    return true;
}

// Called from PopupInfo::OnDestroy. A popup closed through DestroyPopup is no longer queued and
// returns early; one still queued was destroyed by other code. For that one the blur, the blocker
// and the layers are put right as in a normal close, but the closed listeners are not called.
void PopupManager::OnQueuedPopupDestroyed(PopupInfo* popup) {
    Queue& queue = QueueOf(popup->Priority());
    auto it = std::find_if(queue.begin(), queue.end(),
                           [popup](const engine::Ref<PopupInfo>& r) { return r.Get() == popup; });
    if (it == queue.end())
        return;
    queue.erase(it);
    ExceptionAnalytic::Instance()->AddException(
        "KXM-885 && KXM-900 && KXM-961 Popup is already destroyed");
    if (popup->HaveBlur())
        ChangeBlur(-1);
    UpdateBlocker();
    Guarded("[PopupManager.DestroyPopup()]", [&] { OnPopupClose(popup); });
    EnableLastItemInQueue(queue);
    UpdateNormalLayer();
}

// Only takes the popup out of the queue and keeps the order of the rest; destroying the object is
// left to DestroyPopup. False means that the popup was not queued, or that an argument was null,
// which is also reported.
bool PopupManager::TryToDestroyInQueue(PopupInfo* pi, Queue* queue) {
    if (!pi) {
        ExceptionAnalytic::Instance()->AddException(
            "[PopupManager.TryToDestroyInQueue(...)] KXM-900 pi is null");
        return false;
    }
    if (!queue) {
        ExceptionAnalytic::Instance()->AddException(
            "[PopupManager.TryToDestroyInQueue(...)] KXM-900 queue is null");
        return false;
    }
    auto it = std::find_if(queue->begin(), queue->end(),
                           [pi](const engine::Ref<PopupInfo>& r) { return r.Get() == pi; });
    if (it == queue->end())
        return false;
    queue->erase(it);
    return true;
}

void PopupManager::DestroyAllPopupsInAllLayers() {
    // Only the popups open now close; one that a closed handler shows
    // meanwhile stays queued and visible.
    const Queue normal = _normalPopupsQueue;
    const Queue critical = _criticalPopupsQueue;
    // DestroyPopup erases from the live queues, so the loop walks the copies. Normal popups go
    // first, each queue from the top down; every close enables the popup beneath for a moment
    // before its own turn. One that a handler has closed meanwhile is either null here or refused
    // by DestroyPopup.
    for (const Queue* queue : {&normal, &critical})
        for (auto it = queue->rbegin(); it != queue->rend(); ++it)
            if (PopupInfo* popup = it->Get())
                DestroyPopup(popup);
}

// [SECTION] Queues

PopupManager::Queue& PopupManager::QueueOf(PopupPriority priority) {
    return priority == PopupPriority::Critical ? _criticalPopupsQueue : _normalPopupsQueue;
}

const PopupManager::Queue& PopupManager::GetQueue(PopupPriority priority) const {
    return priority == PopupPriority::Critical ? _criticalPopupsQueue : _normalPopupsQueue;
}

PopupLayer* PopupManager::GetLayer(PopupPriority priority) const {
    return priority == PopupPriority::Critical ? _criticalLayer.Get() : _normalLayer.Get();
}

PopupInfo* PopupManager::GetLastItemInQueue(const Queue& queue) {
    return queue.empty() ? nullptr : queue.back().Get();
}

void PopupManager::EnableLastItemInQueue(const Queue& queue) {
    if (PopupInfo* last = GetLastItemInQueue(queue))
        last->Enable();
}

void PopupManager::DisableLastItemInQueue(const Queue& queue) {
    if (PopupInfo* last = GetLastItemInQueue(queue))
        last->Disable();
}

bool PopupManager::IsContained(PopupType type) const {
    return GetPopupIfItContained(type) != nullptr;
}

// When several popups of the type are open, the normal queue is searched before the critical one,
// and within a queue the oldest entry is returned.
PopupInfo* PopupManager::GetPopupIfItContained(PopupType type) const {
    for (const Queue* queue : {&_normalPopupsQueue, &_criticalPopupsQueue})
        for (const auto& ref : *queue)
            if (PopupInfo* popup = ref.Get(); popup && popup->CurrentType() == type)
                return popup;
    return nullptr;
}

std::vector<PopupInfo*> PopupManager::Popups() const {
    std::vector<PopupInfo*> out;
    for (const Queue* queue : {&_normalPopupsQueue, &_criticalPopupsQueue})
        for (const auto& ref : *queue)
            if (PopupInfo* popup = ref.Get())
                out.push_back(popup);
    return out;
}

// [SECTION] Blur, blocker and layers

void PopupManager::ChangeBlur(int32_t delta) {
    // A count rather than a flag, because blurred popups stack: two open give 2, and closing one
    // leaves 1, so the blur is still wanted.
    _blurCount += delta;
}

void PopupManager::UpdateBlocker() const {
    // The block is worked out afresh from the queues rather than counted, so extra calls cannot
    // unbalance it.
    if (WindowsManager* wm = WindowsManager::Instance())
        wm->Block(HasPopups());
}

void PopupManager::UpdateNormalLayer() const {
    // One critical popup hides the whole normal layer. A normal popup shown meanwhile is queued as
    // usual and appears once the critical queue is empty.
    if (PopupLayer* layer = _normalLayer.Get())
        layer->SetState(_criticalPopupsQueue.empty());
}

// [SECTION] Stock shortcuts

PromptPopup* PopupManager::ShowNoMoneyPopup(bool isLowMoney, bool /*isClan*/,
                                            std::function<void(bool)> handler) {
    auto* popup =
        ShowPopup<PromptPopup>(PopupType::PromptPopup, PopupPriority::Normal, true, false);
    if (!popup)
        return nullptr;
    popup->FillWithLocalization("Popups/titleAttention",
                                isLowMoney ? "Popups/txtNotEnoughGold" : "Popups/txtNotEnoughGems");
    popup->FillButtonsWithLocalization("Popups/btnBuy", "Popups/btnClose");
    if (handler)
        popup->AddDestroyEventListener([handler = std::move(handler)](const std::string& result) {
            // Any result other than YES counts as no, including the default "None" and an
            // interruption.
            handler(result == PromptPopup::YES_BTN_CLICKED);
        });
    return popup;
}

PromptPopup* PopupManager::ShowNoMoneyPopup(bool isLowMoney, bool isClan) {
    return ShowNoMoneyPopup(isLowMoney, isClan, [isLowMoney](bool buy) {
        if (!buy)
            return;
        // Read when the popup closes, not when it is shown, so a shop wired in between is still
        // found. The flag that chose the gold or gems text is passed on to it.
        if (const auto& openShop = OpenShopSlot()) {
            Guarded("[PopupManager.ShowNoMoneyPopup()]", [&] { openShop(isLowMoney); });
            return;
        }
        // Without the shop's tabs the window still opens, on its own tab.
        Wiring::ReportEmpty("PopupManager::OpenShopSlot", "the shop's tab for a shortfall");
        if (WindowsManager* wm = WindowsManager::Instance())
            Guarded("[PopupManager.ShowNoMoneyPopup()]",
                    [wm] { wm->FadeOutShow(WindowType::Shop); });
    });
}

std::function<void(bool)>& PopupManager::OpenShopSlot() {
    // Both statics are built at the first call, so other files can fill the slot during start-up
    // whatever their order. The reset empties the slot but does not remove it.
    static std::function<void(bool)> slot;
    static const engine::StaticReset reset{"PopupManager.OpenShop", [] { slot = {}; }};
    return slot;
}

namespace {
// The constant exists for its initialiser, which declares the slot as the program loads. The check
// is passed as a function because the slot may be filled only later.
[[maybe_unused]] const bool kOpenShopDeclared =
    Wiring::DeclareSlot("PopupManager::OpenShopSlot", "shop",
                        [] { return static_cast<bool>(PopupManager::OpenShopSlot()); });
}  // namespace

namespace {

// The common end of the purchase questions. The text arrives finished, so each caller picks its
// own wording and values; only the title is still a term and is looked up here.
PromptPopup* AskPurchase(PopupManager& popups, const std::string& text,
                         std::function<void(bool)> answer,
                         const char* titleTerm = "Popups/titlePurchase") {
    auto* popup =
        popups.ShowPopup<PromptPopup>(PopupType::PromptPopup, PopupPriority::Normal, true, false);
    if (!popup) {
        // Nobody can be asked: the purchase is declined, never left waiting.
        if (answer)
            answer(false);
        return nullptr;
    }
    popup->FillWithText(engine::Localization::GetText(titleTerm), text);
    if (answer)
        popup->AddDestroyEventListener([answer = std::move(answer)](const std::string& result) {
            answer(result == PromptPopup::YES_BTN_CLICKED);
        });
    return popup;
}

// The question's term by the selected term's currency: "...Gold" or "...Gems".
std::string PriceTerm(const ShopCost& cost, std::string_view stem) {
    // A nonzero SelectedVCost selects gold: "Popups/txtBuyItemFor" becomes
    // "Popups/txtBuyItemForGold", and with zero "Popups/txtBuyItemForGems".
    return std::string(stem) + (cost.SelectedVCost() != 0 ? "Gold" : "Gems");
}

}  // namespace

PromptPopup* PopupManager::ShowPurchaseConfirmationPopup(const std::string& nameTerm,
                                                         const ShopCost* cost,
                                                         std::function<void(bool)> answer) {
    // Without a cost there is no price to ask about, so the error popup takes the question's place
    // and the answer is not called.
    if (!cost) {
        ShowErrorPopup(ErrorInfo::CODE::MISSING_MONEY);
        return nullptr;
    }
    const std::string text = game::FormatComposite(
        engine::Localization::GetText(PriceTerm(*cost, "Popups/txtBuyItemFor")),
        engine::Localization::GetText(nameTerm), ShopCostHelper::GetSelectedShopPrice(*cost));
    return AskPurchase(*this, text, std::move(answer));
}

PromptPopup* PopupManager::ShowTauntPurchaseConfirmationPopup(const std::string& nameTerm,
                                                              const ShopCost* cost, int32_t days,
                                                              std::function<void(bool)> answer) {
    if (!cost) {
        ShowErrorPopup(ErrorInfo::CODE::MISSING_MONEY);
        return nullptr;
    }
    // The days stand between the name and the price, so the taunt texts need three values in this
    // order, where the item texts take two.
    const std::string text = game::FormatComposite(
        engine::Localization::GetText(PriceTerm(*cost, "Popups/txtBuyTauntFor")),
        engine::Localization::GetText(nameTerm), days, ShopCostHelper::GetSelectedShopPrice(*cost));
    return AskPurchase(*this, text, std::move(answer));
}

PromptPopup* PopupManager::ShowUpgradePurchaseConfirmationPopup(const std::string& nameTerm,
                                                                const ShopCost* cost,
                                                                int32_t blueprints,
                                                                std::function<void(bool)> answer) {
    // With 0 blueprints the plain upgrade text is used; from 1 upwards the text that names them.
    return AskWithBlueprints("Popups/titleUpgrade", "Popups/txtBuyUpgFor", blueprints > 0, nameTerm,
                             cost, blueprints, std::move(answer));
}

PromptPopup* PopupManager::ShowCraftPurchaseConfirmationPopup(const std::string& nameTerm,
                                                              const ShopCost* cost,
                                                              int32_t blueprints,
                                                              std::function<void(bool)> answer) {
    // Crafting passes true, so its text names the blueprints even when their number is 0.
    return AskWithBlueprints("Popups/titleCraft", "Popups/txtBuyItemFor", true, nameTerm, cost,
                             blueprints, std::move(answer));
}

PromptPopup* PopupManager::AskWithBlueprints(const char* titleTerm, std::string_view stem,
                                             bool withBlueprints, const std::string& nameTerm,
                                             const ShopCost* cost, int32_t blueprints,
                                             std::function<void(bool)> answer) {
    if (!cost) {
        ShowErrorPopup(ErrorInfo::CODE::MISSING_MONEY);
        return nullptr;
    }
    // For an upgrade paid in gold that needs 3 blueprints this gives
    // "Popups/txtBuyUpgForGoldAndBlueprints", whose third value is 3. The same flag picks the term
    // and the number of values below, so the two must stay in step.
    const std::string term = PriceTerm(*cost, stem) + (withBlueprints ? "AndBlueprints" : "");
    const std::string name = engine::Localization::GetText(nameTerm);
    const uint32_t amount = ShopCostHelper::GetSelectedShopPrice(*cost);
    const std::string format = engine::Localization::GetText(term);
    const std::string text = withBlueprints
                                 ? game::FormatComposite(format, name, amount, blueprints)
                                 : game::FormatComposite(format, name, amount);
    return AskPurchase(*this, text, std::move(answer), titleTerm);
}

GameErrorPopup* PopupManager::ShowErrorPopup(ErrorInfo::CODE code,
                                             std::function<void(const std::any&)> onOkBtnClicked,
                                             std::any param) {
    engine::Log::Info("[ShowErrorPopup] Error info code: {}", ErrorInfoHelper::Name(code));
    if (code == ErrorInfo::CODE::NONE)
        return nullptr;
    // Duplicates are allowed, so a second error is stacked over the first instead of replacing its
    // text, and closing it brings the first one back.
    auto* popup =
        ShowPopup<GameErrorPopup>(PopupType::GameErrorPopup, PopupPriority::Critical, true, true);
    if (!popup)
        return nullptr;
    // ShowPopup has normally activated the popup by now, so its enable hook cannot count on the
    // code, the callback or the parameter being set.
    popup->InitWithError(code, std::move(onOkBtnClicked), std::move(param));
    return popup;
}

std::function<bool()>& PopupManager::IsInBattleSlot() {
    static std::function<bool()> slot;
    static const engine::StaticReset reset{"PopupManager.IsInBattle", [] { slot = {}; }};
    return slot;
}

namespace {
[[maybe_unused]] const bool kDeclared =
    Wiring::DeclareSlot("PopupManager::IsInBattleSlot", "battle",
                        [] { return static_cast<bool>(PopupManager::IsInBattleSlot()); });
}  // namespace

void PopupManager::ShowExcludedFromClanWarningPopup(const std::optional<std::string>& clanName) {
    // The first call fetches the slot, the second runs the function in it. With nothing wired the
    // player counts as not in battle and the warning is shown.
    if (IsInBattleSlot() && IsInBattleSlot()())
        return;
    auto* popup =
        ShowPopup<GameErrorPopup>(PopupType::GameErrorPopup, PopupPriority::Normal, true, false);
    if (!popup)
        return;
    // A missing clan name puts the marker CLAN_IS_NULL_ERROR into the message; an empty name is
    // still a name and goes through PlayerText.
    const std::string text = engine::Localization::GetText(
        "Popups/txtYouHaveBeenRemovedFromClanPopupText",
        {{"CLAN_NAME", clanName ? PlayerText(*clanName) : std::string("CLAN_IS_NULL_ERROR")}});
    popup->InitWithText(
        engine::Localization::GetText("Popups/txtYouHaveBeenRemovedFromClanPopupTitle"), text);
}

}  // namespace GameUI
