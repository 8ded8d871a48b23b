/*
 * Implements what all catalogue items share: enum names, the common record members, construction
 * from a record, the lazily loaded icon, the level lock, and the duration of timed items.
 * ReadBaseMember fills a JSON_BaseItem one key at a time, and the KXItem constructor then turns
 * that record into item state. Timed items also depend on the inventory, whose server time turns
 * an end time into time left.
 */
#include "game/profile/kx_item.h"

#include <stdexcept>

#include "engine/resources/resources.h"
#include "game/foundation/composite_format.h"
#include "game/foundation/stable_hash.h"
#include "game/profile/inventory.h"
#include "game/profile/local_user.h"

namespace {
// Stored as pairs because the enum has gaps: 6 and 8 have no member, so the value cannot serve as
// an index.
constexpr std::pair<KXItemType, std::string_view> kItemTypeNames[] = {
    {KXItemType::NONE, "NONE"},
    {KXItemType::WEAPON, "WEAPON"},
    {KXItemType::ENHANCER, "ENHANCER"},
    {KXItemType::WEAR, "WEAR"},
    {KXItemType::TAUNT, "TAUNT"},
    {KXItemType::BLUEPRINT, "BLUEPRINT"},
    {KXItemType::GRENADE, "GRENADE"},
    {KXItemType::ASEEMBLAGE, "ASEEMBLAGE"},
    {KXItemType::WEAPONPART, "WEAPONPART"},
    {KXItemType::BOOSTERS, "BOOSTERS"},
};
// Indexed directly by the enum value, so the order must follow KXWearType; a new kind also needs
// the bound of 10 in KXWearTypeName raised.
constexpr std::string_view kWearTypeNames[] = {"None",  "Hats",  "Masks",     "Gloves", "Shirts",
                                               "Pants", "Boots", "Backpacks", "Others", "Heads"};
}  // namespace

std::string_view KXItemTypeName(KXItemType type) {
    for (const auto& [t, n] : kItemTypeNames)
        if (t == type)
            return n;
    return {};
}

std::optional<KXItemType> KXItemTypeFromName(std::string_view name) {
    for (const auto& [t, n] : kItemTypeNames)
        if (n == name)
            return t;
    return std::nullopt;
}

std::string_view KXWearTypeName(KXWearType type) {
    const auto i = static_cast<int32_t>(type);
    return i >= 0 && i < 10 ? kWearTypeNames[i] : std::string_view{};
}

std::string_view ItemStateTypeName(ItemStateType type) {
    static constexpr std::string_view kNames[] = {"Disable", "Enable", "Upgrade", "OnlyInChest",
                                                  "OnlyInBank"};
    const auto i = static_cast<int32_t>(type);
    return i >= 0 && i < 5 ? kNames[i] : std::string_view{};
}

namespace GameLogic::JSON {

bool JSON_BaseItem::ReadBaseMember(std::string_view key, catalogue::Value value,
                                   const catalogue::KeyPath& at) {
    // Each call handles one member, so the order of keys in a record does not matter, and a key
    // that never comes leaves its field at the default.
    if (key == "sn")
        catalogue::Read(value, sn, at);
    else if (key == "sname")
        catalogue::Read(value, sname, at);
    else if (key == "val")
        catalogue::Read(value, val, at);
    else if (key == "sc")
        sc = JSON_ShopCost::Read(value, at);
    else if (key == "psc")
        psc = JSON_ShopCost::Read(value, at);
    else if (key == "d")
        catalogue::Read(value, d, at);
    else if (key == "p")
        catalogue::Read(value, p, at);
    else if (key == "rar")
        catalogue::Read(value, rar, at);
    else if (key == "ena")
        catalogue::Read(value, ena, at);
    else if (key == "nlvl")
        catalogue::Read(value, nlvl, at);
    else
        return false;
    return true;
}

}  // namespace GameLogic::JSON

KXItem::KXItem() = default;

KXItem::KXItem(const GameLogic::JSON::JSON_BaseItem& r, bool readValues) {
    descAdditional.clear();
    icoFileName.clear();
    order = 9999;
    // The two names have opposite preferences. With "sn" = "a" and "sname" = "b", ReadValues is
    // given "a" while the item keeps "b" as its system name; if only one is filled, both uses get
    // that one.
    const std::string_view systemName =
        !r.sn.empty() ? std::string_view(r.sn) : std::string_view(r.sname);
    if (readValues)
        ReadValues(r.val, "ctor(JSON_BaseItem)", systemName);
    if (!r.sname.empty())
        sname = r.sname;
    else if (!r.sn.empty())
        sname = r.sn;
    discount = r.d;
    isHit = r.p;
    nlvl = r.nlvl;
    // The number is cast unchecked: an "ena" of 9 is kept as the state, leaves the item disabled
    // and has an empty state name.
    state = static_cast<ItemStateType>(r.ena);
    // Disable and Upgrade start as not enabled; an item in either state becomes enabled only
    // through SetEnabled, as when the inventory adds it to an owned list.
    enabled = state == ItemStateType::Enable || state == ItemStateType::OnlyInChest ||
              state == ItemStateType::OnlyInBank;
    rarityType = static_cast<ItemRarityType>(r.rar);
    // A missing price reads as a record of zeros, which offers no term.
    shop_cost.emplace(r.sc.value_or(GameLogic::JSON::JSON_ShopCost{}));
    // Both prices are now set, so Shop_Cost() and PrevShop_Cost() give non-null pointers even for
    // a record without prices; a default-constructed item starts with null ones.
    prev_shop_cost.emplace(r.psc.value_or(GameLogic::JSON::JSON_ShopCost{}));
}

std::string KXItem::ToString() const {
    return game::FormatComposite(
        "[KXItem] SystemName={0}, ItemID={1}, Enabled={2}, IsBuyed={3}, IsNewAdded={4}, "
        "NeedLvl={5}, ItemType={6}, State={7}, RarityType={8}, IsContainedInAnyBankSet={9}",
        sname, ItemID(), Enabled(), IsBuyed, newAdded, NeedLvl(), KXItemTypeName(ItemType()),
        ItemStateTypeName(state), ItemRarityTypeName(rarityType), IsContainedInAnyBankSet());
}

bool KXItem::IsUsedByLocalUser() const {
    throw std::logic_error("KXItem.IsUsedByLocalUser() have not implemented.");
}

void KXItem::EquipToLocalUser() {
    throw std::logic_error("KXItem.EquipToLocalUser() have not implemented.");
}

std::shared_ptr<const engine::Texture> KXItem::Ico() {
    if (ico)
        return ico;
    if (!icoFileName.empty())
        ico = engine::Resources::LoadTexture(icoFileName);
    // Reached for an empty path as well as a failed load. The error icon is then cached like any
    // other, so the item's own path is not tried again until UnloadIco.
    if (!ico)
        ico = engine::Resources::LoadTexture(ERROR_ICON_PATH);
    return ico;
}

void KXItem::UnloadIco() {
    if (ico)
        engine::Resources::UnloadAsset(ico);
    // Without this reset, Ico() would keep returning the texture just released instead of loading
    // it again.
    ico.reset();
}

bool KXItem::IsLocked(int32_t localUserLevel) const {
    // Both sides are widened because comparing int32_t with uint32_t directly would turn a level
    // of -1 into 4294967295 and unlock everything. A level equal to the requirement is enough: 5
    // against 5 is not locked.
    return static_cast<int64_t>(localUserLevel) < static_cast<int64_t>(nlvl);
}

bool KXItem::IsLocked() const {
    return IsLocked(LocalUser::Level());
}

std::shared_ptr<KXItem> KXItem::Clone(const KXItem& item) {
    // Copies only the KXItem part: a derived item passed here comes back as a plain KXItem whose
    // ItemType() is NONE. Flags set on the copy later do not reach the shared original.
    return std::make_shared<KXItem>(item);
}

// [SECTION] KXItemWithDuration

int32_t KXItemWithDuration::GetHashCode() const {
    // Added as unsigned so that overflow wraps; in signed arithmetic it would be undefined. A name
    // hash of 2147483647 with id 1 gives -2147483648.
    const auto sum = static_cast<int32_t>(static_cast<uint32_t>(game::StableHash(name)) +
                                          static_cast<uint32_t>(itemID));
    return _duration ? sum ^ _duration->GetHashCode() : sum;
}

void KXItemWithDuration::SetDurationFromEnd(int64_t endUnixSeconds) {
    // Zero means no end was given; a duration already set stays as it is.
    if (endUnixSeconds == 0)
        return;
    // The server time must be known first: while it is still 0, the time left equals the whole end
    // timestamp. The subtraction is signed 64-bit, so an end of 1000 at server time 1060 gives -60
    // and does not wrap.
    _duration = std::make_shared<Duration>(
        endUnixSeconds - static_cast<int64_t>(Inventory::Instance()->ServerTime()), endUnixSeconds);
}

// [SECTION] ItemLocalization

std::string ItemLocalization::GetName(KXWearType type) {
    const auto i = static_cast<int32_t>(type);
    if (i < 1 || i > 9)
        return "unkown";
    return "Wear/" + std::string(KXWearTypeName(type));
}

std::string ItemLocalization::GetName(WeaponType type) {
    const auto i = static_cast<int32_t>(type);
    // The accepted values are not contiguous: 1 to 11, then BOMB_LAUNCHER on its own.
    if ((i >= 1 && i <= 11) || type == WeaponType::BOMB_LAUNCHER)
        return "Weapon/" + std::string(WeaponTypeName(type));
    return "unkown";
}
