#pragma once
// Counters fed by outside input (a battle's gains, a save's totals) hold
// their type's limits instead of wrapping: 500 money plus a gain of
// 2,147,483,647 is the most money there can be, not a debt.

#include <concepts>
#include <limits>
#include <type_traits>

namespace engine {

// value + gain, held to T's range.
template <std::integral T, std::integral U>
constexpr T SaturatingAdd(T value, U gain) {
    T sum{};
    if (!__builtin_add_overflow(value, gain, &sum))
        return sum;
    if constexpr (std::is_signed_v<U>)
        if (gain < 0)
            return std::numeric_limits<T>::min();
    return std::numeric_limits<T>::max();
}

// Adds a gain that can only be zero or more: a negative one is refused
// (false, the counter unchanged), a large one holds the counter at its top.
template <std::integral T, std::integral U>
constexpr bool AddGain(T& counter, U gain) {
    if constexpr (std::is_signed_v<U>)
        if (gain < 0)
            return false;
    counter = SaturatingAdd(counter, gain);
    return true;
}

}  // namespace engine
