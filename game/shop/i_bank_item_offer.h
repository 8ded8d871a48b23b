#pragma once
// What the offer banners ask of every offer to pick the most attractive:
// a discount worth advertising, the discount compared with another's, and
// the "hit" marker.

#include <cstdint>

template <class T>
class IBankItemOffer {
public:
    virtual ~IBankItemOffer() = default;
    virtual bool IsMainOffer() const = 0;
    // Negative when this offer's discount is smaller.
    virtual int32_t CompareByMainValue(const T& other) const = 0;
    virtual bool IsSecondOffer() const = 0;
};

// The ordinary three-way comparison.
template <class N>
int32_t CompareValues(N a, N b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}
