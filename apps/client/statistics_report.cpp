/*
 * Builds a one-line summary of the local user's counters and grenades on each poll and sends it to
 * the console when it differs from the last one sent. Whole texts are compared, so a change in one
 * number prints the full line again.
 */
#include "apps/client/statistics_report.h"

#include <algorithm>
#include <vector>

#include "apps/client/client_console.h"
#include "game/profile/grenade.h"
#include "game/profile/inventory.h"
#include "game/progression/statistic_manager.h"

namespace client {

StatisticsReport::StatisticsReport(ClientConsole& console) : console_(console) {
    hook_ = engine::FrameHooks::Add(engine::FramePhase::PollIO, [this] { Poll(); });
}

StatisticsReport::~StatisticsReport() {
    engine::FrameHooks::Remove(hook_);
}

std::string StatisticsReport::Text() {
    const UserRatingAdvanced* own = StatisticManager::Instance()->GetLocalUser();
    if (!own || !own->Ready())
        return {};
    std::string text = "kills " + std::to_string(own->Kill()) + ", deaths " +
                       std::to_string(own->Death()) + ", wins " + std::to_string(own->Win()) +
                       ", losses " + std::to_string(own->Lose()) + ", minutes " +
                       std::to_string(own->PlayedTime()) + ", grenades";
    std::vector<std::pair<int32_t, int32_t>> grenades;
    if (Inventory* inventory = Inventory::Instance())
        for (const auto& g : inventory->Grenades())
            if (g && g->Count() > 0)
                grenades.emplace_back(g->ItemID(), g->Count());
    // Ordered by item id, then count, so a mere reordering of the inventory doesn't look like a
    // change.
    std::sort(grenades.begin(), grenades.end());
    for (const auto& [id, count] : grenades)
        text += " " + std::to_string(id) + ":" + std::to_string(count);
    return text;
}

void StatisticsReport::Poll() {
    std::string text = Text();
    // Empty text means the record isn't ready; last_ is kept, so the same numbers aren't printed
    // again afterwards.
    if (text.empty() || text == last_)
        return;
    last_ = std::move(text);
    console_.Road("statistics: " + last_);
}

}  // namespace client
