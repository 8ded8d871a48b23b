#pragma once
// Quality levels: a named, ordered list with a current level, and the
// vertical sync count. The headless client keeps them for the game to read
// and set; changing them changes no drawing. (The frame-rate cap belongs to
// the runtime.)

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/event.h"

namespace engine {

class QualitySettings {
public:
    // [SECTION] levels
    // "Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic" unless
    // the project sets others.
    static const std::vector<std::string>& names();
    // An empty list is refused; the current level is kept within the list.
    static void SetNames(std::vector<std::string> names);
    static int32_t GetQualityLevel();
    // Clamped to the list. Raises activeQualityLevelChanged on a change.
    static void SetQualityLevel(int32_t index, bool applyExpensiveChanges = true);
    // One level up or down; nothing at either end.
    static void IncreaseLevel(bool applyExpensiveChanges = false);
    static void DecreaseLevel(bool applyExpensiveChanges = false);
    // Whether the last change asked for the costly changes at once.
    static bool lastChangeAppliedExpensive();
    // (previous level, new level)
    static Event<int32_t, int32_t> activeQualityLevelChanged;

    // [SECTION] vertical sync
    // 0 (off) to 4 frames per refresh; other values are clamped.
    static int32_t vSyncCount();
    static void SetVSyncCount(int32_t count);
};

}  // namespace engine
