#pragma once
// The controller of "FirstLoadingMain": a chain of steps, each started by
// the completion of the one before, that checks the network, finds the
// region, signs in, chooses IPv4 or IPv6, loads the catalogues and the
// player's data, fills the pool of characters and then loads "Training_camp"
// (the tutorial contract still open) or "Menu". A bar with a percentage shows
// how far the chain has come.
//
// Loader failures go to the pass's FirstLoadingErrorHandler; a failed
// sign-in shows the error popup and retries when the player confirms it; no
// internet shows the no-connection popup, which restarts the game once the
// internet is back. The region lookup, the sign-in and the IP check each end
// within a time limit, on the path their own failure takes.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/task.h"
#include "game/foundation/error_info.h"
#include "game/net/available_ip_type.h"

namespace engine::ui {
class UIProgressBar;
class UILabel;
class UILocalizeParams;
}  // namespace engine::ui

class FirstLoadingErrorHandler;
class BaseJsonLoadManager;
class BaseDataJsonLoadManager;
class PlayerRegion;

namespace GameUI {

class FirstLoadingMainManager final : public engine::Component {
public:
    static constexpr int32_t TUTORIAL_QUEST_ID = 250;
    // Game seconds a step may wait for its callee before it takes the path
    // of that callee's failure.
    static constexpr float REGION_TIMEOUT_SEC = 30.0f;
    static constexpr float SIGN_IN_TIMEOUT_SEC = 60.0f;
    // Longer than the check's own worst case (two families, three attempts
    // of ten seconds each).
    static constexpr float IP_CHECK_TIMEOUT_SEC = 70.0f;
    static constexpr std::string_view FIRST_TIME_LAUNCH_KEY = "FirstTimeLaunch";

    engine::Ref<engine::ui::UIProgressBar> _progressBar;
    engine::Ref<engine::ui::UILabel> _progressPercent;
    engine::Ref<engine::ui::UILocalizeParams> _versionTextParamManager;
    std::unique_ptr<FirstLoadingErrorHandler> _errorHandler;
    std::shared_ptr<BaseJsonLoadManager> _baseJsonLoadManager;
    std::shared_ptr<BaseDataJsonLoadManager> _baseDataJsonLoadManager;
    bool IsStartedInternetCheck = false;
    int32_t _progress = 0;
    float prevCharacterProgress = 0;

    FirstLoadingMainManager();
    ~FirstLoadingMainManager() override;

    // Raised on every change of the bar, with the step's name.
    static engine::Event<const std::string&, int32_t>& OnProgress();
    const std::string& StepName() const { return step_; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnApplicationPause(bool paused) override;

private:
    void SetProgress(int32_t value);
    void AddProgress(int32_t delta) { SetProgress(_progress + delta); }
    void EnterStep(std::string name);

    // The chain, in order.
    void CheckInternet();
    void FindRegion();
    void SignIn();
    void OnAuthValid();
    void OnAuthError(ErrorInfo::CODE code);
    void CheckIPType();
    void OnIPTypeChosen(NetworkTypeChecker::IPType type);
    void OnItemSetsLoaded();
    void LoadBaseLists();
    void OnBaseListsLoaded();
    void OnProfileLoaded();
    void LoadShop();
    void OnShopLoaded();
    void OnBaseDataLoaded();
    void OnBankLoaded();
    void OnInventoryLoaded();
    void SettleClan();
    void OnClanSettled();
    void OnAchievementsLoaded();
    void LoadCharacters();
    void OnCharacterProgress(float percent);
    void OnCharactersLoaded();
    void LoadAbilities();
    void OnAbilitiesLoaded();
    void LastStep();

    void ShowNoConnection();
    void OnInternetReachable();
    engine::Task ShowNoConnectionAtFrameEnd();
    engine::Task ShowAuthErrorAtFrameEnd(ErrorInfo::CODE code);
    void RetrySignIn();

    // One time limit at a time: `onExpired` runs unless StopLimit came first.
    void StartLimit(float seconds, std::function<void()> onExpired);
    void StopLimit();
    engine::Task RunLimit(float seconds, std::function<void()> onExpired);

    void DropLoaderHandlers();

    std::string step_;
    std::shared_ptr<PlayerRegion> regionLookup_;
    std::shared_ptr<bool> waitAnswered_;  // the current wait's answer or limit came
    engine::TaskHandle limitTask_;
    engine::Subscription reconnect_;
    engine::Subscription authValid_;
    engine::Subscription authError_;
    engine::Subscription loaderData_;
    engine::Subscription loaderError_;
    engine::Subscription loaderProgress_;
    engine::Subscription baseListRestart_;
    engine::Subscription baseData_;
    engine::Subscription baseDataError_;
    engine::Subscription baseDataRestart_;
    engine::Subscription charactersLoaded_;
    engine::Subscription charactersProgress_;
};

}  // namespace GameUI
