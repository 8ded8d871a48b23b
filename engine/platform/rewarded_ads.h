#pragma once
// The rewarded-video ads service: initialised once with the product's game
// id, asked whether a placement has a video ready, and asked to show one; the
// outcome comes later through the show's callback. Placement ids are
// case-sensitive. Main thread only.

#include <functional>
#include <string>
#include <string_view>

namespace engine::platform {

enum class AdShowResult : int32_t { Failed = 0, Skipped = 1, Finished = 2 };
std::string_view AdShowResultName(AdShowResult result);

class RewardedAds {
public:
    virtual ~RewardedAds() = default;

    virtual bool IsInitialized() const = 0;
    virtual void Initialize(std::string_view gameId) = 0;
    virtual bool IsReady(std::string_view placement) const = 0;
    // Shows the placement's video; `done` gets the outcome later, once.
    virtual void Show(std::string_view placement, std::function<void(AdShowResult)> done) = 0;
};

}  // namespace engine::platform
