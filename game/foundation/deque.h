#pragma once
// A double-ended queue of two growable arrays that grow away from each
// other: `front` holds the front part in reverse (its last element is the
// queue's first), `back` the back part in order. Taking an element from the
// far end of an array only advances a counter; the dead slots are dropped
// when that array would otherwise grow. Reverse swaps the two arrays.

#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <utility>
#include <vector>

template <class T>
class Deque {
public:
    Deque() = default;
    explicit Deque(int32_t capacity) {
        if (capacity < 0)
            throw std::invalid_argument("Capacity cannot be negative");
        front.reserve(static_cast<size_t>(capacity / 2));
        back.reserve(static_cast<size_t>(capacity - capacity / 2));
    }
    template <class Range>
    requires requires(const Range& r) {
        std::begin(r);
        std::end(r);
    }
    explicit Deque(const Range& backCollection)
        : back(std::begin(backCollection), std::end(backCollection)) {}
    // The queue is frontCollection reversed, then backCollection; either may
    // be absent, not both.
    Deque(const std::vector<T>* backCollection, const std::vector<T>* frontCollection) {
        if (!backCollection && !frontCollection)
            throw std::invalid_argument("Collections cannot both be null");
        if (backCollection)
            back = *backCollection;
        if (frontCollection)
            front = *frontCollection;
    }

    // [SECTION] Size.
    int32_t Count() const {
        return static_cast<int32_t>(front.size() + back.size() - frontDeleted - backDeleted);
    }
    bool IsEmpty() const { return Count() == 0; }
    int32_t Capacity() const { return static_cast<int32_t>(front.capacity() + back.capacity()); }

    // [SECTION] Adding.
    void AddFirst(T item) { Add(front, frontDeleted, std::move(item)); }
    void AddLast(T item) { Add(back, backDeleted, std::move(item)); }
    template <class Range>
    void AddRangeFirst(const Range& range) {
        for (const auto& item : range)
            AddFirst(item);
    }
    template <class Range>
    void AddRangeLast(const Range& range) {
        for (const auto& item : range)
            AddLast(item);
    }

    // [SECTION] Reading and removing.
    const T& PeekFirst() const {
        const T* item = PeekAt(front, frontDeleted, back, backDeleted);
        if (!item)
            throw std::out_of_range("Can't peek at empty Deque");
        return *item;
    }
    const T& PeekLast() const {
        const T* item = PeekAt(back, backDeleted, front, frontDeleted);
        if (!item)
            throw std::out_of_range("Can't peek at empty Deque");
        return *item;
    }
    T PopFirst() {
        if (IsEmpty())
            throw std::out_of_range("Can't pop empty Deque");
        return PopAt(front, frontDeleted, back, backDeleted);
    }
    T PopLast() {
        if (IsEmpty())
            throw std::out_of_range("Can't pop empty Deque");
        return PopAt(back, backDeleted, front, frontDeleted);
    }
    bool TryPeekFirst(T& item) const {
        return TryGet(item, [this] { return PeekFirst(); });
    }
    bool TryPeekLast(T& item) const {
        return TryGet(item, [this] { return PeekLast(); });
    }
    bool TryPopFirst(T& item) {
        return TryGet(item, [this] { return PopFirst(); });
    }
    bool TryPopLast(T& item) {
        return TryGet(item, [this] { return PopLast(); });
    }

    bool Contains(const T& item) const {
        for (const T& e : *this)
            if (e == item)
                return true;
        return false;
    }

    // Copies in queue order from index on.
    void CopyTo(std::vector<T>* array, int32_t index) const {
        if (!array)
            throw std::invalid_argument("Array cannot be null");
        if (index < 0)
            throw std::out_of_range("Index cannot be negative");
        if (array->size() < static_cast<size_t>(index) + static_cast<size_t>(Count()))
            throw std::invalid_argument("Index is invalid");
        size_t i = static_cast<size_t>(index);
        for (const T& e : *this)
            (*array)[i++] = e;
    }
    std::vector<T> ToArray() const { return std::vector<T>(begin(), end()); }

    // [SECTION] Whole-queue operations.
    void Clear() {
        front.clear();
        back.clear();
        frontDeleted = 0;
        backDeleted = 0;
    }
    // Drops the dead slots and shrinks both arrays to their size.
    void TrimExcess() {
        Compact(front, frontDeleted);
        Compact(back, backDeleted);
        front.shrink_to_fit();
        back.shrink_to_fit();
    }
    void Reverse() {
        std::swap(front, back);
        std::swap(frontDeleted, backDeleted);
    }

    // [SECTION] Enumeration in queue order; Reversed() in reverse order.
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        Iterator() = default;
        Iterator(const Deque* deque, size_t index, bool reversed)
            : deque_(deque), index_(index), reversed_(reversed) {}
        reference operator*() const {
            const size_t n = static_cast<size_t>(deque_->Count());
            return deque_->At(reversed_ ? n - 1 - index_ : index_);
        }
        pointer operator->() const { return &**this; }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator old = *this;
            ++index_;
            return old;
        }
        bool operator==(const Iterator& o) const {
            return deque_ == o.deque_ && index_ == o.index_;
        }

    private:
        const Deque* deque_ = nullptr;
        size_t index_ = 0;
        bool reversed_ = false;
    };
    struct ReversedView {
        const Deque* deque;
        Iterator begin() const { return Iterator(deque, 0, true); }
        Iterator end() const { return Iterator(deque, static_cast<size_t>(deque->Count()), true); }
    };

    Iterator begin() const { return Iterator(this, 0, false); }
    Iterator end() const { return Iterator(this, static_cast<size_t>(Count()), false); }
    ReversedView Reversed() const { return {this}; }

    // As a collection: not synchronised; the queue itself is its lock object.
    bool IsSynchronized() const { return false; }
    const Deque* SyncRoot() const { return this; }

private:
    // Element i of the queue order.
    const T& At(size_t i) const {
        const size_t frontLive = front.size() - static_cast<size_t>(frontDeleted);
        if (i < frontLive)
            return front[front.size() - 1 - i];
        return back[static_cast<size_t>(backDeleted) + (i - frontLive)];
    }

    static void Compact(std::vector<T>& array, int32_t& deleted) {
        array.erase(array.begin(), array.begin() + deleted);
        deleted = 0;
    }

    static void Add(std::vector<T>& array, int32_t& deleted, T item) {
        // Reuse the dead slots rather than growing.
        if (deleted > 0 && array.size() == array.capacity())
            Compact(array, deleted);
        array.push_back(std::move(item));
    }

    // The near end of `near` when it holds live elements, else the far end
    // of `far`.
    static const T* PeekAt(const std::vector<T>& near, int32_t nearDeleted,
                           const std::vector<T>& far, int32_t farDeleted) {
        if (near.size() > static_cast<size_t>(nearDeleted))
            return &near.back();
        if (far.size() > static_cast<size_t>(farDeleted))
            return &far[static_cast<size_t>(farDeleted)];
        return nullptr;
    }
    static T PopAt(std::vector<T>& near, int32_t nearDeleted, std::vector<T>& far,
                   int32_t& farDeleted) {
        if (near.size() > static_cast<size_t>(nearDeleted)) {
            T item = std::move(near.back());
            near.pop_back();
            return item;
        }
        T item = std::move(far[static_cast<size_t>(farDeleted)]);
        ++farDeleted;
        return item;
    }

    template <class Get>
    bool TryGet(T& item, Get get) const {
        if (IsEmpty()) {
            item = T{};
            return false;
        }
        item = get();
        return true;
    }

    std::vector<T> front;
    std::vector<T> back;
    int32_t frontDeleted = 0;
    int32_t backDeleted = 0;
};
