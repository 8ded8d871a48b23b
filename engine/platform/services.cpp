/*
 * Holds the current provider and the queue of postponed answers in one function-local State, which
 * the public methods reach through Current. The port getters go through Active, which installs the
 * Linux provider if there is none yet, while Installed and PendingAnswers only look. Install and
 * Later each register Drain as a frame hook if that has not been done, so either may come first.
 */
#include "engine/platform/services.h"

#include <stdexcept>
#include <vector>

#include "engine/core/frame_hooks.h"
#include "engine/core/statics.h"
#include "engine/platform/linux_provider.h"

namespace engine::platform {
namespace {

// A hook of 0 means that Drain is not registered, so the next Install or Later registers it again
// after a reset.
struct State {
    std::optional<Provider> provider;
    std::vector<std::function<void()>> answers;
    std::vector<std::function<void()>> running;  // reused: the idle frame allocates nothing
    FrameHookId hook = 0;
};

State& Current() {
    static State state;
    static StaticReset reset{"engine.platform.Services", [] {
                                 State& s = Current();
                                 s.provider.reset();
                                 s.answers.clear();
                                 // The frame hooks are reset as well.
                                 s.hook = 0;
                             }};
    return state;
}

void Drain() {
    State& s = Current();
    if (s.answers.empty())
        return;
    // The swap empties the live queue before any handler runs, so a handler that calls Later
    // appends to `answers` and not to the vector being walked.
    s.running.swap(s.answers);
    for (auto& answer : s.running) {
        // A handler may reset everything; stop once the queue was dropped.
        if (answer)
            answer();
    }
    s.running.clear();
}

Provider& Active() {
    State& s = Current();
    if (!s.provider)
        Services::Install(MakeLinuxProvider({}));
    return *s.provider;
}

}  // namespace

// The ports are checked before State is touched, so a refused provider leaves the earlier one
// installed.
void Services::Install(Provider provider) {
    if (!provider.games || !provider.bridge || !provider.gameCenter || !provider.ads ||
        !provider.analytics || !provider.notifications || !provider.page)
        throw std::invalid_argument("a platform provider needs every port");
    State& s = Current();
    if (s.hook == 0)
        s.hook = FrameHooks::Add(FramePhase::PollIO, &Drain);
    s.provider = std::move(provider);
}

bool Services::Installed() {
    return Current().provider.has_value();
}

const std::string& Services::ProviderName() {
    return Active().name;
}

GamesService& Services::Games() {
    return *Active().games;
}
GamesBridge& Services::Bridge() {
    return *Active().bridge;
}
GameCenter& Services::GameCenterBridge() {
    return *Active().gameCenter;
}
RewardedAds& Services::Ads() {
    return *Active().ads;
}
Analytics& Services::AnalyticsService() {
    return *Active().analytics;
}
Notifications& Services::NotificationService() {
    return *Active().notifications;
}
HostingPage& Services::Page() {
    return *Active().page;
}

void Services::Later(std::function<void()> answer) {
    State& s = Current();
    if (s.hook == 0)
        s.hook = FrameHooks::Add(FramePhase::PollIO, &Drain);
    s.answers.push_back(std::move(answer));
}

size_t Services::PendingAnswers() {
    return Current().answers.size();
}

}  // namespace engine::platform
