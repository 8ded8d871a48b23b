#pragma once
// The one entry point of rewarded videos. A screen asks whether its place
// can show a video (HaveAds, which also starts a new ad period when the
// current one has ended) and asks for one (Show) with a callback; the
// callback gets the outcome and the place's number as text, exactly once
// for every Show that returned true. The manager grants nothing: the caller
// rewards a Finished video.
//
//   if (ADSManager::HaveAds(ADSType::FreeGold))
//       ADSManager::Show(ADSType::FreeGold, [](ShowResult r, const std::string& place) {...});
//
// One show at a time. A show whose outcome never comes ends as Failed after
// SHOW_TIMEOUT seconds of real time, and videos can be shown again.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/frame_hooks.h"
#include "game/platform/ads_source.h"

class ADSManager {
public:
    using OnShow = std::function<void(Torva::ADS::ShowResult sw, const std::string& srcType)>;

    static constexpr double SHOW_TIMEOUT = 120.0;

    // Made on first use; lives for the process, game restarts included.
    static ADSManager* Instance();
    ~ADSManager();

    // Starts the ads service with the game id once; nothing after.
    static void Initialize();
    static bool HaveAds(Torva::ADS::ADSType type);
    static bool Show(Torva::ADS::ADSType type, OnShow callback);

    // The handler of every source's outcome.
    void Src_OnShow(Torva::ADS::ShowResult result, const std::string& srcType);

    bool InProgress() const { return _inProgress; }
    const std::vector<std::unique_ptr<Torva::ADS::ADSSource>>& Sources() const { return sources; }

private:
    ADSManager();
    void RefreshTimeout();
    Torva::ADS::ADSSource* GetAvailSource(Torva::ADS::ADSType type);
    void WatchShow();
    void EndWatch();

    std::vector<std::unique_ptr<Torva::ADS::ADSSource>> sources;
    bool _inProgress = false;
    OnShow currentCallback;
    Torva::ADS::ADSSource* _showing = nullptr;
    double _showDeadline = 0;
    engine::FrameHookId _watch = 0;
};
