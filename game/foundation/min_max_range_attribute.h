#pragma once
// Marks a float range field whose two ends may move within the limits.
// There is no inspector here; tools and tests read the limits.

struct MinMaxRangeAttribute {
    constexpr MinMaxRangeAttribute(float minLimit, float maxLimit)
        : minLimit(minLimit), maxLimit(maxLimit) {}
    float minLimit;
    float maxLimit;
};
