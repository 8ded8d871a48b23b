/*
 * Declares the timer-driven ad service and the state it keeps between frames. Instances need to be
 * owned by a shared_ptr, because the frame hook reaches them through weak_from_this.
 */
#pragma once
// The local ad service of the Linux provider (linux_provider.h). Internal
// to engine_platform.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/frame_hooks.h"
#include "engine/platform/linux_provider.h"
#include "engine/platform/rewarded_ads.h"

namespace engine::platform::detail {

class LocalAds final : public RewardedAds, public std::enable_shared_from_this<LocalAds> {
public:
    explicit LocalAds(const LinuxProviderOptions& options);
    ~LocalAds() override;

    bool IsInitialized() const override { return initialized_; }
    void Initialize(std::string_view gameId) override;
    bool IsReady(std::string_view placement) const override;
    void Show(std::string_view placement, std::function<void(AdShowResult)> done) override;

private:
    struct Playing {
        std::string placement;
        // In seconds since startup, the same clock as initializedAt_ and readyAt_.
        double endsAt = 0;
        std::function<void(AdShowResult)> done;
    };

    bool Offers(std::string_view placement) const;
    double ReadyAt(std::string_view placement) const;
    void Poll();

    std::vector<std::string> placements_;
    double loadSeconds_;
    double videoSeconds_;
    AdShowResult outcome_;
    // Called with the placement when a video ends as Finished; may be empty.
    std::function<void(std::string_view)> finished_;
    bool initialized_ = false;
    double initializedAt_ = 0;
    // A placement has no entry until its first video ends. The transparent comparator allows
    // lookup by string_view without building a string.
    std::map<std::string, double, std::less<>> readyAt_;  // after a show
    // Holds a value exactly while a video plays.
    std::optional<Playing> playing_;
    // Zero means no hook is installed yet.
    FrameHookId hook_ = 0;
};

}  // namespace engine::platform::detail
