#pragma once
// Heap queues over values that compare themselves three-way: MaxQueue keeps
// the largest element at the root, MinQueue the smallest. The heap lives in
// one array in level order (children of i at 2i+1 and 2i+2).
//
// Ties: an element never moves past an equal parent, so of equal elements
// the one enqueued first stays at the root; when both children are equal
// and both beat their parent, the left one moves up. The storage grows to
// capacity * 2 + 1 (0, 1, 3, 7, 15, ...) and is cut to exactly Count after
// every removal.

#include <compare>
#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

template <class T>
class PriorityQueue {
public:
    static constexpr int32_t INNER_CAPACITY = 0;
    static constexpr int32_t GROW_AMOUNT = 2;
    static constexpr int32_t MIN_GROW = 1;

    virtual ~PriorityQueue() = default;

    int32_t Count() const { return _tail; }
    int32_t Capacity() const { return _capacity; }

    void Enqueue(T item) {
        if (_tail == _capacity)
            Grow();
        _linearImplemenatation[_tail] = std::move(item);
        ++_tail;
        BubbleUp(_tail - 1);
    }

    // The root; the default value when empty.
    T PeekRoot() const { return _tail > 0 ? _linearImplemenatation[0] : T{}; }

    // Removes and returns the root. The queue must not be empty.
    T DequeueRoot() {
        if (_tail == 0)
            throw std::out_of_range("DequeueRoot of an empty queue");
        T result = std::move(_linearImplemenatation[0]);
        --_tail;
        Swap(0, _tail);
        Reduce();
        BubbleDown(0);
        return result;
    }

    // Removes and returns the last element in level order (no priority).
    T DequeueTail() {
        if (_tail == 0)
            throw std::out_of_range("DequeueTail of an empty queue");
        --_tail;
        T result = std::move(_linearImplemenatation[_tail]);
        Reduce();
        return result;
    }

    // The first queued element in storage order that matches; the default
    // value when none does or no predicate is given.
    T Find(const std::function<bool(const T&)>& predicate) const {
        if (!predicate)
            return T{};
        for (int32_t i = 0; i < _tail; ++i)
            if (predicate(_linearImplemenatation[i]))
                return _linearImplemenatation[i];
        return T{};
    }

    // Removes the first queued element equal to item.
    void Remove(const T& item) requires std::equality_comparable<T> {
        for (int32_t i = 0; i < _tail; ++i) {
            if (_linearImplemenatation[i] == item) {
                RemoveAt(i);
                Reduce();
                return;
            }
        }
    }

    // Removes every queued element that matches, then puts the rest back
    // into heap order.
    void RemoveAll(const std::function<bool(const T&)>& predicate) {
        if (!predicate)
            return;
        std::vector<T> kept;
        kept.reserve(static_cast<size_t>(_tail));
        for (int32_t i = 0; i < _tail; ++i)
            if (!predicate(_linearImplemenatation[i]))
                kept.push_back(std::move(_linearImplemenatation[i]));
        if (static_cast<int32_t>(kept.size()) == _tail) {
            // Nothing matched; moved-from values are put back untouched.
            for (int32_t i = 0; i < _tail; ++i)
                _linearImplemenatation[i] = std::move(kept[i]);
            return;
        }
        TakeArray(std::move(kept));
    }

    void Clear() {
        _tail = 0;
        _capacity = 0;
        _linearImplemenatation = {};
    }

protected:
    PriorityQueue() = default;

    // True when a may stand above b.
    virtual bool precedence(const T& a, const T& b) const = 0;

    // For the constructors of the orders: an array becomes the storage (moved
    // in, not copied) and is put into heap order. Not in the base's
    // constructor, where the order is not known yet.
    void TakeArray(std::vector<T>&& array) {
        _linearImplemenatation = std::move(array);
        RestoreProperties();
    }
    template <class Range>
    void EnqueueAll(const Range& collection) {
        for (const auto& item : collection)
            Enqueue(item);
    }

    static int32_t GetLeftChild(int32_t i) { return 2 * i + 1; }
    static int32_t GetRightChild(int32_t i) { return 2 * i + 2; }
    static int32_t GetParentIndex(int32_t i) { return (i + 1) / 2 - 1; }

private:
    void Grow() {
        const int32_t capacity = _capacity * GROW_AMOUNT + MIN_GROW;
        std::vector<T> storage(static_cast<size_t>(capacity));
        for (int32_t i = 0; i < _tail; ++i)
            storage[i] = std::move(_linearImplemenatation[i]);
        _linearImplemenatation = std::move(storage);
        _capacity = capacity;
    }

    // Exactly Count slots, holding the queued elements.
    void Reduce() {
        std::vector<T> storage;
        storage.reserve(static_cast<size_t>(_tail));
        for (int32_t i = 0; i < _tail; ++i)
            storage.push_back(std::move(_linearImplemenatation[i]));
        _linearImplemenatation = std::move(storage);
        _capacity = _tail;
    }

    void Swap(int32_t a, int32_t b) {
        using std::swap;
        swap(_linearImplemenatation[a], _linearImplemenatation[b]);
    }

    void BubbleUp(int32_t i) {
        while (i > 0) {
            const int32_t parent = GetParentIndex(i);
            if (precedence(_linearImplemenatation[parent], _linearImplemenatation[i]))
                return;
            Swap(parent, i);
            i = parent;
        }
    }

    int32_t GetPrecideChild(int32_t winner, int32_t child) const {
        if (child < _tail &&
            !precedence(_linearImplemenatation[winner], _linearImplemenatation[child]))
            return child;
        return winner;
    }
    int32_t GetPrecidence(int32_t i) const {
        return GetPrecideChild(GetPrecideChild(i, GetLeftChild(i)), GetRightChild(i));
    }

    void BubbleDown(int32_t i) {
        for (;;) {
            const int32_t winner = GetPrecidence(i);
            if (winner == i)
                return;
            Swap(i, winner);
            i = winner;
        }
    }

    void RestoreProperties() {
        _tail = static_cast<int32_t>(_linearImplemenatation.size());
        _capacity = _tail;
        for (int32_t i = GetParentIndex(_tail - 1); i >= 0; --i)
            BubbleDown(i);
    }

    // Takes the last element into slot i and puts it where it belongs; the
    // freed slot is left holding the default value until the next Reduce.
    void RemoveAt(int32_t i) {
        --_tail;
        if (i != _tail) {
            _linearImplemenatation[i] = std::move(_linearImplemenatation[_tail]);
            _linearImplemenatation[_tail] = T{};
            BubbleUp(i);
            BubbleDown(i);
        } else {
            _linearImplemenatation[_tail] = T{};
        }
    }

    int32_t _capacity = INNER_CAPACITY;
    int32_t _tail = 0;
    std::vector<T> _linearImplemenatation;
};

namespace detail_priority_queue {
// A range of T that is not the array form (std::vector<T>).
template <class R, class T>
concept Collection = requires(const R& r) {
    { *std::begin(r) } -> std::convertible_to<const T&>;
    std::end(r);
}
&&!std::same_as<std::remove_cvref_t<R>, std::vector<T>>;
}  // namespace detail_priority_queue

template <class T>
requires std::three_way_comparable<T>
class MaxQueue final : public PriorityQueue<T> {
public:
    // From an array: it becomes the storage and is heap-ordered in place.
    explicit MaxQueue(std::vector<T> array) { this->TakeArray(std::move(array)); }
    // From a collection: each element enqueued in order.
    template <detail_priority_queue::Collection<T> Range>
    explicit MaxQueue(const Range& collection) {
        this->EnqueueAll(collection);
    }
    MaxQueue(std::initializer_list<T> collection) { this->EnqueueAll(collection); }

protected:
    bool precedence(const T& a, const T& b) const override { return (a <=> b) >= 0; }
};

template <class T>
requires std::three_way_comparable<T>
class MinQueue final : public PriorityQueue<T> {
public:
    MinQueue() = default;
    explicit MinQueue(std::vector<T> array) { this->TakeArray(std::move(array)); }
    template <detail_priority_queue::Collection<T> Range>
    explicit MinQueue(const Range& collection) {
        this->EnqueueAll(collection);
    }
    MinQueue(std::initializer_list<T> collection) { this->EnqueueAll(collection); }

protected:
    bool precedence(const T& a, const T& b) const override { return (a <=> b) <= 0; }
};
