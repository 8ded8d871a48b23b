#pragma once
// A piece of clothing or armour of one wear kind (one wear slot per kind).

#include <cstdint>
#include <memory>

#include "game/profile/kx_item.h"

namespace GameLogic::JSON {
struct JSON_Wear : JSON_BaseItem {
    int32_t w_id = 0;
    int16_t wt = 0;
    int16_t ord = 0;

    static JSON_Wear Read(catalogue::Value value, const catalogue::KeyPath& at);
};
}  // namespace GameLogic::JSON

class Wear final : public KXItem, public IPartOfAssemblage, public IUpgradableKXItem {
public:
    explicit Wear(const GameLogic::JSON::JSON_Wear& record);

    std::string ResourcesModelPath() const override;
    KXItemType ItemType() const override { return KXItemType::WEAR; }
    void SetLocalization() override;
    bool Enabled() const override { return enabled; }
    uint32_t NeedLvl() const override { return nlvl; }

    KXWearType WearType() const { return wt; }
    // Only kind Others has a model of its own.
    bool HasItsOwnModel() const { return wt == KXWearType::Others; }

    bool CanBeUpgradedToNextLevel() const override;
    std::shared_ptr<BaseUpgrade> Upgrade() const override { return upgrade; }
    void SetUpgrade(std::shared_ptr<BaseUpgrade> u) override { upgrade = std::move(u); }
    std::shared_ptr<Assemblage> AssemblageRel() const override { return _assemblageRel.lock(); }
    void SetAssemblageRel(const std::shared_ptr<Assemblage>& set) override { _assemblageRel = set; }

    // Dressed on the local player's view.
    bool IsUsedByLocalUser() const override;
    void EquipToLocalUser() override;

    bool Equals(const Wear* other) const { return other && other->itemID == itemID; }

private:
    KXWearType wt = KXWearType::Others;
    std::shared_ptr<BaseUpgrade> upgrade;
    std::weak_ptr<Assemblage> _assemblageRel;
};
