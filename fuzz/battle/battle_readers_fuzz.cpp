// Feeds arbitrary bytes to the readers of battle-server input: decoded as a
// message, events and answers go to the battle listener; decoded as a bare
// value, a table goes to the transform, position and shot readers, the zombie
// settings' reader, and the roster as the join, the snapshot and every
// player event (with the vote-kick model on its object, the chat and the
// info line behind it), and each mode's controller as its snapshot part and
// events. Besides the sanitizers' checks: every event the listener
// raises carries a table, an accepted transform is finite and writes back to
// the same record, a failed event leaves no half-made player behind, and
// every map item and dropped weapon listed still has its object.

#include <cmath>
#include <cstdint>
#include <span>
#include <variant>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/statics.h"
#include "engine/realtime/codec.h"
#include "fuzz/fuzz_check.h"
#include "game/battle/battle_chat.h"
#include "game/battle/battle_listener.h"
#include "game/battle/droped_item_manager.h"
#include "game/battle/flag_capture_mode.h"
#include "game/battle/game_mode.h"
#include "game/battle/kick_manager.h"
#include "game/battle/network_transform.h"
#include "game/battle/player_manager.h"
#include "game/battle/shot.h"
#include "game/battle/zombie_mode_config.h"
#include "game/foundation/pool_wrapper.h"
#include "tests/support/room_samples.h"

namespace rt = engine::realtime;
using Torva::Network::Netlink::BattleListener;

namespace {

bool Finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

void ReadTransform(const rt::Table& table) {
    const auto t = NetworkTransform::FromHashtable(table);
    if (t) {
        FUZZ_CHECK(Finite(t->position) && Finite(t->speed) && Finite(t->rotation));
        const auto again = NetworkTransform::FromHashtable(t->ToHashtable(true));
        FUZZ_CHECK(again && again->position == t->position && again->speed == t->speed &&
                   again->timeStamp == t->timeStamp);
    }
    if (const auto v = NetworkTransform::HashtableToVector3(table))
        FUZZ_CHECK(Finite(*v));
}

bool Within(const glm::vec3& v) {
    return Finite(v) && std::fabs(v.x) <= Shot::kMaxCoordinate &&
           std::fabs(v.y) <= Shot::kMaxCoordinate && std::fabs(v.z) <= Shot::kMaxCoordinate;
}

// An accepted shot holds finite points within any map and no more points
// or targets than a shot makes, and writes a table that reads back with the
// same weapon, launch mode and targets other than doors and walls.
void ReadShot(const rt::Table& table) {
    const auto shot = Shot::FromHashtable(table);
    if (!shot)
        return;
    FUZZ_CHECK(Within(shot->Origin()) && Within(shot->StartOrigin()) && Finite(shot->Direction()));
    if (const auto& points = shot->Trajectory()) {
        FUZZ_CHECK(points->size() <= Shot::kMaxTrajectoryPoints);
        for (const glm::vec3& p : *points)
            FUZZ_CHECK(Within(p));
    }
    FUZZ_CHECK(!shot->GetTargets() || shot->GetTargets()->size() <= Shot::kMaxTargets);
    const auto again = Shot::FromHashtable(shot->ToHashtable());
    FUZZ_CHECK(again && again->WeaponTypeByte() == shot->WeaponTypeByte() &&
               again->LaunchMode() == shot->LaunchMode() &&
               again->TimeStamp() == shot->TimeStamp());
    size_t sent = 0;
    if (shot->GetTargets())
        for (const ShotTarget& t : *shot->GetTargets())
            sent += t.TargetType != ShotTargetType::GATES && t.TargetType != ShotTargetType::WALLS;
    FUZZ_CHECK((again->GetTargets() ? again->GetTargets()->size() : 0) == sent);
}

void ReadZombieSettings(const rt::Table& table) {
    try {
        ZombieModeConfig::Read(table);
    } catch (const rt::ValueError&) {
    }
}

// The table as every roster input, after a valid join and a snapshot of the
// local player.
void FeedRoster(const rt::Table& table) {
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    PoolWrapper::Instance()->Init();
    KXPlayerManager::RegisterCharacterTemplates();
    KXPlayerManager::RegisterMapItemTemplates();
    engine::GameObject* object = engine::GameObject::Create("PlayerManager");
    auto* roster = object->AddComponent<PlayerManager>();
    auto* kick = object->AddComponent<KickManager>();
    try {
        roster->Init(table);
    } catch (const std::exception&) {
    }
    roster->Init(rt::Table{{uint8_t{100}, test::rooms::ByteSettings()}});
    const rt::Table me{{uint8_t{242}, "me"},
                       {uint8_t{241}, int32_t{1}},
                       {uint8_t{96}, rt::Table{{uint8_t{76}, int32_t{1}}, {uint8_t{36}, false}}}};
    for (const rt::Table& snapshot : {table, rt::Table{{uint8_t{97}, int32_t{1}},
                                                       {uint8_t{98}, me},
                                                       {uint8_t{77}, false},
                                                       {uint8_t{95}, int64_t{0}}}}) {
        try {
            roster->SetGameState(snapshot);
        } catch (const std::exception&) {
        }
    }
    for (int code = 0; code < 256; ++code) {
        const size_t before = roster->Players().size();
        roster->OnBattleEvent(static_cast<ZarvoEventCode>(code), 7, table);
        for (const auto& [actor, player] : roster->Players())
            FUZZ_CHECK(player && player->gameObject()->GetComponents<CombatPlayer>().size() == 1);
        FUZZ_CHECK(roster->Players().size() <= before + 1);
    }
    // The weapon and map item events as the local player's own.
    for (ZarvoEventCode code :
         {ZarvoEventCode::SpawnItem, ZarvoEventCode::PickItem, ZarvoEventCode::ReloadWeapon,
          ZarvoEventCode::ChangeWeapon, ZarvoEventCode::Enhancer, ZarvoEventCode::PlayerPickWeapon,
          ZarvoEventCode::RemoveDropWeapon})
        roster->OnBattleEvent(code, 1, table);
    for (const auto& [id, item] : roster->Items())
        FUZZ_CHECK(item);
    if (DropedItemManager* drops = roster->DropedItems())
        drops->TraceItems(0, glm::vec3(0));
    // A chat line as the server's own; the lists stay within their caps and
    // a known vote always has its state.
    roster->OnBattleEvent(ZarvoEventCode::Chat, 0, table);
    FUZZ_CHECK(BattleChat::Messages().size() <= BattleChat::kMaxMessages);
    FUZZ_CHECK(BattleInfo::Instance()->Messages().size() <= BattleInfo::kMaxMessages);
    FUZZ_CHECK(kick->IsVoting() == (kick->State() != KickVoteState::None));
    engine::DestroyImmediate(roster->gameObject());
}

// The table as the mode parts of a snapshot and as the mode events, in each
// mode with a controller: bare, and wrapped as the event's own table.
void FeedModes(const rt::Table& table) {
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    PoolWrapper::Instance()->Init();
    KXPlayerManager::RegisterCharacterTemplates();
    RegisterModeTemplates();
    const rt::Table me{{uint8_t{242}, "me"},
                       {uint8_t{241}, int32_t{1}},
                       {uint8_t{96}, rt::Table{{uint8_t{76}, int32_t{1}}, {uint8_t{36}, false}}}};
    for (const uint8_t mode : {uint8_t{4}, uint8_t{8}, uint8_t{64}}) {
        auto* roster = engine::GameObject::Create("PlayerManager")->AddComponent<PlayerManager>();
        rt::Table settings = test::rooms::ByteSettings();
        settings.Set(uint8_t{8}, mode);
        roster->Init(rt::Table{{uint8_t{100}, std::move(settings)}});
        FUZZ_CHECK(roster->GameMode() != nullptr);
        try {
            roster->SetGameState(rt::Table{{uint8_t{97}, int32_t{1}},
                                           {uint8_t{98}, me},
                                           {uint8_t{77}, false},
                                           {uint8_t{95}, int64_t{0}},
                                           {uint8_t{79}, table},
                                           {uint8_t{78}, table},
                                           {uint8_t{51}, table}});
        } catch (const std::exception&) {
        }
        for (const rt::Table& data :
             {table, rt::Table{{uint8_t{85}, int16_t{2}}, {uint8_t{84}, table}},
              rt::Table{{uint8_t{82}, table}}})
            for (const ZarvoEventCode code :
                 {ZarvoEventCode::UpdateFlag, ZarvoEventCode::UpdateControlPoint,
                  ZarvoEventCode::UpdateZombie})
                roster->OnBattleEvent(code, 1, data);
        if (auto* flags = dynamic_cast<FlagCaptureMode*>(roster->GameMode()))
            for (int32_t slot = 0; slot < FlagCaptureMode::FlgCount; ++slot)
                if (FlagPoint* point = flags->Item(slot))
                    FUZZ_CHECK(point->team == slot + 1);
        engine::DestroyImmediate(roster->gameObject());
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    rt::Message message;
    if (rt::DecodeMessage(input, message)) {
        BattleListener listener(rt::TransportKind::Udp);
        int raised = 0;
        auto sub = listener.OnEventActionEvent.Subscribe(
            [&](ZarvoEventCode, int32_t, const rt::Table&) { ++raised; });
        if (const auto* answer = std::get_if<rt::OperationResponse>(&message)) {
            listener.OnOperationResponse(*answer);
            if (answer->returnCode >= 0 && answer->code == 255)
                FUZZ_CHECK(listener.IsJoinedToLobby());
        }
        if (const auto* event = std::get_if<rt::EventData>(&message)) {
            listener.OnEvent(*event);
            FUZZ_CHECK(raised <= 1);
            if (const rt::Table* move = event->parameters.GetIf<rt::Table>(uint8_t{245}))
                ReadTransform(*move);
        }
    }
    rt::Value value;
    if (rt::DecodeValue(input, value))
        if (const rt::Table* table = value.If<rt::Table>()) {
            ReadTransform(*table);
            ReadShot(*table);
            ReadZombieSettings(*table);
            FeedRoster(*table);
            FeedModes(*table);
        }
    engine::Statics::ResetAll();
    return 0;
}
