#pragma once
// A source of rewarded videos: it counts the videos it started in the
// current ad period, in total and per place, refuses when a ceiling is
// reached, and raises OnShow with the outcome of each show and its place as
// decimal text. A video counts when it starts, whatever its outcome.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/event.h"
#include "game/platform/ads_types.h"

namespace engine::platform {
enum class AdShowResult : int32_t;
}

namespace Torva::ADS {

class ADSSource {
public:
    virtual ~ADSSource() = default;

    ADSLimit Limit;
    // A place without an entry is limited by Limit alone.
    std::map<ADSType, ADSLimit> ZoneLimit;
    // The place of the last started show, as its number ("5").
    std::optional<std::string> SrcZone;
    engine::Event<ShowResult, const std::string&> OnShow;

    // [SECTION] Operations, in slot order.
    virtual std::string ToString() const;
    virtual bool HaveAds(ADSType type);
    virtual bool Show(ADSType type);

    void ClearCounter();
    void ExecuteOnShow(ShowResult result);
    // Forgets the pending show: its outcome, should it still come, is dropped.
    virtual void CancelPendingShow() {}

protected:
    ADSSource(int32_t count, int32_t maxCount) : Limit{count, maxCount} {}
};

// The source of the rewarded-video service.
class ADSVideoSource final : public ADSSource {
public:
    ADSVideoSource();

    std::string ToString() const override;
    bool HaveAds(ADSType type) override;
    bool Show(ADSType type) override;
    void CancelPendingShow() override { ++_show; }

    const std::map<ADSType, std::string>& zones() const { return _zones; }

private:
    void HandleShowResult(uint64_t show, engine::platform::AdShowResult result);

    std::map<ADSType, std::string> _zones;
    uint64_t _show = 0;  // the show whose outcome is awaited
    // Lets an outcome that comes after this source is gone find out.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

}  // namespace Torva::ADS
