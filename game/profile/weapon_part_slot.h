#pragma once
// The six part slots of one weapon, one per part type (optic 1 .. skin 6).
// The local variant belongs to a catalogue weapon and changes the signed-in
// player's parts: the slot changes at once, the web API is told, and only a
// true answer is reported to the game-logic server; a false answer, or a
// request that fails for good, puts the previous part back. One request per
// weapon is under way at a time: a change asked for meanwhile is refused
// with its event (success false), so a waiting window is never stuck.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/event.h"
#include "game/profile/weapon_part.h"

class Weapon;
namespace GameLogic::JSON {
struct JSON_InventoryWeapon;
}

class WeaponPartSlot {
public:
    static constexpr int32_t MAX_SLOT = 6;
    using PartPtr = std::shared_ptr<WeaponPart>;

    virtual ~WeaponPartSlot() = default;

    PartPtr GetWeaponPart(int32_t slot) const;
    int32_t WeaponPartID(int32_t slot) const;
    static int32_t GetWeaponPartID(const WeaponPart* wp) { return wp ? wp->PartID() : 0; }
    PartPtr GetEquippedWeaponPart(WeaponPart::Type type) const;
    bool IsSet(const WeaponPart* wp) const;
    bool IsSet(WeaponPart::Type partType) const;
    // The inventory's s1..s6: s1 always fills the optic slot, whatever the
    // found part's own type.
    void Parse(const GameLogic::JSON::JSON_InventoryWeapon& invWpn);
    void FindInShopAndSet(int32_t partID, int32_t slot);
    bool SetSlot(const PartPtr& newW);
    bool SetSlot(const PartPtr& newW, PartPtr& prevWP, bool& isChangeIDs);
    bool ResetSlot(const WeaponPart& wp, bool& isChangeIDs);
    virtual std::string ToString() const;

protected:
    static int32_t SlotOf(WeaponPart::Type type);
    std::array<PartPtr, MAX_SLOT> _parts{};
};

class LocalWeaponPartSlot final : public WeaponPartSlot {
public:
    // Raised once per answered (or finally failed) request.
    using SetWeaponPart = engine::Event<const Weapon*, const PartPtr&, const PartPtr&, bool>;
    using UnsetWeaponPart = engine::Event<const Weapon*, const PartPtr&, bool>;

    explicit LocalWeaponPartSlot(const Weapon& wpn);
    ~LocalWeaponPartSlot() override;

    SetWeaponPart OnSet;      // weapon, new part, previous part, success
    UnsetWeaponPart OnUnset;  // weapon, removed part, success

    // True when the call raises its event: at once (a request of this weapon
    // is under way, so this one is refused) or with the answer. False when it
    // changes, sends and raises nothing (a part that does not fit or is not set).
    bool Set(const PartPtr& part);
    bool Unset(const PartPtr& part);
    bool RequestPending() const { return _pending; }

private:
    void Send(std::function<void(bool ok, const std::string& answer)> done);
    void OnWeaponPartHasBeenSet(bool ok, const std::string& answer, const PartPtr& newPart,
                                const PartPtr& prevPart);
    void OnWeaponPartHasBeenUnset(bool ok, const std::string& answer, const PartPtr& part);

    const Weapon& _wpn;
    bool _pending = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
