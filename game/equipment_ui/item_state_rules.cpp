/*
 * Snapshots an item's state into flags, from which the other functions derive the state views,
 * markers and level-gated visibility without touching the item again.
 */
#include "game/equipment_ui/item_state_rules.h"

#include "game/profile/kx_item.h"

namespace GameUI {

ItemStateFlags ItemStateFlags::Of(const KXItem& item) {
    ItemStateFlags f;
    f.E = item.IsUsedByLocalUser();
    f.B = item.IsBuyed;
    f.D = item.ItemType() == KXItemType::WEAPON && item.IsDefault();
    f.L = item.IsLocked();
    f.P = item.BlueprintRel() != nullptr;
    return f;
}

ItemStateViews StateViewsOf(ItemStateKind kind, const ItemStateFlags& f) {
    ItemStateViews v;
    switch (kind) {
        case ItemStateKind::Weapon:
            // With L and P set and the rest clear, a weapon gets blueprint alone, not locked.
            v.locked = f.L && !f.E && !f.O() && !f.P;
            v.purchasable = !f.L && !f.O() && !f.E;
            v.equipped = f.E;
            v.owned = f.O() && !f.E;
            v.blueprint = !f.O() && !f.E && f.P;
            break;
        case ItemStateKind::Wear:
            // Set before the shared cases; unlike a weapon, a wear with only L and P set gets both
            // blueprint and locked.
            v.blueprint = !f.E && !f.B && f.P;
            [[fallthrough]];
        case ItemStateKind::WeaponPart:
        case ItemStateKind::Boost:
            v.locked = f.L && !f.E && !f.B;
            v.purchasable = !f.E && !f.B && !f.L;
            v.equipped = f.E;
            v.owned = f.B && !f.E;
            break;
    }
    return v;
}

ItemMarkers MarkersOf(const ItemStateFlags& f) {
    // Positional: the order must match ItemMarkers' fields.
    return {f.B && !f.E, f.E, !f.E && !f.B && f.L};
}

bool LevelGatedObjectsShown(const ItemStateFlags& f) {
    // False only when L is set and both B and E are clear.
    return !(f.L && !f.B) || f.E;
}

}  // namespace GameUI
