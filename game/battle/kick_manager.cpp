/*
 * Requests go out through the battle hub and leave the model as it is; ReadVote alone moves it
 * into Progress or Result, and ResetVote, reached from State() once a result has had its time,
 * takes it back to None. _kickStart serves both the countdown of a vote and the wait before the
 * next one, so whoever changes it shifts both. A _kickedAuthID of -1 is the one sign that no vote
 * is known.
 */
#include "game/battle/kick_manager.h"

#include "engine/core/runtime.h"
#include "engine/core/statics.h"
#include "engine/input/input.h"
#include "game/battle/battle_network_manager.h"
#include "game/battle/player_manager.h"
#include "game/foundation/language_manager.h"

namespace rt = engine::realtime;

namespace {

// Both statics come to life on the first call, so the pointer does not depend on the order in
// which source files are initialised.
KickManager*& Current() {
    static KickManager* current = nullptr;
    static const engine::StaticReset reset{"KickManager.Instance", [] { current = nullptr; }};
    return current;
}

// The roster player of a user, with its actor number.
CombatPlayer* RosterPlayer(int32_t userId) {
    KXPlayerManager* roster = PlayerManager::Instance();
    return roster ? roster->GetPlayerByAuthID(userId) : nullptr;
}

// Without a battle hub the table is dropped silently, and InitVote and Vote still return true:
// their result says that the local checks passed, not that the server got anything.
void Send(const rt::Table& t) {
    if (BattleNetworkManager* hub = BattleNetworkManager::Instance())
        hub->SendKickVote(t);
}

}  // namespace

std::string KickManagerHelper::ToString(KickReason reason) {
    const char* key = nullptr;
    switch (reason) {
        case KickReason::Cheating:
            key = "Using of prohibited software";
            break;
        case KickReason::Threats:
            key = "For rude behavior / threats";
            break;
        case KickReason::Other:
            key = "Other";
            break;
        case KickReason::Instant:
            key = "Instant";
            break;
        // FromByte casts whatever byte arrives, so values outside the enum do reach this branch.
        // It returns before the language lookup, which needs a key.
        default:
            return {};
    }
    return LanguageManager::Instance()->GetText(key);
}

KickManager* KickManager::Instance() {
    return Current();
}

int64_t KickManager::Now() {
    if (TimeManager* clock = TimeManager::Instance())
        return clock->NetworkTime();
    // Ticks of 100 ns become milliseconds: 50,000 ticks give 5. The two clocks need not share a
    // base, so times taken before and after the switch must not be compared.
    return engine::Time::localNowTicks() / 10'000;
}

void KickManager::Awake() {
    Current() = this;
    // One millisecond past the wait, because CanStartVote compares with a strict greater-than. At
    // 1,000,000 this stores 759,999, an age of 240,001, and TimeLeft gives 0.
    _kickStart = Now() - KickDelayPeriod - 1;
}

void KickManager::Start() {
    // The battle clock runs by now.
    if (!_voteSeen)
        _kickStart = Now() - KickDelayPeriod - 1;
}

void KickManager::Update() {
    // The keys of the vote: Y yes, N no, while a vote is known.
    if (!IsVoting())
        return;
    // With both keys down in one frame only the yes goes out. Vote checks for itself, so a key
    // pressed while a result is on show sends nothing.
    if (engine::Input::GetKeyDown(engine::KeyCode::Y))
        Vote(true);
    else if (engine::Input::GetKeyDown(engine::KeyCode::N))
        Vote(false);
}

void KickManager::OnDestroy() {
    if (Current() == this)
        Current() = nullptr;
}

bool KickManager::CanStartVote() const {
    // Before any vote a start is open whatever the clock read when the
    // model woke: the battle clock may have changed its base since.
    return !IsVoting() && (!_voteSeen || Now() - _kickStart > KickDelayPeriod);
}

int64_t KickManager::TimeLeft() const {
    const int64_t left = _kickStart + KickPeriod - Now();
    return left > 0 ? left : 0;
}

KickVoteState KickManager::State() {
    CheckState();
    return _state;
}

void KickManager::CheckState() {
    // Nothing clears a result on a timer: it goes when somebody calls State(). Until then IsVoting
    // stays true and CanStartVote refuses. A vote in Progress does not time out here at all.
    if (_state == KickVoteState::Result && Now() > _kickStart + KickPeriod + KickShowPeriod)
        ResetVote();
}

// _kickStart and _voteSeen are left alone on purpose of the rule between votes: the wait goes on
// after the vote is forgotten.
void KickManager::ResetVote() {
    _state = KickVoteState::None;
    _voteResult.reset();
    _voteYes = 0;
    _voteNo = 0;
    _kickedAuthID = -1;
}

bool KickManager::InitVote(int32_t targetUserId, uint8_t reason) {
    if (!CanStartVote())
        return false;
    CombatPlayer* target = RosterPlayer(targetUserId);
    if (!target)
        return false;
    Send(rt::Table{{kUserId, targetUserId}, {kActor, target->playerID}, {kReason, reason}});
    return true;
}

bool KickManager::Vote(bool yes) {
    if (!CanVote())
        return false;
    CombatPlayer* target = RosterPlayer(_kickedAuthID);
    if (!target)
        return false;
    Send(rt::Table{{kUserId, _kickedAuthID}, {kActor, target->playerID}, {kVote, yes}});
    return true;
}

// The keys present tell the three kinds of event apart: kVote means a result, else kReason means a
// start, else it is an update of the counts. Results and counts apply only to the user now voted
// on; a start replaces the target.
void KickManager::ReadVote(const rt::Table& data) {
    const int32_t user = data.At(kUserId).ToNumber<int32_t>();
    const int32_t yes = data.At(kYes).ToNumber<int32_t>();
    const int32_t no = data.At(kNo).ToNumber<int32_t>();
    // -1 stands for "no target" here; a vote on it would be a vote on nobody.
    if (user == -1)
        return;
    if (const rt::Value* result = data.Find(kVote)) {
        if (user != _kickedAuthID)
            return;
        const bool passed = result->As<bool>();
        _voteResult = passed;
        _voteYes = yes;
        _voteNo = no;
        _state = KickVoteState::Result;
        // Winds the start back as if the full 30 s had run. TimeLeft drops to 0 at once, State()
        // keeps the result for 5 s from now, and the next start opens after 240 - 30 = 210 s.
        _kickStart = Now() - KickPeriod;
    } else if (const rt::Value* reason = data.Find(kReason)) {
        const rt::Value* target = data.Find(kTargetName);
        const rt::Value* starter = data.Find(kStarterName);
        // Everything is read before anything changes.
        std::string targetName = target ? target->As<std::string>() : std::string();
        std::string starterName = starter ? starter->As<std::string>() : std::string();
        const KickReason why = KickManagerHelper::FromByte(reason->ToNumber<uint8_t>());
        _kickedName = std::move(targetName);
        _kickStarterName = std::move(starterName);
        _kickStart = Now();
        _voteYes = yes;
        _voteNo = no;
        _voteReason = why;
        _kickedAuthID = user;
        _state = KickVoteState::Progress;
        _voteSeen = true;
    } else if (user == _kickedAuthID) {
        _voteYes = yes;
        _voteNo = no;
        _state = KickVoteState::Progress;
    }
}
