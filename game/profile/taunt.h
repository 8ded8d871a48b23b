#pragma once
// A gesture: it restores health, has a cooldown and may be timed. A taunt
// carries no modifiers; its "val" is its heal amount.

#include <cstdint>

#include "game/profile/kx_item.h"

namespace GameLogic::JSON {
struct JSON_Taunt : JSON_BaseItem {
    int16_t t_id = 0;
    int16_t ord = 0;
    int64_t eD = 0;
    int64_t dur = 0;
    static JSON_Taunt Read(catalogue::Value value, const catalogue::KeyPath& at);
};
}  // namespace GameLogic::JSON

class Taunt final : public KXItemWithDuration {
public:
    explicit Taunt(const GameLogic::JSON::JSON_Taunt& record);

    void ParseValuesFromJsonStr(std::string_view) override {}
    bool IsDefault() const override { return itemID == 1; }
    KXItemType ItemType() const override { return KXItemType::TAUNT; }
    void SetLocalization() override;
    // In one of the local player's taunt slots.
    bool IsUsedByLocalUser() const override;

    int32_t HealHPCount = 0;
    int64_t CooldownSec = 0;

    bool Equals(const Taunt* other) const { return other && other->itemID == itemID; }
};
