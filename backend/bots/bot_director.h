#pragma once
// The bots of the local battle servers: it seats bot players in every room a
// human makes, up to the room's fill (bot_settings.h), unseats one for each
// human who joins and drops them all when the last human leaves. Each room's
// bots draw from that room's seed and read the servers' clock, so one seed
// and one run of the clock replay one battle.
//
// Navigation meshes are cut once per map for the life of the director (one
// per backend process) and shared by every room on that map.
// Not thread-safe on its own: the battle servers call it under their lock,
// and the read-outs are for the thread that services the backend.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "backend/battle/battle_map.h"
#include "backend/battle/seated_members.h"
#include "backend/battle/weapon_rules.h"
#include "backend/bots/bot_player.h"
#include "backend/bots/bot_settings.h"
#include "backend/bots/nav_mesh.h"

namespace backend::bots {

// Bots' user ids start here, far above the store's accounts.
inline constexpr uint32_t kBotUserBase = 0x70000000u;

class BotDirector final : public battle::SeatedMembers {
public:
    // The maps folder holds "<name>/map.json" (the meshes are cut from it);
    // `maps` gives the servers' rules of a map (sight test, spawns, kits).
    BotDirector(BotSettings settings, std::filesystem::path mapsFolder, battle::MapProvider maps,
                std::function<int64_t()> nowMs);
    ~BotDirector() override;
    // The shop catalogue the bots' weapons come from.
    bool Configure(const nlohmann::ordered_json& shop, std::string* error = nullptr);

    // The mesh of a map, cut on first use; null when the map has none.
    std::shared_ptr<const NavMesh> MeshOf(const std::string& systemName);

    // [SECTION] Seated members
    void RoomMade(size_t server, battle::BattleRoom& room, uint32_t seed) override;
    void Balance(battle::BattleRoom& room, int32_t humans) override;
    void RoomGone(battle::BattleRoom& room) override;
    void Tick(battle::BattleRoom& room) override;
    void Deliver(std::span<const battle::PeerKey> to,
                 const engine::realtime::EventData& event) override;

    // [SECTION] Read-outs
    std::vector<const BotPlayer*> BotsIn(const std::string& roomName) const;
    size_t MeshesCut() const;

private:
    struct MapNav {
        std::shared_ptr<const NavMesh> mesh;
        Objectives objectives;
    };
    struct Seat {
        engine::realtime::PeerId peer = 0;
        std::unique_ptr<BotPlayer> player;
        // One copy of an event however many bots hear it.
        std::vector<std::shared_ptr<const engine::realtime::EventData>> inbox;
    };
    struct Squad {
        size_t server = 0;
        battle::BattleRoom* room = nullptr;
        std::mt19937 random;
        std::shared_ptr<const battle::BattleMap> map;
        std::unique_ptr<NavQuery> nav;
        std::shared_ptr<const MapNav> places;
        BotSkill skill;
        std::map<int32_t, Seat> seats;  // by actor number
        uint32_t seated = 0;
    };

    void SeatOne(Squad& squad);
    void UnseatOne(Squad& squad);
    std::vector<battle::WeaponStats> ArmsFor(Squad& squad) const;

    BotSettings settings_;
    std::filesystem::path mapsFolder_;
    battle::MapProvider maps_;
    std::function<int64_t()> nowMs_;
    battle::WeaponCatalogue catalogue_;
    std::vector<battle::WeaponStats> primaries_;
    std::vector<battle::WeaponStats> sidearms_;  // pistol, melee
    std::optional<battle::WeaponStats> grenade_;
    std::map<std::string, battle::WeaponStats> arsenal_;  // by system name

    std::shared_ptr<const MapNav> NavOf(const std::string& systemName);

    mutable std::mutex meshMutex_;
    std::map<std::string, std::shared_ptr<const MapNav>> meshes_;

    std::map<battle::BattleRoom*, std::unique_ptr<Squad>> squads_;
    std::map<engine::realtime::PeerId, std::pair<Squad*, int32_t>> peers_;
    engine::realtime::PeerId nextPeer_ = 1;
};

}  // namespace backend::bots
