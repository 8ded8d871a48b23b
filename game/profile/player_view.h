#pragma once
// The worn-items model: one slot per wear kind, each holding the shop
// catalogue's wear or nothing, and events for every change. A plain view
// only announces; the signed-in player's view (LocalPlayerView, held by
// LocalUser) also keeps the worn id of each kind, reports every change to
// the game-logic server (change kind Wear) and then raises its local events,
// which the profile, the wear windows and the stat summary follow.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/event.h"
#include "game/profile/kx_item.h"

class Assemblage;
class Wear;

class PlayerView {
public:
    using PlayerViewDressupEventHandler =
        engine::Event<const std::shared_ptr<Wear>&, const std::shared_ptr<Wear>&>;
    using PlayerViewUndressEventHandler = engine::Event<const std::shared_ptr<Wear>&>;
    using AssemblageEvent = engine::Event<const std::shared_ptr<Assemblage>&>;

    // The nine kinds in the order every pass uses: Hats (1) to Heads (9).
    static constexpr std::array<KXWearType, 9> kKinds = {
        KXWearType::Hats,      KXWearType::Masks,  KXWearType::Gloves,
        KXWearType::Shirts,    KXWearType::Pants,  KXWearType::Boots,
        KXWearType::Backpacks, KXWearType::Others, KXWearType::Heads};
    static bool HasSlot(KXWearType type);

    PlayerView() = default;
    virtual ~PlayerView() = default;
    PlayerView(const PlayerView&) = delete;
    PlayerView& operator=(const PlayerView&) = delete;

    PlayerViewDressupEventHandler OnDressUp;
    PlayerViewUndressEventHandler OnUndress;
    AssemblageEvent OnAssemblageDressedUp;
    AssemblageEvent OnAssemblageUndressedUp;
    engine::Event<> OnUndressUpAll;

    // The wear in a kind's slot; none for a kind without a slot.
    std::shared_ptr<Wear> operator[](KXWearType type) const;
    // Stores without an event; logs "Wear with type {0} does not exist." for
    // a kind without a slot.
    void SetWear(KXWearType type, std::shared_ptr<Wear> wear);

    void DressUp(const std::shared_ptr<Wear>& dressed);
    // Empties the slot only when it holds that wear; raises with whatever
    // the slot held in every case.
    void Undress(const std::shared_ptr<Wear>& dressed);
    void DressUpAssemblage(const std::shared_ptr<Assemblage>& assemblage);
    void UndressupAssemblage(const std::shared_ptr<Assemblage>& assemblage);
    void UndressAll();
    // Re-announces every filled slot as put on (only with a dress handler).
    void DressUpAll();

    // The kind's slot holds a wear with the same item id.
    bool IsDressed(const Wear* wear) const;
    bool IsDressed(const std::shared_ptr<Wear>& wear) const { return IsDressed(wear.get()); }
    // The kind's slot holds a wear whose item id is not 0.
    bool IsTypeDressed(KXWearType type) const;

private:
    static int32_t Index(KXWearType type) { return static_cast<int32_t>(type) - 1; }
    std::array<std::shared_ptr<Wear>, 9> _slots;
};

namespace GameLogic::JSON::JSON_LocalUserTotalInfo {
struct JSON_View {
    int32_t hat = 0, head = 0, mask = 0, gloves = 0, shirt = 0, pants = 0, boots = 0, backpack = 0,
            other = 0;
};
}  // namespace GameLogic::JSON::JSON_LocalUserTotalInfo

class LocalPlayerView final : public PlayerView {
public:
    // From the profile answer's "view" object: the nine ids as numbers,
    // rounded to the nearest (ties to even). A missing or mistyped key
    // throws (engine::json::Error), failing the profile load.
    explicit LocalPlayerView(const nlohmann::json& view);
    explicit LocalPlayerView(const GameLogic::JSON::JSON_LocalUserTotalInfo::JSON_View& view);

    PlayerViewDressupEventHandler LocalViewOnDressUp;
    PlayerViewUndressEventHandler LocalViewOnUnDress;
    AssemblageEvent LocalViewOnAssemblageDressUp;
    AssemblageEvent LocalViewOnAssemblageUnressUp;
    engine::Event<> LocalViewOnUndressUpAll;

    // Puts on every owned wear whose id is the stored id of its kind.
    void InitViewWithInventoryObjects();
    // Throws "Wear ID for wear type {0} does not exists" for a kind without a slot.
    int32_t GetWearID(KXWearType wearType) const;
    void SetWearID(int32_t wearID, KXWearType wearType);

    int32_t HatID() const { return _ids[0]; }
    int32_t MaskID() const { return _ids[1]; }
    int32_t GlovesID() const { return _ids[2]; }
    int32_t ShirtID() const { return _ids[3]; }
    int32_t PantsID() const { return _ids[4]; }
    int32_t BootsID() const { return _ids[5]; }
    int32_t BackpackID() const { return _ids[6]; }
    int32_t OtherID() const { return _ids[7]; }
    int32_t HeadID() const { return _ids[8]; }

    // "[LocalPlayerView] HatID={0}, HeadID={1}, MaskID={2}, GlovesID={3}, ShirtID={4}, PantsID={5},
    // BootsID={6}, BackpackID={7}, OtherID={8}"
    std::string ToString() const;

private:
    void AttachOwnHandlers();
    void HandleOnDressUp(const std::shared_ptr<Wear>& newWear,
                         const std::shared_ptr<Wear>& oldWear);
    void HandleOnUndress(const std::shared_ptr<Wear>& sender);
    void HandleAssemblageDressUp(const std::shared_ptr<Assemblage>& assemblage);
    void HandleAssemblageUndressUp(const std::shared_ptr<Assemblage>& assemblage);
    void HandleOnUndressUpAll();

    std::array<int32_t, 9> _ids{};  // by kind, Hats first
    engine::Subscriptions _own;
};
