#pragma once
// What a battle tells the contracts: the round's frags and score changes,
// the room's map and mode. The battle session fills the slots and raises
// the events once its roster and score model exist; the contracts' battle
// observer only listens. Main thread only.
//
//   auto* feed = Quests::QuestBattleFeed::Instance();
//   feed->IsRosterReady = [] { return roster && roster->IsInit(); };
//   feed->OnAddFrag(frags);

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/event.h"

namespace Quests {

// A frag of the round's feed.
struct QuestFrag {
    int32_t KillerID = 0;
    uint8_t WeaponType = 0;
    int32_t WeaponID = 0;
    uint8_t PlayerHitZone = 0;
    bool IsSuicide = false;
    // The assist line of an assisted kill: the same killer's second frag.
    bool IsAssist = false;
};

// A score row after a server update: the points now and before the last
// change of points.
struct QuestScoreRow {
    int32_t UserID = 0;
    int32_t Point = 0;
    int32_t PrevPointValue = 0;
};

class QuestBattleFeed {
public:
    static QuestBattleFeed* Instance();

    // The roster exists and the room is set up; false while a slot is empty.
    std::function<bool()> IsRosterReady;
    // The local player in the battle; the signed-in user while empty.
    std::function<int32_t()> LocalUserId;
    std::function<int16_t()> RoomMapId;
    // The room's game-mode flags.
    std::function<uint8_t()> RoomGameMode;

    engine::Event<const std::vector<QuestFrag>&> OnAddFrag;
    engine::Event<const QuestScoreRow&> OnUserGameScoreUpdated;

    bool RosterReady() const { return IsRosterReady && IsRosterReady(); }
    int32_t LocalUser() const;
    int16_t MapId() const { return RoomMapId ? RoomMapId() : 0; }
    uint8_t GameMode() const { return RoomGameMode ? RoomGameMode() : 0; }
};

}  // namespace Quests
