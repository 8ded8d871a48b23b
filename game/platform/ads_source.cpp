/*
 * Decides whether a video may be shown at a place, counts it and reports how it ended. The base
 * class keeps an overall limit and one per place; the video source adds the placement's readiness
 * at the ads service and starts the show there. The service answers later through a callback,
 * which HandleShowResult matches to the current show by number before OnShow passes the outcome
 * on.
 */
#include "game/platform/ads_source.h"

#include "engine/core/log.h"
#include "engine/platform/services.h"
#include "game/foundation/configuration.h"
#include "game/platform/ads_manager.h"
#include "game/platform/ads_setting.h"

namespace Torva::ADS {

// [SECTION] Base

std::string ADSSource::ToString() const {
    return "[ADSSource] " + Limit.ToString();
}

bool ADSSource::HaveAds(ADSType type) {
    if (!Limit.Can())
        return false;
    auto zone = ZoneLimit.find(type);
    // A place without an entry of its own is bound by the overall limit alone.
    return zone == ZoneLimit.end() || zone->second.Can();
}

bool ADSSource::Show(ADSType type) {
    if (!Limit.Can()) {
        engine::Log::Info("[ADSSource] {} refused: {}", ADSTypeName(type), Limit.ToString());
        return false;
    }
    // Both limits are checked before either is used, so a refusal by the place costs nothing from
    // the overall count.
    auto zone = ZoneLimit.find(type);
    if (zone != ZoneLimit.end() && !zone->second.Can()) {
        engine::Log::Info("[ADSSource] {} refused: {}", ADSTypeName(type), zone->second.ToString());
        return false;
    }
    SrcZone = std::to_string(static_cast<int32_t>(type));
    // Counted when the show starts, so a skipped or failed video uses up the limits as well.
    Limit.Use();
    if (zone != ZoneLimit.end())
        zone->second.Use();
    return true;
}

void ADSSource::ClearCounter() {
    Limit.Clear();
    for (auto& [type, limit] : ZoneLimit)
        limit.Clear();
}

void ADSSource::ExecuteOnShow(ShowResult result) {
    OnShow(result, SrcZone.value_or(std::string()));
}

// [SECTION] Video source

ADSVideoSource::ADSVideoSource()
    : ADSSource(ADSSetting::CountVideo, Configuration::AdsVideoMaxCount()) {
    // PlacementId must have an answer for each type in kPlaces, as its result is dereferenced
    // here.
    for (ADSType type : kPlaces)
        _zones.emplace(type, std::string(*PlacementId(type)));
    // The manager's constructor makes this source, so this runs while the manager is still being
    // built. Initialize must therefore not call Instance itself; it only stores functions that do
    // so later.
    ADSManager::Initialize();
    engine::Log::Info("[ADS] ZoneLimit");
    for (ADSType type : kPlaces) {
        // Starts from the videos already shown at the place, so a new source continues the
        // period's count.
        const ADSLimit limit{ADSSetting::PlaceCount(static_cast<int32_t>(type)),
                             PlaceCeiling(type)};
        ZoneLimit[type] = limit;
        engine::Log::Info("{} => {}", ADSTypeName(type), limit.ToString());
    }
}

std::string ADSVideoSource::ToString() const {
    return "[ADSVideoSource] " + Limit.ToString();
}

bool ADSVideoSource::HaveAds(ADSType type) {
    if (!ADSSource::HaveAds(type))
        return false;
    auto zone = _zones.find(type);
    if (zone == _zones.end()) {
        engine::Log::Error("[ADSVideoSource] no placement for {}", ADSTypeName(type));
        return false;
    }
    const bool ready = engine::platform::Services::Ads().IsReady(zone->second);
    // Screens poll this every frame while their button is hidden.
    engine::Log::Debug("[ADSVideoSource] {} ready: {}", zone->second, ready);
    return ready;
}

bool ADSVideoSource::Show(ADSType type) {
    // HaveAds comes first because the base Show uses up the limits, which must not happen for a
    // video that is not ready. It also makes sure the placement looked up below exists.
    if (!HaveAds(type) || !ADSSource::Show(type))
        return false;
    const uint64_t show = ++_show;
    engine::platform::Services::Ads().Show(
        _zones.at(type),
        [this, alive = std::weak_ptr<int>(_alive), show](engine::platform::AdShowResult result) {
            // The service may answer after this source is gone; the weak pointer has then expired
            // and the source is not touched.
            if (!alive.expired())
                HandleShowResult(show, result);
        });
    return true;
}

void ADSVideoSource::HandleShowResult(uint64_t show, engine::platform::AdShowResult result) {
    if (show != _show) {
        engine::Log::Warning("[ADSVideoSource] dropped the outcome {} of an ended show",
                             engine::platform::AdShowResultName(result));
        return;
    }
    // Done before the outcome is passed on, as a listener may start the next show. If show 1 ends,
    // _show becomes 2 and a repeated outcome for 1 is dropped; the next show gets 3.
    ++_show;  // one outcome per show
    // Whatever is neither Finished nor Skipped counts as Failed.
    ShowResult outcome = ShowResult::Failed;
    if (result == engine::platform::AdShowResult::Finished)
        outcome = ShowResult::Finished;
    else if (result == engine::platform::AdShowResult::Skipped)
        outcome = ShowResult::Skipped;
    engine::Log::Info("[ADSVideoSource] show result: {}", ShowResultName(outcome));
    ExecuteOnShow(outcome);
}

}  // namespace Torva::ADS
