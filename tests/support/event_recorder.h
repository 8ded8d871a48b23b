#pragma once
// EventRecorder: subscribes to an engine::Event while it lives and keeps
// every raise, with a copy of its arguments (a non-const reference argument,
// usually the sender, is kept as a pointer). The event may go first: an
// event of a destroyed object simply stops recording.
//
//   test::EventRecorder opened(popups->OnPopupOpen);
//   ...
//   EXPECT_EQ(opened.count(), 1u);
//   EXPECT_EQ(opened.Last<0>(), info);

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/event.h"

namespace test {

namespace detail {
template <class T>
using Kept = std::conditional_t<std::is_lvalue_reference_v<T> &&
                                    !std::is_const_v<std::remove_reference_t<T>>,
                                std::remove_reference_t<T>*, std::decay_t<T>>;

template <class T>
Kept<T> Keep(T&& value) {
    if constexpr (std::is_pointer_v<Kept<T>> && !std::is_pointer_v<std::decay_t<T>>)
        return &value;
    else
        return value;
}
}  // namespace detail

template <class... Args>
class EventRecorder {
public:
    using Call = std::tuple<detail::Kept<Args>...>;

    explicit EventRecorder(engine::Event<Args...>& event)
        : subscription_(event.Subscribe([this](Args... args) {
              calls.emplace_back(detail::Keep<Args>(std::forward<Args>(args))...);
          })) {}
    EventRecorder(const EventRecorder&) = delete;
    EventRecorder& operator=(const EventRecorder&) = delete;

    size_t count() const { return calls.size(); }
    bool empty() const { return calls.empty(); }

    // Argument I of raise `index` (of the last raise by default).
    template <size_t I>
    const auto& Arg(size_t index) const {
        EXPECT_LT(index, calls.size()) << "the event was raised " << calls.size() << " times";
        return std::get<I>(calls.at(index));
    }
    template <size_t I>
    const auto& Last() const {
        return Arg<I>(calls.empty() ? 0 : calls.size() - 1);
    }

    std::vector<Call> calls;

private:
    engine::Subscription subscription_;
};

template <class... Args>
EventRecorder(engine::Event<Args...>&) -> EventRecorder<Args...>;

}  // namespace test
