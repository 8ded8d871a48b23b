/*
 * Holds the nine worn-item slots and, for the signed-in player, nine stored ids beside them.
 * Dressing or undressing changes the slots first and then raises an event. LocalPlayerView listens
 * to its own base events; its handlers update the ids, send a report and then raise the matching
 * LocalView event. SetWear and SetWearID each change one side with no event. The ids come first,
 * from the profile answer, and InitViewWithInventoryObjects fills the slots from them afterwards.
 */
#include "game/profile/player_view.h"

#include <cmath>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/json/json_read.h"
#include "engine/realtime/value.h"
#include "game/foundation/composite_format.h"
#include "game/profile/assemblage.h"
#include "game/profile/equipment_report.h"
#include "game/profile/inventory.h"
#include "game/profile/wear.h"

namespace {

// A type without a name is shown as its number, so the message still tells which value came in.
std::string KindName(KXWearType type) {
    const std::string_view name = KXWearTypeName(type);
    return name.empty() ? std::to_string(static_cast<int32_t>(type)) : std::string(name);
}

using engine::realtime::ObjectArray;
using engine::realtime::Value;

void Report(ObjectArray data) {
    equipment_report::Send(GameLogicChangeType::Wear, Value(std::move(data)));
}

}  // namespace

// [SECTION] PlayerView

bool PlayerView::HasSlot(KXWearType type) {
    // An enum can carry a number that names no kind, so the raw value is checked before Index
    // turns it into an array position: Hats (1) becomes 0 and Heads (9) becomes 8.
    const auto v = static_cast<int32_t>(type);
    return v >= 1 && v <= 9;
}

std::shared_ptr<Wear> PlayerView::operator[](KXWearType type) const {
    return HasSlot(type) ? _slots[static_cast<size_t>(Index(type))] : nullptr;
}

void PlayerView::SetWear(KXWearType type, std::shared_ptr<Wear> wear) {
    if (!HasSlot(type)) {
        engine::Log::Error(
            game::FormatComposite("Wear with type {0} does not exist.", KindName(type)));
        return;
    }
    _slots[static_cast<size_t>(Index(type))] = std::move(wear);
}

void PlayerView::DressUp(const std::shared_ptr<Wear>& dressed) {
    if (!dressed)
        return;
    // The old wear has to be read before SetWear overwrites the slot, because the event hands both
    // to the handlers.
    const std::shared_ptr<Wear> previous = (*this)[dressed->WearType()];
    SetWear(dressed->WearType(), dressed);
    OnDressUp(dressed, previous);
}

void PlayerView::Undress(const std::shared_ptr<Wear>& dressed) {
    if (!dressed)
        return;
    // This copy of the pointer keeps the wear alive for the event after the slot is emptied.
    const std::shared_ptr<Wear> occupant = (*this)[dressed->WearType()];
    if (occupant && dressed->Equals(occupant.get()))
        SetWear(dressed->WearType(), nullptr);
    OnUndress(occupant);
}

// The pieces go in through SetWear, which raises nothing, so the whole set makes one event instead
// of one per piece. Kinds the set does not cover keep their wear.
void PlayerView::DressUpAssemblage(const std::shared_ptr<Assemblage>& assemblage) {
    if (!assemblage)
        return;
    for (const auto& wear : assemblage->Wears())
        SetWear(wear->WearType(), wear);
    OnAssemblageDressedUp(assemblage);
}

void PlayerView::UndressupAssemblage(const std::shared_ptr<Assemblage>& assemblage) {
    if (!assemblage)
        return;
    // Each kind the set covers is emptied, whatever wear it holds at the time.
    for (const auto& wear : assemblage->Wears())
        SetWear(wear->WearType(), nullptr);
    OnAssemblageUndressedUp(assemblage);
}

void PlayerView::UndressAll() {
    for (auto& slot : _slots)
        slot.reset();
    OnUndressUpAll();
}

void PlayerView::DressUpAll() {
    if (OnDressUp.Empty())
        return;
    // The old wear is null because nothing is replaced. A LocalPlayerView has its own handler on
    // this event, so there every filled slot is also reported again.
    for (KXWearType kind : kKinds)
        if (const auto wear = (*this)[kind])
            OnDressUp(wear, nullptr);
}

// Compares with Equals and not by pointer, so a different object for the same item also counts as
// worn.
bool PlayerView::IsDressed(const Wear* wear) const {
    if (!wear || !HasSlot(wear->WearType()))
        return false;
    const auto held = (*this)[wear->WearType()];
    return held && held->Equals(wear);
}

bool PlayerView::IsTypeDressed(KXWearType type) const {
    const auto held = (*this)[type];
    return held && held->ItemID() != 0;
}

// [SECTION] LocalPlayerView

LocalPlayerView::LocalPlayerView(const nlohmann::json& view) {
    const engine::json::Context ctx("the profile answer", "view");
    // In kind order: Hats, Masks, Gloves, Shirts, Pants, Boots, Backpacks, Others, Heads.
    static constexpr std::array<const char*, 9> kKeys = {
        "hat", "mask", "gloves", "shirt", "pants", "boots", "backpack", "other", "head"};
    for (size_t i = 0; i < kKeys.size(); ++i) {
        // The id is read as a double and rounded, so 2.5 gives 2 and 3.5 gives 4.
        const double value = engine::json::Read<double>(view, kKeys[i], ctx);
        const double rounded = std::nearbyint(value);  // ties to even
        // The negated form also refuses NaN, which fails every comparison. The check has to come
        // before the cast, since casting a double outside the int32_t range is undefined
        // behaviour.
        if (!(rounded >= INT32_MIN && rounded <= INT32_MAX))
            ctx.Member(kKeys[i]).Fail("is out of range");
        _ids[i] = static_cast<int32_t>(rounded);
    }
    AttachOwnHandlers();
}

// The ids are listed in kind order, not in the order of the struct, which declares head second
// although Heads is the ninth kind.
LocalPlayerView::LocalPlayerView(const GameLogic::JSON::JSON_LocalUserTotalInfo::JSON_View& v)
    : _ids{v.hat, v.mask, v.gloves, v.shirt, v.pants, v.boots, v.backpack, v.other, v.head} {
    AttachOwnHandlers();
}

// Runs once, from the constructor; a second call would subscribe every handler again. The lambdas
// hold a bare this, and _own keeps their subscriptions in the same object, which cannot be copied.
void LocalPlayerView::AttachOwnHandlers() {
    _own += OnDressUp.Subscribe([this](const auto& n, const auto& o) { HandleOnDressUp(n, o); });
    _own += OnUndress.Subscribe([this](const auto& s) { HandleOnUndress(s); });
    _own += OnAssemblageDressedUp.Subscribe([this](const auto& a) { HandleAssemblageDressUp(a); });
    _own +=
        OnAssemblageUndressedUp.Subscribe([this](const auto& a) { HandleAssemblageUndressUp(a); });
    _own += OnUndressUpAll.Subscribe([this] { HandleOnUndressUpAll(); });
}

int32_t LocalPlayerView::GetWearID(KXWearType wearType) const {
    if (!HasSlot(wearType))
        throw std::invalid_argument(
            game::FormatComposite("Wear ID for wear type {0} does not exists", KindName(wearType)));
    return _ids[static_cast<size_t>(static_cast<int32_t>(wearType) - 1)];
}

// Unlike GetWearID, which throws, this ignores a kind without a slot.
void LocalPlayerView::SetWearID(int32_t wearID, KXWearType wearType) {
    if (HasSlot(wearType))
        _ids[static_cast<size_t>(static_cast<int32_t>(wearType) - 1)] = wearID;
}

// A stored id of 0 means nothing is worn and never matches. If the stored hat id is 12, an owned
// hat 12 fills the slot; without one, the slot stays as it was. SetWear raises no event, so
// restoring the view sends no report.
void LocalPlayerView::InitViewWithInventoryObjects() {
    const auto wears = Inventory::Instance()->Wears();
    for (const auto& wear : wears) {
        if (!wear || !HasSlot(wear->WearType()))
            continue;
        const int32_t id = GetWearID(wear->WearType());
        if (id != 0 && id == wear->ItemID())
            SetWear(wear->WearType(), wear);
    }
}

std::string LocalPlayerView::ToString() const {
    return game::FormatComposite(
        "[LocalPlayerView] HatID={0}, HeadID={1}, MaskID={2}, GlovesID={3}, ShirtID={4}, "
        "PantsID={5}, BootsID={6}, BackpackID={7}, OtherID={8}",
        HatID(), HeadID(), MaskID(), GlovesID(), ShirtID(), PantsID(), BootsID(), BackpackID(),
        OtherID());
}

void LocalPlayerView::HandleOnDressUp(const std::shared_ptr<Wear>& newWear,
                                      const std::shared_ptr<Wear>& oldWear) {
    if (!newWear) {
        engine::Log::Error("[LocalPlayerView] HandleOnDreesUp sender is not valid: ");
        return;
    }
    // The id is stored before the local event, so its handlers already read the new value from
    // HatID and the like.
    SetWearID(newWear->ItemID(), newWear->WearType());
    Report({Value(newWear->ItemID())});
    LocalViewOnDressUp(newWear, oldWear);
}

void LocalPlayerView::HandleOnUndress(const std::shared_ptr<Wear>& sender) {
    if (!sender) {
        engine::Log::Error("[LocalPlayerView] HandleOnUnDress sender is not valid: ");
        return;
    }
    SetWearID(0, sender->WearType());
    // An empty value alone would not tell which slot was cleared, so the kind follows it.
    Report({Value(), Value(static_cast<int32_t>(sender->WearType()))});
    LocalViewOnUnDress(sender);
}

// Reports nine ids in kKinds order, and a kind the set leaves alone repeats its stored id. For a
// set of only gloves 7, with hat 3 and no mask stored, the list starts 3, 0, 7.
void LocalPlayerView::HandleAssemblageDressUp(const std::shared_ptr<Assemblage>& assemblage) {
    ObjectArray data;
    for (KXWearType kind : kKinds) {
        int32_t id = GetWearID(kind);
        for (const auto& wear : assemblage->Wears())
            if (wear->WearType() == kind) {
                id = wear->ItemID();
                break;
            }
        SetWearID(id, kind);
        data.emplace_back(id);
    }
    Report(std::move(data));
    LocalViewOnAssemblageDressUp(assemblage);
}

void LocalPlayerView::HandleAssemblageUndressUp(const std::shared_ptr<Assemblage>& assemblage) {
    ObjectArray data;
    // Adds two entries per piece: a set of Hats (1) and Boots (6) gives empty, 1, empty, 6.
    for (const auto& wear : assemblage->Wears()) {
        SetWearID(0, wear->WearType());
        data.emplace_back();
        data.emplace_back(static_cast<int32_t>(wear->WearType()));
    }
    Report(std::move(data));
    LocalViewOnAssemblageUnressUp(assemblage);
}

// Uses the same pairs for all nine kinds, worn or not, so the report holds 18 entries.
void LocalPlayerView::HandleOnUndressUpAll() {
    ObjectArray data;
    for (KXWearType kind : kKinds) {
        SetWearID(0, kind);
        data.emplace_back();
        data.emplace_back(static_cast<int32_t>(kind));
    }
    Report(std::move(data));
    LocalViewOnUndressUpAll();
}
