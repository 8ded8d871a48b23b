#pragma once
// A consumable held as a count and put into a booster slot.

#include <cstdint>

#include "game/profile/kx_item.h"

namespace GameLogic::JSON {
struct JSON_Booster : JSON_BaseItem {
    int32_t id = 0, bt = 0, bv = 0, bti = 0, bc = 0, bs = 0, ord = 0;
    static JSON_Booster Read(catalogue::Value value, const catalogue::KeyPath& at);
};
}  // namespace GameLogic::JSON

class Booster final : public KXItem {
public:
    enum class Type : int32_t { None = 0, First_AidKit = 1 };

    explicit Booster(const GameLogic::JSON::JSON_Booster& record);

    std::string ToString() const override;
    KXItemType ItemType() const override { return KXItemType::BOOSTERS; }
    void SetLocalization() override;
    // In the local player's booster slot of its number.
    bool IsUsedByLocalUser() const override;

    // The count becomes `value`, or grows by it with `add`, kept in 16 bits
    // (wrapping); owned exactly while the stored count is above 0.
    void ChangeCount(int16_t value, bool add);
    int16_t Count() const { return count; }
    int32_t Slot = 0;
    int32_t CooldownMillisec = 0;
    Type BoosterType = Type::None;
    int32_t Value = 0;

private:
    int16_t count = 0;
};
