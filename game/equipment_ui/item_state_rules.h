#pragma once
// The state rules of the equipment windows: which state views an info
// panel shows for an item of each kind, and which markers its list entry
// shows, from the item's flags read off the live catalogue object.

#include <string>

class KXItem;

namespace GameUI {

struct ItemStateFlags {
    bool E = false;  // in use by the player
    bool B = false;  // bought
    bool D = false;  // a default weapon
    bool L = false;  // the player's level below the item's
    bool P = false;  // has a blueprint

    bool O() const { return B || D; }
    // Read from the item; D only for weapons.
    static ItemStateFlags Of(const KXItem& item);
};

struct ItemStateViews {
    bool locked = false;
    bool purchasable = false;
    bool equipped = false;
    bool owned = false;
    bool blueprint = false;
    bool noItem = false;
    bool operator==(const ItemStateViews&) const = default;
};

enum class ItemStateKind { Weapon, WeaponPart, Wear, Boost };

ItemStateViews StateViewsOf(ItemStateKind kind, const ItemStateFlags& f);

struct ItemMarkers {
    bool owned = false;
    bool equipped = false;
    bool locked = false;
    bool operator==(const ItemMarkers&) const = default;
};

// The owned marker reads B alone: a default weapon never bought shows none.
ItemMarkers MarkersOf(const ItemStateFlags& f);

// Level-gated characteristic objects: shown unless the item is locked by
// level and not bought, then only while it is in use.
bool LevelGatedObjectsShown(const ItemStateFlags& f);

}  // namespace GameUI
