#pragma once
// PopupManager: the one persistent popup manager. It creates popups by kind
// from templates and keeps them in two queues, normal and critical, each on
// its own layer. Within a queue only the newest popup is visible; critical
// popups hide the whole normal layer until they are gone. While any popup is
// queued the window manager's input blocker covers the screens.
//
// Order of a close: the popup's closed callback runs first, then the
// blocker, the blur and the popup below are updated, so a handler that shows
// the next popup finds the manager's state as it was.
//
// Templates come from the manager's own list, else from the prefab
// registered at "Gui/Prefabs/Popups/" + the kind's name. A kind without a
// template gives no popup (null); callers that fill a popup test for that.

#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/foundation/dont_destroy_on_load_object.h"
#include "game/foundation/error_info.h"
#include "game/foundation/shop_cost.h"
#include "game/ui/popup_info.h"
#include "game/ui/popup_type.h"

namespace engine {
struct Scene;
}

namespace GameUI {

class PromptPopup;
class GameErrorPopup;

class PopupManager : public DontDestroyOnLoadObject {
public:
    static constexpr std::string_view POPUP_PATH = "Gui/Prefabs/Popups/";
    using PopupStateChanges = engine::Event<PopupInfo*>;
    using Queue = std::vector<engine::Ref<PopupInfo>>;

    PopupManager() = default;
    PopupManager(const PopupManager&) = delete;

    // [SECTION] The instance. A scene may build the manager; otherwise the
    // first use creates it on a persistent object named "PopupManager", so
    // a game restart that destroyed it never leaves the client without one.
    static PopupManager* Instance();
    // The live manager, without creating one.
    static PopupManager* InstanceIfExists();
    // Builds a manager with its two layers on a new persistent object.
    static PopupManager* Create();

    // [SECTION] Events: after a popup is created and queued, after one is closed.
    PopupStateChanges OnPopupOpen;
    PopupStateChanges OnPopupClose;

    // [SECTION] Showing and closing.
    // Normal priority, blur, no duplicates.
    PopupInfo* ShowPopup(PopupType type);
    PopupInfo* ShowWaitPopup(PopupType type) { return ShowPopup(type); }
    PopupInfo* ShowPopup(PopupType popupType, PopupPriority priority, bool showBlur,
                         bool canHaveDublicate);
    // The same, as the popup's class; null when there is no template or the
    // popup is of another class.
    template <class T>
    T* ShowPopup(PopupType popupType, PopupPriority priority = PopupPriority::Normal,
                 bool showBlur = true, bool canHaveDublicate = false) {
        return dynamic_cast<T*>(ShowPopup(popupType, priority, showBlur, canHaveDublicate));
    }
    // Closes and destroys a queued popup; false (and nothing else) for one
    // that is not queued.
    bool DestroyPopup(PopupInfo* info);
    // Closes every popup, the normal queue's first. Popups that closed
    // handlers show meanwhile stay open.
    void DestroyAllPopupsInAllLayers();

    // [SECTION] Queries.
    bool IsContained(PopupType type) const;
    // The first popup of the kind, normal queue first, oldest first.
    PopupInfo* GetPopupIfItContained(PopupType type) const;
    // Every queued popup: the normal queue oldest first, then the critical one.
    std::vector<PopupInfo*> Popups() const;
    bool HasPopups() const { return !_normalPopupsQueue.empty() || !_criticalPopupsQueue.empty(); }
    const Queue& GetQueue(PopupPriority priority) const;
    PopupLayer* GetLayer(PopupPriority priority) const;
    static PopupInfo* GetLastItemInQueue(const Queue& queue);
    static void EnableLastItemInQueue(const Queue& queue);
    static void DisableLastItemInQueue(const Queue& queue);
    // The number of live popups shown with blur; the scene's blur effects
    // are on exactly while it is above 0.
    int32_t BlurCount() const { return _blurCount; }

    // [SECTION] Templates.
    // Adds a template to the manager's own list (it is kept inactive).
    void AddPopupPrefab(PopupInfo* popupTemplate);
    // A copy of the first listed template of the kind under the manager's
    // object, not queued; null when there is none or it is not a T.
    template <class T>
    T* GetPopupCopy(PopupType type) {
        return dynamic_cast<T*>(CopyListedTemplate(type));
    }

    // [SECTION] Stock shortcuts.
    // The not-enough-currency prompt; the handler gets true for Buy.
    PromptPopup* ShowNoMoneyPopup(bool isLowMoney, bool isClan, std::function<void(bool)> handler);
    // The same; Buy opens the shop window.
    PromptPopup* ShowNoMoneyPopup(bool isLowMoney, bool isClan);
    // Opens the shop on its gold tab (low money) or gems tab; the shop fills it.
    static std::function<void(bool isLowMoney)>& OpenShopSlot();
    // The purchase question of a price: "Popups/txtBuyItemForGold" or
    // "...ForGems" by the selected term's currency, with the translated name
    // and the selected amount; `answer` gets true for yes, false for any
    // other close. No price shows the MISSING_MONEY error and never answers;
    // a popup that cannot be shown answers false.
    PromptPopup* ShowPurchaseConfirmationPopup(const std::string& nameTerm, const ShopCost* cost,
                                               std::function<void(bool)> answer);
    // The same for a taunt, with the days its term gives.
    PromptPopup* ShowTauntPurchaseConfirmationPopup(const std::string& nameTerm,
                                                    const ShopCost* cost, int32_t days,
                                                    std::function<void(bool)> answer);
    // The upgrade question, titled "Popups/titleUpgrade": "Popups/txtBuyUpgForGold"
    // or "...ForGems" (name, amount), with blueprints "...AndBlueprints" (name,
    // amount, count). Answers as the purchase question.
    PromptPopup* ShowUpgradePurchaseConfirmationPopup(const std::string& nameTerm,
                                                      const ShopCost* cost, int32_t blueprints,
                                                      std::function<void(bool)> answer);
    // The craft question, titled "Popups/titleCraft":
    // "Popups/txtBuyItemForGoldAndBlueprints" or "...Gems..." (name, amount, count).
    PromptPopup* ShowCraftPurchaseConfirmationPopup(const std::string& nameTerm,
                                                    const ShopCost* cost, int32_t blueprints,
                                                    std::function<void(bool)> answer);
    // A purchase question of `stem` plus "Gold" or "Gems", and "AndBlueprints"
    // with the count when asked, under `titleTerm`.
    PromptPopup* AskWithBlueprints(const char* titleTerm, std::string_view stem,
                                   bool withBlueprints, const std::string& nameTerm,
                                   const ShopCost* cost, int32_t blueprints,
                                   std::function<void(bool)> answer);
    // The error popup of a code in the critical queue (duplicates allowed);
    // OK calls the action with `param`. Code 0 shows nothing (null).
    // Tells the player they were removed from the clan of that name (none:
    // "CLAN_IS_NULL_ERROR"); the name shows as text. Nothing while the player
    // is in a battle.
    void ShowExcludedFromClanWarningPopup(const std::optional<std::string>& clanName);
    // Whether the player is in a battle; the battle connection fills it.
    static std::function<bool()>& IsInBattleSlot();
    GameErrorPopup* ShowErrorPopup(ErrorInfo::CODE code,
                                   std::function<void(const std::any&)> onOkBtnClicked = {},
                                   std::any param = {});

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    friend class PopupInfo;

    Queue& QueueOf(PopupPriority priority);
    PopupInfo* FindTemplate(PopupType type) const;
    PopupInfo* CopyListedTemplate(PopupType type);
    PopupInfo* CreatePopup(PopupType type);
    void EnsureLayers();
    void ChangeBlur(int32_t delta);
    void UpdateBlocker() const;
    void UpdateNormalLayer() const;
    void ShowOnTop(PopupInfo* popup);
    // A queued popup destroyed by someone else: forget it without a callback.
    void OnQueuedPopupDestroyed(PopupInfo* popup);
    bool TryToDestroyInQueue(PopupInfo* pi, Queue* queue);
    void OnSceneUnloaded(const engine::Scene& scene);
    void OnSceneLoaded(const engine::Scene& scene);

    engine::Ref<PopupLayer> _normalLayer;
    engine::Ref<PopupLayer> _criticalLayer;
    std::vector<engine::Ref<PopupInfo>> _popupsPrefabs;
    Queue _normalPopupsQueue;
    Queue _criticalPopupsQueue;
    int32_t _blurCount = 0;
    engine::Subscriptions _sceneNotices;
};

}  // namespace GameUI
