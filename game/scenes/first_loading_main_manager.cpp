/*
 * Drives the main start-up as a chain: a step starts some work and returns, and the handler of
 * that work's end starts the next step. The order matters, as later steps use what earlier ones
 * stored: the base lists come before the player's achievements and abilities, the base data before
 * the bank. loaderData_, loaderError_ and loaderProgress_ are reused from step to step, so one
 * step lets go of them before the next takes them. Loader failures go to _errorHandler, the
 * region, sign-in and IP waits have a time limit, and OnDisable drops the handlers.
 */
#include "game/scenes/first_loading_main_manager.h"

#include "game/profile/ability_manager.h"
#include "game/profile/character_summary_manager.h"
#include "game/profile/player_view.h"
#include "game/shop/assemblage_manager.h"

#include <cmath>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/core/scenes.h"
#include "engine/core/statics.h"
#include "engine/device/device.h"
#include "engine/settings/settings.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_progress_bar.h"
#include "game/foundation/custom_scene_manager.h"
#include "game/foundation/exception_analytic.h"
#include "game/foundation/pool_wrapper.h"
#include "game/foundation/scenes_names.h"
#include "game/foundation/time_utils.h"
#include "game/fx/sound_manager.h"
#include "game/net/auth.h"
#include "game/net/player_region.h"
#include "game/net/realtime/network_type_checker.h"
#include "game/net/server_config_manager.h"
#include "game/net/web_urls.h"
#include "game/platform/analytic.h"
#include "game/platform/leaderboards_helper.h"
#include "game/platform/local_notification_wrapper.h"
#include "game/profile/inventory.h"
#include "game/profile/local_user.h"
#include "game/profile/local_user_load_manager.h"
#include "game/progression/achievement_manager.h"
#include "game/progression/quests_manager.h"
#include "game/progression/statistic_manager.h"
#include "game/scenes/base_data_json_load_manager.h"
#include "game/scenes/base_json_load_manager.h"
#include "game/scenes/first_loading_error_handler.h"
#include "game/shop/bank_manager.h"
#include "game/shop/shop_manager.h"
#include "game/social/clan.h"
#include "game/social/clans_ajax_manager.h"
#include "game/social/comrades_manager.h"
#include "game/tutorial/menu_tutorial_template.h"
#include "game/ui/no_connection_popup.h"
#include "game/ui/popup_manager.h"

namespace GameUI {
namespace {

using Step = Analytic::FirstEntranceStep;

std::string_view IPTypeName(NetworkTypeChecker::IPType type) {
    switch (type) {
        case NetworkTypeChecker::IPType::IPV4:
            return "IPV4";
        case NetworkTypeChecker::IPType::IPV6:
            return "IPV6";
        case NetworkTypeChecker::IPType::None:
            break;
    }
    return "None";
}

bool InternetReachable() {
    return engine::Device::InternetReachability() != engine::NetworkReachability::NotReachable;
}

}  // namespace

FirstLoadingMainManager::FirstLoadingMainManager() = default;
FirstLoadingMainManager::~FirstLoadingMainManager() = default;

engine::Event<const std::string&, int32_t>& FirstLoadingMainManager::OnProgress() {
    // One event for all instances, made on first use together with the reset that clears its
    // subscribers.
    static engine::Event<const std::string&, int32_t> event;
    static engine::StaticReset reset{"FirstLoadingMainManager.OnProgress", [] { event.Clear(); }};
    return event;
}

// [SECTION] progress

void FirstLoadingMainManager::SetProgress(int32_t value) {
    // Both widgets are optional. The event carries the step name last given to EnterStep, so a
    // step that names itself first has its progress reported under its own name.
    _progress = value;
    if (_progressBar)
        _progressBar->SetValue(static_cast<float>(_progress) / 100.0f);
    if (_progressPercent) {
        try {
            _progressPercent->SetText(std::to_string(_progress) + "%");
        } catch (const std::exception&) {
            // The bar has moved by now, but this throw keeps OnProgress from being raised.
            throw std::runtime_error("KXM-559 UI Label exception.  _progressPercent label is   " +
                                     _progressPercent->gameObject()->ToString() + "  this   " +
                                     gameObject()->ToString());
        }
    }
    OnProgress()(step_, _progress);
}

void FirstLoadingMainManager::EnterStep(std::string name) {
    // Raises no event: listeners see the new name with the next progress value.
    step_ = std::move(name);
    engine::Log::Info("[FirstLoadingMain] {} ({}%)", step_, _progress);
}

// [SECTION] waking

void FirstLoadingMainManager::Awake() {
    // A handler already in place is kept. OnDisable destroys it, and the steps from the item sets
    // on use it without a test.
    if (!_errorHandler)
        _errorHandler = std::make_unique<FirstLoadingErrorHandler>();
    Analytic::AddFirstEntranceEvent(Step::FirstLoading, "Awake");
    if (!engine::Settings::HasKey(FIRST_TIME_LAUNCH_KEY))
        engine::Settings::SetInt(FIRST_TIME_LAUNCH_KEY, TimeUtils::CurrentDateInSeconds());
    SoundManager::Instance()->Init();
    LocalNotificationWrapper::Instance()->Init();
    if (CustomSceneManager* scenes = CustomSceneManager::Instance())
        scenes->Init();
    step_ = "Start";
    SetProgress(0);
    Auth::Drop();
    // Subscribed before the check, which may put up the no-connection popup, and kept for the
    // whole chain.
    reconnect_ = NoConnectionPopup::InternetReachableAction.Subscribe(
        engine::Bind(this, &FirstLoadingMainManager::OnInternetReachable));
    CheckInternet();
}

void FirstLoadingMainManager::OnEnable() {
    if (_versionTextParamManager)
        _versionTextParamManager->SetParameterValue("version", engine::Device::AppVersion());
}

// [SECTION] the chain

void FirstLoadingMainManager::CheckInternet() {
    EnterStep("Network check");
    // Together with a progress of 0 this tells OnApplicationPause whether a resume has to start
    // the check or one is already under way.
    IsStartedInternetCheck = true;
    if (!InternetReachable()) {
        ShowNoConnection();
        return;
    }
    AddProgress(1);
    FindRegion();
}

void FirstLoadingMainManager::FindRegion() {
    EnterStep("Region");
    AddProgress(2);
    // The answer and the time limit race for one flag, and the loser returns at once. OnDisable
    // sets the same flag through waitAnswered_, so a late answer cannot go on with a chain that
    // has been shut down.
    auto answered = std::make_shared<bool>(false);
    waitAnswered_ = answered;
    engine::Ref<FirstLoadingMainManager> self(this);
    auto onRegion = [self, answered](const std::string& region) {
        if (*answered || !self)
            return;
        *answered = true;
        self->StopLimit();
        // Set before SignIn, so that whatever is asked of WebUrls from then on can go by the
        // region.
        WebUrls::SetCurrentRegion(region);
        self->SignIn();
    };
    // A lookup that never ends takes its failure's way: no region.
    StartLimit(REGION_TIMEOUT_SEC, [onRegion] {
        engine::Log::Warning("[FirstLoadingMain] the region lookup took longer than {} s",
                             REGION_TIMEOUT_SEC);
        onRegion(std::string());
    });
    // The limit is already running here. Started after the lookup, it would replace the sign-in's
    // own limit whenever the region was answered inside the call.
    regionLookup_ = PlayerRegion::Create();
    regionLookup_->GetPlayerRegion(onRegion);
}

void FirstLoadingMainManager::SignIn() {
    EnterStep("Sign-in");
    AddProgress(3);
    authValid_ = Auth::OnValid().Subscribe([this](const std::any&) { OnAuthValid(); });
    authError_ = Auth::OnError().Subscribe([this](const std::any& error) {
        // The pointer form of any_cast gives null for another type instead of throwing; such an
        // error is treated as a lost connection.
        const auto* code = std::any_cast<ErrorInfo::CODE>(&error);
        OnAuthError(code ? *code : ErrorInfo::CODE::NO_NETWORK_CONNECTION);
    });
    // A sign-in that never answers fails as one whose transfers all failed;
    // one that asked for an update keeps the start-up at its popup.
    StartLimit(SIGN_IN_TIMEOUT_SEC, [this] {
        // Asks without creating a popup manager. The limit has run out by now, so after this
        // return the sign-in has none.
        const PopupManager* popups = PopupManager::InstanceIfExists();
        if (popups && popups->GetPopupIfItContained(PopupType::UpdateGamePopup))
            return;
        engine::Log::Warning("[FirstLoadingMain] the sign-in took longer than {} s",
                             SIGN_IN_TIMEOUT_SEC);
        OnAuthError(ErrorInfo::CODE::NO_NETWORK_CONNECTION);
    });
    Auth::Check();
}

void FirstLoadingMainManager::OnAuthValid() {
    // A limit left running could report a failed sign-in in the middle of a later step.
    StopLimit();
    authValid_.Reset();
    authError_.Reset();
    EnterStep("Signed in");
    AddProgress(8);
    CheckIPType();
}

void FirstLoadingMainManager::OnAuthError(ErrorInfo::CODE code) {
    StopLimit();
    const auto name = ErrorInfoHelper::GetLocalizationTerm(code);
    engine::Log::Error("OnAuthError  errorObj   {}",
                       name ? std::string(*name) : std::to_string(static_cast<int32_t>(code)));
    // After a timeout the sign-in may still answer; without these resets a late OnValid would
    // start the chain behind the error popup.
    authValid_.Reset();
    authError_.Reset();
    StartTask(ShowAuthErrorAtFrameEnd(code));
}

engine::Task FirstLoadingMainManager::ShowAuthErrorAtFrameEnd(ErrorInfo::CODE code) {
    co_await engine::EndOfFrame();
    IsStartedInternetCheck = false;
    engine::Ref<FirstLoadingMainManager> self(this);
    PopupManager::Instance()->ShowErrorPopup(code, [self](const std::any&) {
        if (self)
            self->RetrySignIn();
    });
}

void FirstLoadingMainManager::RetrySignIn() {
    // Takes 5 back before SignIn adds its 3: a first failure at 6 goes to 1 and then 4. The region
    // already found is kept.
    AddProgress(-5);
    SignIn();
}

void FirstLoadingMainManager::CheckIPType() {
    EnterStep("IP version");
    const auto server = Torva::Network::Config::ServerConfigManager::Instance()->GetAnyServer();
    if (!server) {
        // No server to probe is not a failure: the chain goes on with None, as it does when the
        // check times out.
        OnIPTypeChosen(NetworkTypeChecker::IPType::None);
        return;
    }
    auto answered = std::make_shared<bool>(false);
    waitAnswered_ = answered;
    engine::Ref<FirstLoadingMainManager> self(this);
    auto onChosen = [self, answered](NetworkTypeChecker::IPType type) {
        if (*answered || !self)
            return;
        *answered = true;
        self->StopLimit();
        self->OnIPTypeChosen(type);
    };
    StartLimit(IP_CHECK_TIMEOUT_SEC, [onChosen] {
        engine::Log::Warning("[FirstLoadingMain] the IP check took longer than {} s",
                             IP_CHECK_TIMEOUT_SEC);
        onChosen(NetworkTypeChecker::IPType::None);
    });
    NetworkTypeChecker::Checker* checker = NetworkTypeChecker::Checker::Instance();
    checker->Init(server->HostV4(), server->HostV6, std::to_string(server->UdpPort),
                  "ZarvoApplication", onChosen);
    checker->Try();
}

void FirstLoadingMainManager::OnIPTypeChosen(NetworkTypeChecker::IPType type) {
    engine::Log::Info("[NetworkTypeChecker] Chosen IP type={0}", IPTypeName(type));
    EnterStep("Item sets");
    AssemblageManager* sets = AssemblageManager::Instance();
    // Subscribed before Init, as the later steps do with their loaders, because a load that ends
    // inside the call would otherwise go unheard.
    loaderData_ =
        sets->OnLoadData.Subscribe(engine::Bind(this, &FirstLoadingMainManager::OnItemSetsLoaded));
    loaderError_ =
        _errorHandler->Watch(*sets, [] { AssemblageManager::Instance()->StartFromBeginning(); });
    // The manager outlives this controller, so failures counted in an earlier pass could bring the
    // restart too soon.
    sets->DropReloadAttempts();
    sets->Init();
}

void FirstLoadingMainManager::OnItemSetsLoaded() {
    AddProgress(2);
    // Item sets that load again later would otherwise run this step a second time; the next step
    // also needs the two slots.
    loaderData_.Reset();
    loaderError_.Reset();
    LoadBaseLists();
}

void FirstLoadingMainManager::LoadBaseLists() {
    EnterStep("Base lists");
    _baseJsonLoadManager = BaseJsonLoadManager::Create();
    BaseJsonLoadManager& loader = *_baseJsonLoadManager;
    loaderData_ = loader.OnLoadData.Subscribe(
        engine::Bind(this, &FirstLoadingMainManager::OnBaseListsLoaded));
    loaderError_ = loader.OnLoadError.Subscribe(
        engine::Bind(_errorHandler.get(), &FirstLoadingErrorHandler::OnError));
    // A failure comes back to the loader in a circle: OnError, BaseListError, then this listener,
    // which starts the loader again. Held weakly, the loader is not kept alive by its own retry.
    std::weak_ptr<BaseJsonLoadManager> weak = _baseJsonLoadManager;
    baseListRestart_ = _errorHandler->BaseListError.Subscribe([weak] {
        if (auto l = weak.lock())
            l->StartFromBeginning();
    });
    loader.StartLoading();
}

void FirstLoadingMainManager::OnBaseListsLoaded() {
    AddProgress(3);
    loaderData_.Reset();
    loaderError_.Reset();
    baseListRestart_.Reset();
    // This runs inside the loader's own LoadComplete; the loader survives the reset because its
    // cache callback holds a locked pointer until it returns.
    _baseJsonLoadManager.reset();
    EnterStep("Profile");
    LocalUserLoadManager& profile = LocalUser::LoadManager();
    loaderData_ =
        profile.OnLoadData.Subscribe(engine::Bind(this, &FirstLoadingMainManager::OnProfileLoaded));
    loaderError_ = profile.OnLoadError.Subscribe(
        engine::Bind(_errorHandler.get(), &FirstLoadingErrorHandler::OnError));
    profile.Refresh();
}

void FirstLoadingMainManager::OnProfileLoaded() {
    // Without a repeated sign-in the points so far come to 1 + 2 + 3 + 8 + 2 + 3 + 7 = 26, where
    // the shop's formula starts.
    AddProgress(7);
    loaderData_.Reset();
    loaderError_.Reset();
    LoadShop();
}

void FirstLoadingMainManager::LoadShop() {
    EnterStep("Shop catalogue");
    ShopManager* shop = ShopManager::Instance();
    loaderData_ =
        shop->OnLoadData.Subscribe(engine::Bind(this, &FirstLoadingMainManager::OnShopLoaded));
    loaderError_ = shop->OnLoadError.Subscribe(
        engine::Bind(_errorHandler.get(), &FirstLoadingErrorHandler::OnError));
    // Sets the value outright instead of adding: a percentage of 0 gives 26, 50 gives 30 (30.5 cut
    // down) and 100 gives 35. A retry that starts over at 0 therefore moves the bar back and
    // cannot push it past 35.
    loaderProgress_ = shop->OnProgressChanged.Subscribe(
        [this](float p) { SetProgress(static_cast<int32_t>(std::trunc(p * 0.09f + 26.0f))); });
    shop->DropReloadAttempts();
    shop->Init();
}

void FirstLoadingMainManager::OnShopLoaded() {
    loaderData_.Reset();
    loaderError_.Reset();
    loaderProgress_.Reset();
    EnterStep("Base data");
    // Kept in a member beyond this step, as the bank, achievement and ability steps read its
    // lists. Its subscriptions have slots of their own because those steps need the shared ones
    // while it lives.
    _baseDataJsonLoadManager = BaseDataJsonLoadManager::Create();
    BaseDataJsonLoadManager& loader = *_baseDataJsonLoadManager;
    baseData_ =
        loader.OnLoadData.Subscribe(engine::Bind(this, &FirstLoadingMainManager::OnBaseDataLoaded));
    baseDataError_ = loader.OnLoadError.Subscribe(
        engine::Bind(_errorHandler.get(), &FirstLoadingErrorHandler::OnError));
    std::weak_ptr<BaseDataJsonLoadManager> weak = _baseDataJsonLoadManager;
    baseDataRestart_ = _errorHandler->BaseDataError.Subscribe([weak] {
        if (auto l = weak.lock())
            l->StartFromBeginning();
    });
    loader.Init();
}

void FirstLoadingMainManager::OnBaseDataLoaded() {
    EnterStep("Bank catalogue");
    BankManager* bank = BankManager::Instance();
    loaderData_ =
        bank->OnLoadData.Subscribe(engine::Bind(this, &FirstLoadingMainManager::OnBankLoaded));
    // The bank reports the shop's kind: its own retry asks the bank again.
    std::weak_ptr<BaseDataJsonLoadManager> data = _baseDataJsonLoadManager;
    loaderError_ = _errorHandler->Watch(*bank, [data] {
        if (auto d = data.lock())
            BankManager::Instance()->Init(d->BoughtBankPacksIDs());
    });
    // Only logged: the bank step does not move the bar.
    loaderProgress_ = bank->OnProgressChanged.Subscribe(
        [](float p) { engine::Log::Debug("[FirstLoadingMain] bank {}%", p); });
    bank->DropReloadAttempts();
    bank->Init(_baseDataJsonLoadManager->BoughtBankPacksIDs());
}

void FirstLoadingMainManager::OnBankLoaded() {
    loaderData_.Reset();
    loaderError_.Reset();
    loaderProgress_.Reset();
    EnterStep("Inventory");
    Inventory* inventory = Inventory::Instance();
    loaderData_ = inventory->OnLoadData.Subscribe(
        engine::Bind(this, &FirstLoadingMainManager::OnInventoryLoaded));
    loaderError_ = inventory->OnLoadError.Subscribe(
        engine::Bind(_errorHandler.get(), &FirstLoadingErrorHandler::OnError));
    // Runs once per pass: a retry by kind calls Init alone.
    inventory->PrepareStart();
    inventory->DropReloadAttempts();
    inventory->Init();
}

void FirstLoadingMainManager::OnInventoryLoaded() {
    if (const auto& view = LocalUser::View())
        view->InitViewWithInventoryObjects();
    AddProgress(9);
    loaderData_.Reset();
    loaderError_.Reset();
    SettleClan();
}

void FirstLoadingMainManager::SettleClan() {
    EnterStep("Clan");
    ClansAjaxManager::Instance()->Init();
    const std::shared_ptr<ClanExtended>& clan = LocalUser::Clan();
    // Three ways lead to OnClanSettled: no clan in the profile, a clan the answer confirms, and
    // one for which nothing comes back. In the first and last the local clan is removed.
    if (!clan) {
        LocalUser::RemoveClan(false);
        OnClanSettled();
        return;
    }
    engine::Ref<FirstLoadingMainManager> self(this);
    ClansAjaxManager::Instance()->GetClanInfo(clan->ClanID,
                                              [self](const std::shared_ptr<ClanExtended>& info) {
                                                  // The profile is corrected even when this controller
                                                  // is gone; only going on with the chain needs it.
                                                  if (info)
                                                      LocalUser::SetClan(info, false);
                                                  else
                                                      LocalUser::RemoveClan(false);
                                                  if (self)
                                                      self->OnClanSettled();
                                              });
}

void FirstLoadingMainManager::OnClanSettled() {
    EnterStep("Achievements");
    AchievementManager* achievements = AchievementManager::Instance();
    loaderData_ = achievements->OnLoadData.Subscribe(
        engine::Bind(this, &FirstLoadingMainManager::OnAchievementsLoaded));
    // Retried by its own loader: the kind alone would leave it waiting.
    std::weak_ptr<BaseDataJsonLoadManager> data = _baseDataJsonLoadManager;
    loaderError_ = _errorHandler->Watch(*achievements, [data] {
        AchievementManager* model = AchievementManager::Instance();
        model->Init();
        if (auto d = data.lock())
            model->ParseUserAchievements(&d->UserAchievements());
    });
    achievements->DropReloadAttempts();
    // Init comes before the parse here and in the retry, and the catalogue was handed over earlier
    // by the base-lists step. The base data must still be held, as it is read without a test.
    achievements->Init();
    achievements->ParseUserAchievements(&_baseDataJsonLoadManager->UserAchievements());
}

void FirstLoadingMainManager::OnAchievementsLoaded() {
    AddProgress(9);
    loaderData_.Reset();
    loaderError_.Reset();
    LoadCharacters();
}

void FirstLoadingMainManager::LoadCharacters() {
    EnterStep("Characters");
    // OnCharacterProgress works with differences, so the last value has to start at 0 for each
    // pass.
    prevCharacterProgress = 0;
    PoolWrapper* pool = PoolWrapper::Instance();
    pool->Init();
    AddProgress(1);
    ResourceGroup* group = pool->Item(GroupKey::Characters);
    // Without a group of characters no load event would come, so the step is ended by hand.
    if (!group) {
        OnCharactersLoaded();
        return;
    }
    charactersLoaded_ = group->OnLoadAll.Subscribe(
        engine::Bind(this, &FirstLoadingMainManager::OnCharactersLoaded));
    charactersProgress_ = group->OnProgress.Subscribe(
        engine::Bind(this, &FirstLoadingMainManager::OnCharacterProgress));
    group->InitializeContent();
}

void FirstLoadingMainManager::OnCharacterProgress(float percent) {
    // Adds only the rise since the last call, at 14 points for 100 percent, cut to a whole number:
    // from 0 to 40 is 5.6 and adds 5.
    AddProgress(static_cast<int32_t>(std::trunc((percent - prevCharacterProgress) * 0.14f)));
    prevCharacterProgress = percent;
}

void FirstLoadingMainManager::OnCharactersLoaded() {
    charactersLoaded_.Reset();
    charactersProgress_.Reset();
    LoadAbilities();
}

void FirstLoadingMainManager::LoadAbilities() {
    // Added before the step is named, so these points are still reported under "Characters".
    AddProgress(5);
    EnterStep("Abilities");
    AbilityManager* abilities = AbilityManager::Instance();
    loaderData_ = abilities->OnLoadData.Subscribe(
        engine::Bind(this, &FirstLoadingMainManager::OnAbilitiesLoaded));
    // Retried by its own loader: the kind alone would leave it waiting.
    std::weak_ptr<BaseDataJsonLoadManager> data = _baseDataJsonLoadManager;
    loaderError_ = _errorHandler->Watch(*abilities, [data] {
        if (auto d = data.lock())
            AbilityManager::Instance()->Init(d->Abilities());
    });
    abilities->DropReloadAttempts();
    abilities->Init(_baseDataJsonLoadManager ? _baseDataJsonLoadManager->Abilities()
                                             : nlohmann::json::array());
}

void FirstLoadingMainManager::OnAbilitiesLoaded() {
    AddProgress(10);
    loaderData_.Reset();
    loaderError_.Reset();
    // Not awaited: their failures do not touch the chain.
    CharacterSummary::CharacterSummaryManager::Instance()->Init();
    ComradesManager::Instance()->RestoreData();
    StatisticManager::Instance()->Init();
    LeaderboardsHelper::Init();
    LastStep();
}

void FirstLoadingMainManager::LastStep() {
    EnterStep("Last step");
    Analytic::AddFirstEntranceEvent(Step::FirstLoading, "LastStep");
    bool tutorialOpen = false;
    // When the tutorial quest is not among today's quests, the flag stays false and the start-up
    // goes to the menu.
    for (const Quests::Quest& quest : Quests::QuestsManager::Instance()->GetTodayQuests())
        if (quest.ID == TUTORIAL_QUEST_ID)
            tutorialOpen = !quest.IsCompleted();
    CustomSceneManager* scenes = CustomSceneManager::Instance();
    if (tutorialOpen) {
        Analytic::AddFirstEntranceEvent(Step::FirstLoading, "LastStep ShowTutorialScene");
        // Even with the shop at 35 and the full 14 for the characters, the steps reach 35 + 9 + 9
        // + 1 + 14 + 5 + 10 = 83, so the last value is set outright.
        SetProgress(100);
        // The battle tutorial's firing lessons cannot be played through yet
        // (the settings' tutorial button opens it): a new player starts at
        // the menu tutorial, which the battle tutorial hands over to.
        if (scenes)
            scenes->LoadScene(
                ScenesNames::Menu,
                [](const engine::Scene&) { MenuTutorial::StartAfterBattleTutorial(); }, false);
        return;
    }
    Analytic::AddFirstEntranceEvent(Step::FirstLoading, "LastStep ShowMenuScene");
    SetProgress(100);
    if (scenes)
        scenes->LoadScene(ScenesNames::Menu, nullptr, false);
}

// [SECTION] no connection

void FirstLoadingMainManager::ShowNoConnection() {
    StartTask(ShowNoConnectionAtFrameEnd());
}

engine::Task FirstLoadingMainManager::ShowNoConnectionAtFrameEnd() {
    co_await engine::EndOfFrame();
    IsStartedInternetCheck = false;
    PopupManager::Instance()->ShowPopup(PopupType::NoConnectionPopup);
}

void FirstLoadingMainManager::OnInternetReachable() {
    if (CustomSceneManager* scenes = CustomSceneManager::Instance())
        scenes->RestartGame(false);
}

void FirstLoadingMainManager::OnApplicationPause(bool paused) {
    if (paused) {
        if (Auth::IsConnectionWrong()) {
            // The sign-in is dropped during the pause, and the cleared flag lets the resume start
            // the check when progress is 0.
            IsStartedInternetCheck = false;
            Auth::Drop();
        }
        return;
    }
    // A resume with progress above 0 and a network leaves the running chain alone. Without a
    // network the bar goes to 0, which sends the next resume into the first branch once
    // ShowNoConnectionAtFrameEnd has cleared the flag.
    if (_progress == 0 && !IsStartedInternetCheck) {
        CheckInternet();
    } else if (_progress > 0 && !InternetReachable()) {
        SetProgress(0);
        ShowNoConnection();
    }
}

// [SECTION] time limits

void FirstLoadingMainManager::StartLimit(float seconds, std::function<void()> onExpired) {
    // One limit at a time: a new wait stops the limit of the one before.
    StopLimit();
    limitTask_ = StartTask(RunLimit(seconds, std::move(onExpired)));
}

void FirstLoadingMainManager::StopLimit() {
    if (limitTask_)
        StopTask(limitTask_);
    limitTask_ = {};
}

engine::Task FirstLoadingMainManager::RunLimit(float seconds, std::function<void()> onExpired) {
    co_await engine::Seconds(seconds);
    // The handle is this task: keep the action out of the frame it frees.
    std::function<void()> expired = std::move(onExpired);
    // Cleared before the action runs, because the actions call StopLimit, which would otherwise
    // stop the task they are running in.
    limitTask_ = {};
    expired();
}

// [SECTION] clean-up

void FirstLoadingMainManager::DropLoaderHandlers() {
    reconnect_.Reset();
    baseListRestart_.Reset();
    loaderData_.Reset();
    loaderError_.Reset();
    loaderProgress_.Reset();
    baseData_.Reset();
    baseDataError_.Reset();
    baseDataRestart_.Reset();
    authValid_.Reset();
    authError_.Reset();
    charactersLoaded_.Reset();
    charactersProgress_.Reset();
}

void FirstLoadingMainManager::OnDisable() {
    StopLimit();
    if (waitAnswered_)
        *waitAnswered_ = true;
    // Has to come before _errorHandler is destroyed: the error subscriptions are bound to its
    // plain pointer.
    DropLoaderHandlers();
    _baseJsonLoadManager.reset();
    _errorHandler.reset();
}

}  // namespace GameUI
