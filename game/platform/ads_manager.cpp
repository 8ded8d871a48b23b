/*
 * Runs one video show at a time on behalf of the whole game. A request passes the period check and
 * the sources' limits, then goes to the first source that can serve it, while the caller's
 * callback is kept here. The outcome comes back through Src_OnShow, either from the source's event
 * or from a per-frame watch that gives up on a silent show. Both ways clear the show's state
 * before the callback runs.
 */
#include "game/platform/ads_manager.h"

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/singleton.h"
#include "engine/platform/services.h"
#include "game/foundation/configuration.h"
#include "game/foundation/exception_analytic.h"
#include "game/foundation/unix_time.h"
#include "game/platform/ads_reward_manager.h"
#include "game/platform/ads_setting.h"
#include "game/shop/shop_chests_manager.h"

using Torva::ADS::ADSSource;
using Torva::ADS::ADSType;
using Torva::ADS::ShowResult;

ADSManager* ADSManager::Instance() {
    return engine::LazyInstance<ADSManager>([] { return new ADSManager(); });
}

ADSManager::ADSManager() {
    // With a ceiling of 0 or less no source is made, and HaveAds then answers false for each
    // place.
    if (Configuration::AdsVideoMaxCount() > 0)
        sources.push_back(std::make_unique<Torva::ADS::ADSVideoSource>());
    for (auto& source : sources)
        source->OnShow += engine::Bind(this, &ADSManager::Src_OnShow);
}

ADSManager::~ADSManager() {
    // The frame hook captures this manager, so it must not outlive it.
    EndWatch();
}

void ADSManager::Initialize() {
    // The chest screens sit below the ads service and ask through their slot.
    ChestServices& chests = ShopChestsManager::Services();
    chests.HaveAds = &ADSManager::HaveAds;
    chests.ShowAds = [](Torva::ADS::ADSType place, std::function<void(bool)> done) {
        // The chest screens get a plain yes or no: Skipped and Failed both arrive as false.
        return Show(place, [done = std::move(done)](Torva::ADS::ShowResult r, const std::string&) {
            if (done)
                done(r == Torva::ADS::ShowResult::Finished);
        });
    };
    chests.OpenChestTimeReward = [](int32_t chestId, int32_t slot) {
        AdsReward::AdsRewardManager::GetInstance()->OpenChestTime(chestId, slot);
    };
    auto& ads = engine::platform::Services::Ads();
    const std::string& gameId = Torva::ADS::ADSSetting::GameId();
    // Initialize may run again: the slots above are simply set anew, while the service is started
    // only if it is not yet running and there is a game id.
    if (!ads.IsInitialized() && !gameId.empty())
        ads.Initialize(gameId);
}

void ADSManager::RefreshTimeout() {
    // The period still runs in the second it ends. Past that, the sources' own counters and the
    // stored settings are both cleared, since a source does not read the settings again.
    if (Torva::ADS::ADSSetting::AdsTimeout >= UnixTime::CurrentTime())
        return;
    engine::Log::Info("[ADSManager] RefreshTimeout start");
    for (auto& source : sources)
        source->ClearCounter();
    Torva::ADS::ADSSetting::RefreshTimer();
}

ADSSource* ADSManager::GetAvailSource(ADSType type) {
    for (auto& source : sources)
        if (source->HaveAds(type))
            return source.get();
    return nullptr;
}

bool ADSManager::HaveAds(ADSType type) {
    ADSManager* m = Instance();
    m->RefreshTimeout();
    return m->GetAvailSource(type) != nullptr;
}

bool ADSManager::Show(ADSType type, OnShow callback) {
    ADSManager* m = Instance();
    if (m->_inProgress) {
        engine::Log::Error("[ADSManager] ADS now is showed");
        return false;
    }
    // Goes through HaveAds rather than straight to the sources, so that an ended period is renewed
    // before the limits are checked.
    if (!HaveAds(type)) {
        engine::Log::Error("[ADSManager] ADS not have");
        return false;
    }
    m->currentCallback = std::move(callback);
    ADSSource* source = m->GetAvailSource(type);
    if (!source) {
        ExceptionAnalytic::Instance()->AddException(
            "[ADS] SRC is null type:{0} HaveAds:{1} srv.cnt:{2} now:{3}",
            std::string(Torva::ADS::ADSTypeName(type)), HaveAds(type),
            static_cast<int32_t>(m->sources.size()), static_cast<float>(engine::Time::time()));
        return false;
    }
    if (!source->Show(type))
        return false;
    // Set only after the source has accepted the show, so a refusal does not block the next
    // request.
    m->_inProgress = true;
    m->_showing = source;
    m->WatchShow();
    return true;
}

void ADSManager::Src_OnShow(ShowResult result, const std::string& srcType) {
    _inProgress = false;
    _showing = nullptr;
    EndWatch();
    if (currentCallback) {
        // The callback is moved out first because it may call Show again, which stores a new one
        // in currentCallback. The explicit nullptr is needed as a moved-from std::function has no
        // specified content.
        OnShow callback = std::move(currentCallback);
        currentCallback = nullptr;
        callback(result, srcType);
    }
}

void ADSManager::WatchShow() {
    // Each show gets a fresh deadline, even when the hook is already there: one started at 50 s is
    // given up at 170 s.
    _showDeadline = engine::Time::realtimeSinceStartup() + SHOW_TIMEOUT;
    if (_watch != 0)
        return;
    _watch = engine::FrameHooks::Add(engine::FramePhase::PollIO, [this] {
        if (!_inProgress || engine::Time::realtimeSinceStartup() < _showDeadline)
            return;
        engine::Log::Error("[ADSManager] the video gave no outcome in {} s: ended as failed",
                           SHOW_TIMEOUT);
        // Src_OnShow sets _showing to null, so the source is taken first. It is cancelled before
        // the callback runs, as the callback may start another show.
        ADSSource* source = _showing;
        if (source)
            source->CancelPendingShow();
        Src_OnShow(ShowResult::Failed, source ? source->SrcZone.value_or("") : std::string());
    });
}

void ADSManager::EndWatch() {
    if (_watch != 0)
        engine::FrameHooks::Remove(_watch);
    _watch = 0;
}
