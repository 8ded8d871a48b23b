/*
 * Simulates rewarded videos with timers alone. Initialize starts the loading clock, Show records
 * the one playing video and installs a frame hook, and Poll, run by that hook, ends the video,
 * restarts the loading time of its placement and reports the configured outcome. While a video
 * plays, no placement is ready.
 */
#include "engine/platform/linux/local_ads.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/platform/services.h"

namespace engine::platform::detail {
namespace {

constexpr std::string_view kTag = "[LocalAds]";

double Now() {
    return Time::realtimeSinceStartup();
}

}  // namespace

LocalAds::LocalAds(const LinuxProviderOptions& options)
    : placements_(options.adPlacements),
      loadSeconds_(std::max(0.0, options.adLoadSeconds)),
      videoSeconds_(std::max(0.0, options.adVideoSeconds)),
      outcome_(options.adOutcome),
      finished_(options.adFinished) {}

LocalAds::~LocalAds() {
    if (hook_ != 0)
        FrameHooks::Remove(hook_);
}

void LocalAds::Initialize(std::string_view gameId) {
    // Only a successful start is final; after an empty game id the caller may try again.
    if (initialized_)
        return;
    if (gameId.empty()) {
        Log::Error("{} no game id: the service stays off", kTag);
        return;
    }
    initialized_ = true;
    initializedAt_ = Now();
    Log::Info("{} started; videos load in {} s", kTag, loadSeconds_);
}

bool LocalAds::Offers(std::string_view placement) const {
    // An empty list offers every placement.
    return placements_.empty() ||
           std::find(placements_.begin(), placements_.end(), placement) != placements_.end();
}

// With a start at 10 s and 5 s of loading, a placement is ready at 15 s. Once its video ends at 40
// s, it is ready again at 45 s.
double LocalAds::ReadyAt(std::string_view placement) const {
    auto it = readyAt_.find(placement);
    return it != readyAt_.end() ? it->second : initializedAt_ + loadSeconds_;
}

bool LocalAds::IsReady(std::string_view placement) const {
    return initialized_ && !playing_ && Offers(placement) && Now() >= ReadyAt(placement);
}

void LocalAds::Show(std::string_view placement, std::function<void(AdShowResult)> done) {
    if (!IsReady(placement)) {
        Log::Warning("{} no video ready at \"{}\"", kTag, placement);
        // Failure is also reported later, so `done` never runs inside Show.
        Services::Later([done = std::move(done)] {
            if (done)
                done(AdShowResult::Failed);
        });
        return;
    }
    playing_ = Playing{std::string(placement), Now() + videoSeconds_, std::move(done)};
    Log::Info("{} playing a {} s video at \"{}\"", kTag, videoSeconds_, placement);
    // Installed with the first video and kept until destruction; the weak pointer keeps the hook
    // from extending the object's life.
    if (hook_ == 0) {
        hook_ = FrameHooks::Add(FramePhase::PollIO, [weak = weak_from_this()] {
            if (auto self = weak.lock())
                self->Poll();
        });
    }
}

void LocalAds::Poll() {
    if (!playing_ || Now() < playing_->endsAt)
        return;
    // The video is moved out and cleared before the callbacks run, so a callback may call Show
    // again without its new video being wiped.
    Playing ended = std::move(*playing_);
    playing_.reset();
    readyAt_[ended.placement] = Now() + loadSeconds_;
    Log::Info("{} video at \"{}\": {}", kTag, ended.placement, AdShowResultName(outcome_));
    // The provider's callback runs before the caller's, and only for a finished video.
    if (outcome_ == AdShowResult::Finished && finished_)
        finished_(ended.placement);
    if (ended.done)
        ended.done(outcome_);
}

}  // namespace engine::platform::detail
