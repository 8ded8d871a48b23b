/*
 * Puts each team's flag into the scene and moves it between base, bearer and ground as server
 * tables demand. InitializationData must come first: it spawns the flags and opens the mode for
 * UpdateModeData, which throws until then. Both read a FlagRecord, show it on the HUD, apply it
 * through SetFlagState and note it in the team's score. The bearerID kept in each FlagPoint links
 * this to the roster: OnUpdatePlayersCount uses it to hand over or free a flag as players spawn,
 * die or leave.
 */
#include "game/battle/flag_capture_mode.h"

#include <stdexcept>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/render/renderer.h"
#include "game/battle/combat_player.h"
#include "game/battle/network_transform_sync.h"
#include "game/battle/player_manager.h"
#include "game/foundation/pool_wrapper.h"

namespace rt = engine::realtime;

namespace {

constexpr uint8_t kFlagEventType = 85;
constexpr uint8_t kFlagData = 84;
constexpr uint8_t kFlagTeam = 64;
constexpr uint8_t kFlagTransform = 65;
constexpr uint8_t kFlagState = 62;
constexpr uint8_t kFlagBearer = 63;
constexpr uint8_t kPosition = 238;
// A lying flag is sent this much above where it is shown.
constexpr float kLyingLift = 5.2f;

// The defaults are what a table without state or bearer means: no state, and -1 for nobody
// carrying the flag.
struct FlagRecord {
    int16_t team = 0;
    NetworkTransform at;
    FlagState state = FlagState::None;
    int32_t bearer = -1;
};

FlagRecord ReadFlag(const rt::Table& t) {
    FlagRecord r;
    r.team = t.At(kFlagTeam).ToNumber<int16_t>();
    const rt::Table& transform = t.At(kFlagTransform).As<rt::Table>();
    std::optional<NetworkTransform> at = NetworkTransform::FromHashtable(transform);
    // Without a readable transform the record is refused as a whole, before anything is done for
    // this flag.
    if (!at)
        throw rt::ValueError("the flag transform cannot be read: " + transform.ToString());
    r.at = *at;
    if (const rt::Value* s = t.Find(kFlagState)) {
        const auto state = s->ToNumber<int32_t>();
        // Unknown states count as None: 3 or -1 does not reach the HUD or the score as a number.
        r.state = state >= 0 && state <= 2 ? static_cast<FlagState>(state) : FlagState::None;
    }
    if (const rt::Value* b = t.Find(kFlagBearer))
        r.bearer = b->ToNumber<int32_t>();
    return r;
}

// The result is part of the pool's template names, such as FlagRed, so it cannot be changed alone.
// Every team but 1 is Blue.
std::string_view ColorName(int32_t team) {
    return team == 1 ? "Red" : "Blue";
}

// Tells the local player's transform sender whether he carries a flag. Without a roster, a local
// player or a sender it does nothing.
void SetBearerMark(KXPlayerManager* roster, bool carrying) {
    CombatPlayer* local = roster ? roster->LocalPlayer() : nullptr;
    if (NetworkTransformSender* sender = local ? local->networkTransformSender() : nullptr)
        sender->FlagBearer(carrying);
}

}  // namespace

// [SECTION] flag transitions

FlagStateWrapper FlagStateWrapper::SetAsCaptured(int32_t bearer) const {
    if (bearer == -1 || !_currentPoint)
        return *this;
    KXPlayerManager* roster = PlayerManager::Instance();
    engine::GameObject* flag = _currentPoint->flagObject.Get();
    CombatPlayer* local = roster ? roster->LocalPlayer() : nullptr;
    CombatPlayer* carrier = roster ? roster->Player(bearer) : nullptr;
    // A bearer not in the roster yet gets the flag when he spawns.
    _currentPoint->bearerID = bearer;
    // The id is already stored, so returning here only postpones the attachment:
    // OnUpdatePlayersCount finds the flag by that id when the player spawns and calls this again.
    if (!carrier || !flag)
        return *this;
    engine::Transform* body = carrier->Biped();
    engine::Transform* spine = body ? body->Find(FlagPoint::kSpine) : nullptr;
    // A body without the spine node still carries the flag, attached to the player's root.
    if (!spine)
        spine = carrier->transform();
    flag->transform()->SetParent(spine, false);
    // The pose is written after the parenting because it counts from the new parent. The local
    // player's own flag has a different offset, turn and scale from one carried by others.
    if (carrier == local) {
        flag->transform()->SetLocalPosition({3.4f, -0.7f, 0});
        flag->transform()->SetLocalEulerAngles({290, 180, 270});
        flag->transform()->SetLocalScale(glm::vec3(6));
        SetBearerMark(roster, true);
    } else {
        flag->transform()->SetLocalPosition({5.6f, -0.6f, 0});
        flag->transform()->SetLocalEulerAngles({270, 90, 0});
        flag->transform()->SetLocalScale(glm::vec3(10));
    }
    return {FlagState::Captured, _currentPoint};
}

FlagStateWrapper FlagStateWrapper::SetAsDropped(const glm::vec3& position) const {
    if (!_currentPoint)
        return *this;
    if (engine::GameObject* flag = _currentPoint->flagObject.Get()) {
        KXPlayerManager* roster = PlayerManager::Instance();
        CombatPlayer* local = roster ? roster->LocalPlayer() : nullptr;
        // Must be asked before the flag is unparented, as being a child of the local player is
        // what shows that he carried it.
        if (local && flag->transform()->IsChildOf(local->transform()))
            SetBearerMark(roster, false);
        flag->transform()->SetParent(nullptr);
        // Set once the flag is free, so position and angles are those of the world and the
        // bearer's turn is not kept.
        flag->transform()->SetPosition(position);
        flag->transform()->SetEulerAngles({0, 0, 0});
        flag->transform()->SetLocalScale(glm::vec3(10));
        if (auto* renderer = flag->GetComponentInChildren<engine::Renderer>())
            renderer->SetEnabled(true);
    }
    // Done even when the flag object has gone, so the former bearer's later death or spawn no
    // longer touches this flag.
    _currentPoint->bearerID = -1;
    return {FlagState::Droped, _currentPoint};
}

// Frees the flag from its bearer without giving it a new position, scale or HUD state; those wait
// for the next server event. The bearer's id has to be compared before it is reset at the end.
void FlagPoint::SetAsDetached() {
    KXPlayerManager* roster = PlayerManager::Instance();
    CombatPlayer* local = roster ? roster->LocalPlayer() : nullptr;
    if (local && local->playerID == bearerID)
        SetBearerMark(roster, false);
    if (engine::GameObject* flag = flagObject.Get())
        flag->transform()->SetParent(nullptr);
    bearerID = -1;
}

// [SECTION] the mode

FlagCaptureMode::FlagCaptureMode(KXPlayerManager& roster, engine::Transform* flagParent)
    : BaseGameMode(roster), _flagParent(flagParent) {}

// Slots count from 0 and teams from 1, so team 1 is in slot 0. A slot out of range gives null.
FlagPoint* FlagCaptureMode::Item(int32_t slot) const {
    return slot >= 0 && slot < FlgCount ? _flags[static_cast<size_t>(slot)].Get() : nullptr;
}

// Fixed places, where every team but 1 gets the second. SpawnFlag does not ask here; it uses the
// base position it is given.
glm::vec3 FlagCaptureMode::GetFlagPosition(int32_t team) {
    return team == 1 ? glm::vec3(10, 21, 54) : glm::vec3(10, 21, 264);
}

void FlagCaptureMode::SpawnFlag(const NetworkTransform& at, const glm::vec3& basePosition,
                                int32_t team, int32_t bearer) {
    // Checked first, since team - 1 indexes the flag array below.
    if (team < 1 || team > FlgCount)
        throw std::out_of_range("Team with index(from 1) " + std::to_string(team) + " not found");
    PoolWrapper* pool = PoolWrapper::Instance();
    const std::string colour(ColorName(team));
    engine::GameObject* base =
        pool ? pool->GetObjectInstance(GroupKey::MapItems, "FlagPoint" + colour) : nullptr;
    engine::GameObject* flag =
        pool ? pool->GetObjectInstance(GroupKey::MapItems, "Flag" + colour) : nullptr;
    // Both objects are needed. Otherwise no FlagPoint is stored, and with an empty slot
    // SetFlagState leaves the flag alone.
    if (!base || !flag) {
        engine::Log::Error("[FlagCaptureMode] no flag templates of team {0}", team);
        return;
    }
    base->transform()->SetParent(_flagParent.Get());
    base->transform()->SetPosition(basePosition);
    base->transform()->SetLocalScale(glm::vec3(0.1f));
    base->SetName("FlagPoint" + std::to_string(team));
    auto* point = base->AddComponent<FlagPoint>();
    _flags[static_cast<size_t>(team - 1)] = point;
    flag->transform()->SetPosition(at.position);
    flag->transform()->SetLocalEulerAngles(at.rotation);
    // The flag hangs from the roster's transform and not from its base, so moving the base does
    // not move it. The FlagPoint on the base holds the link between the two.
    flag->transform()->SetParent(Roster().transform());
    point->flagObject = flag;
    point->bearerID = bearer;
    point->team = team;
}

void FlagCaptureMode::ShowOnHud(FlagState state, int32_t team) {
    // The panel's red row answers to 2, its blue row to 1.
    CallHud(ModeHud::Hooks().setTeamFlagState, "HUDManager.SetTeamFlagState", state,
            team == 1 ? 2 : 1);
}

void FlagCaptureMode::SetScoreFlag(FlagState state, int32_t team) {
    ::GameScore* score = Roster().GameScore();
    // A team missing from the score is passed over silently, while SetFlagState throws for a team
    // out of range.
    if (!score || team < 1 || static_cast<size_t>(team) > score->Teams().size())
        return;
    score->Teams()[static_cast<size_t>(team - 1)]->SetFlag(state);
}

void FlagCaptureMode::UpdateModeData(const rt::Table& data) {
    const auto type = static_cast<FlagEventType>(data.At(kFlagEventType).ToNumber<int16_t>());
    const FlagRecord flag = ReadFlag(data.At(kFlagData).As<rt::Table>());
    // Before initialization there are no FlagPoints to change. Both tables are read first, so a
    // malformed one raises its own error instead of this.
    if (!_modeIsInit)
        throw std::logic_error("KXM-538 Flag mode initialization not done yet");
    ShowOnHud(flag.state, flag.team);
    SetFlagState(flag.bearer, flag.team, type, flag.at);
    SetScoreFlag(flag.state, flag.team);
}

void FlagCaptureMode::SetFlagState(int32_t bearer, int16_t team, FlagEventType type,
                                   const NetworkTransform& at) {
    if (team < 1 || team > FlgCount)
        throw std::out_of_range("Team with index(from 1) " + std::to_string(team) + " not found");
    FlagPoint* point = _flags[static_cast<size_t>(team - 1)].Get();
    // Types outside 0 to 4 must stop here, or the default case would treat them as a reset and
    // take the flag from its bearer. An empty slot is ignored as well.
    if (static_cast<int16_t>(type) > 4 || static_cast<int16_t>(type) < 0 || !point)
        return;
    switch (type) {
        case FlagEventType::Captured:
            point->SetAsCaptured(bearer);
            break;
        case FlagEventType::Droped:
            point->SetAsDropped(at.position);
            // SetAsDropped has put the flag at the sent height, so the lift is taken off
            // afterwards: sent at y = 26.2, it lies at 21.
            if (engine::GameObject* flag = point->flagObject.Get())
                flag->transform()->SetPosition(flag->transform()->position() -
                                               glm::vec3(0, kLyingLift, 0));
            break;
        // The remaining types free the flag and put it at the sent position as it is, without the
        // lift being taken off.
        default:
            point->SetAsDropped(at.position);
            break;
    }
}

void FlagCaptureMode::InitializationData(const rt::Table& data) {
    for (const rt::TableEntry& e : data) {
        const rt::Table* table = e.value.If<rt::Table>();
        // Entries that are not tables hold no flag and are passed over.
        if (!table)
            continue;
        const FlagRecord flag = ReadFlag(*table);
        glm::vec3 base{0};
        if (const rt::Table* p = table->GetIf<rt::Table>(kPosition))
            base = NetworkTransform::HashtableToVector3(*p).value_or(glm::vec3(0));
        // Has to come before SetFlagState, which needs the FlagPoint stored here.
        SpawnFlag(flag.at, base, flag.team, flag.bearer);
        ShowOnHud(flag.state, flag.team);
        // The initial data holds a state but no event, so the matching event is derived to reuse
        // SetFlagState. None becomes Resetted, which leaves the flag at its sent position without
        // a bearer.
        const FlagEventType type = flag.state == FlagState::Droped     ? FlagEventType::Droped
                                   : flag.state == FlagState::Captured ? FlagEventType::Captured
                                                                       : FlagEventType::Resetted;
        SetFlagState(flag.bearer, flag.team, type, flag.at);
        SetScoreFlag(flag.state, flag.team);
    }
    // Reached only when every record went through; an exception on the way leaves updates refused.
    // An empty table opens the mode too.
    _modeIsInit = true;
}

// Afterwards no flag names a bearer, so roster changes move none until the next capture.
void FlagCaptureMode::DetachAllFlags() {
    for (auto& ref : _flags)
        if (FlagPoint* point = ref.Get())
            point->SetAsDetached();
}

void FlagCaptureMode::OnUpdatePlayersCount(CombatPlayer& player, UpdatePlayersType type) {
    for (auto& ref : _flags) {
        FlagPoint* point = ref.Get();
        if (!point || point->bearerID != player.playerID)
            continue;
        // Detaching resets the bearer to -1, so a killed carrier does not get the flag back when
        // he spawns again. The spawn case serves a bearer whose id was stored before he was in the
        // roster.
        if (type == UpdatePlayersType::remove || type == UpdatePlayersType::kill)
            point->SetAsDetached();
        else if (type == UpdatePlayersType::spawn)
            point->SetAsCaptured(player.playerID);
    }
    // Every other change refreshes the waiting message, whether or not the player had a flag.
    if (type == UpdatePlayersType::initPlayer)
        return;
    UpdateWaitingMessage(ModeHud::Hooks().changeFlagPanelObjectState,
                         "HUDManager.ChangeFlagPanelObjectState");
}
