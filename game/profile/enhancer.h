#pragma once
// A timed effect item, personal or of a clan.

#include <cstdint>

#include "game/profile/kx_item.h"

namespace GameLogic::JSON {
struct JSON_Enhancer : JSON_BaseItem {
    int32_t e_id = 0, iC = 0, ord = 0;
    int64_t eD = 0;
    static JSON_Enhancer Read(catalogue::Value value, const catalogue::KeyPath& at);
};
}  // namespace GameLogic::JSON

class Enhancer final : public KXItemWithDuration {
public:
    explicit Enhancer(const GameLogic::JSON::JSON_Enhancer& record);

    KXItemType ItemType() const override { return KXItemType::ENHANCER; }
    void SetLocalization() override;
    // Enhancers work while owned; no slot holds them.
    bool IsUsedByLocalUser() const override { return false; }
    bool IsClan() const { return isClan; }

    bool Equals(const Enhancer* other) const { return other && other->itemID == itemID; }

private:
    bool isClan = false;
};
