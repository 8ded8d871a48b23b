// Talk in a room: the kick vote, battle chat, the info line, taunts'
// cooldowns and the notices of high ping and idleness.

#include <algorithm>

#include "backend/battle/battle_protocol.h"
#include "backend/battle/battle_room.h"

namespace backend::battle {
namespace {

namespace rt = engine::realtime;
using rt::EventData;
using rt::Table;
using rt::Value;

}  // namespace

// [SECTION] kick vote

void BattleRoom::OnKick(Actor& a, const Table& data) {
    // The user id and actor number are both needed, and the reason or vote beside them picks the
    // branch below: a reason opens a vote, a yes or no casts one.
    const int32_t* user = data.GetIf<int32_t>(kick::kUserId);
    const int32_t* actor = data.GetIf<int32_t>(kick::kActor);
    const Value* reasonValue = data.Find(kick::kReason);
    const Value* voteValue = data.Find(kick::kVote);
    const uint8_t* reason = reasonValue ? reasonValue->If<uint8_t>() : nullptr;
    const bool* vote = voteValue ? voteValue->If<bool>() : nullptr;
    // A reason or vote that is present with another type refuses the table instead of passing for
    // a missing one. The last test refuses a table with both or with neither, so past this point
    // exactly one of the two pointers is set.
    if (!user || !actor || (reasonValue && !reason) || (voteValue && !vote) ||
        (reason != nullptr) == (vote != nullptr)) {
        Refuse(a, ev::kKick, "malformed kick table");
        return;
    }
    const Actor* target = Find(*actor);
    // Both ids must name the same player: a number found in the room with another player's user id
    // is refused.
    if (!target || target->profile.userId != static_cast<uint32_t>(*user)) {
        Refuse(a, ev::kKick, "no such player in the room");
        return;
    }
    if (reason) {
        const int64_t now = Now();
        // The pause between votes is counted from the last start, not the last end, and is shared
        // by the whole room, whoever opens the next vote.
        if (vote_.running || now - vote_.lastStartMs < kVoteEveryMs) {
            Refuse(a, ev::kKick, "a vote ran too lately");
            return;
        }
        if (*reason < 1 || *reason > 3) {
            // An instant kick is staff's; the room knows no staff rights.
            Refuse(a, ev::kKick, "no such reason for a vote");
            return;
        }
        // Three actors are the least that leave two voters once the target is taken out.
        if (target->number == a.number || actors_.size() < 3) {
            Refuse(a, ev::kKick, "a vote needs two voters besides its target");
            return;
        }
        vote_.running = true;
        vote_.targetUser = target->profile.userId;
        vote_.targetActor = target->number;
        vote_.reason = *reason;
        vote_.startedMs = now;
        vote_.lastStartMs = now;
        // The starter's yes is the first entry. SendVote reads the starter from votes.begin(), so
        // the start must be sent while this is the sole entry.
        vote_.votes = {{a.number, true}};
        vote_.electorate.clear();
        // The voters are fixed here, without the target. A player who joins later is not in the
        // set, so his vote is refused and does not shift the majority.
        for (const auto& [number, actor] : actors_)
            if (number != target->number)
                vote_.electorate.insert(number);
        SendVote(true, std::nullopt);
        // The starter cannot carry the vote alone: with the least electorate of two, one yes gives
        // 1 * 2 > 2, which is false.
        VoteTick();
        return;
    }
    // The first vote of a player stands, since a number already in the votes is refused. The
    // target has no vote either.
    if (!vote_.running || target->number != vote_.targetActor || a.number == vote_.targetActor ||
        vote_.votes.contains(a.number) || !vote_.electorate.contains(a.number)) {
        Refuse(a, ev::kKick, "no vote to cast");
        return;
    }
    vote_.votes[a.number] = *vote;
    // The new tally goes out before VoteTick, which may end the vote and clear the votes behind
    // it.
    SendVote(false, std::nullopt);
    VoteTick();
}

// Counts the votes afresh for each notice. A start adds the reason and both names, an end adds the
// result, and a tally in between carries neither.
void BattleRoom::SendVote(bool start, std::optional<bool> result) {
    int32_t yes = 0, no = 0;
    for (const auto& [n, v] : vote_.votes)
        ++(v ? yes : no);
    Table t{{kick::kUserId, static_cast<int32_t>(vote_.targetUser)},
            {kick::kYes, yes},
            {kick::kNo, no}};
    if (result)
        t.Set(kick::kVote, *result);
    if (start) {
        t.Set(kick::kReason, vote_.reason);
        // A name goes out empty when its player is no longer found in the room.
        const Actor* target = Find(vote_.targetActor);
        t.Set(kick::kTargetName, target ? target->profile.name : std::string());
        const Actor* starter = Find(vote_.votes.begin()->first);
        t.Set(kick::kStarterName, starter ? starter->profile.name : std::string());
    }
    SendAll(Event(ev::kKick, 0, Value(std::move(t))), true);
}

// Does nothing without a running vote; otherwise it ends the vote as soon as its outcome is fixed
// or its time is up.
void BattleRoom::VoteTick() {
    if (!vote_.running)
        return;
    int32_t yes = 0, no = 0;
    for (const auto& [n, v] : vote_.votes)
        ++(v ? yes : no);
    const auto voters = static_cast<int32_t>(vote_.electorate.size());
    // Passing takes more than half of the electorate, not of the votes cast. With four voters
    // three yes are needed (6 > 4), and two no already end it (4 >= 4), as yes can then reach two
    // at most. Running out of time counts as a failure.
    if (yes * 2 > voters)
        EndVote(true);
    else if (no * 2 >= voters || yes + no >= voters || Now() >= vote_.startedMs + kVoteMs)
        EndVote(false);
}

// Clears the running flag first, then sends the result while the votes are still held; clearing
// them earlier would send a result with zero counts.
void BattleRoom::EndVote(bool passed) {
    vote_.running = false;
    SendVote(false, passed);
    vote_.votes.clear();
    if (!passed)
        return;
    // The user id goes on the list IsKicked searches even if the target left during the vote. The
    // actor number is queued for TakeKicked just when there is still an actor to remove.
    kickedUsers_.push_back(vote_.targetUser);
    if (Find(vote_.targetActor))
        kickedActors_.push_back(vote_.targetActor);
}

// Hands over the queued actor numbers and leaves the queue empty, so each one is given out once
// and the caller must act on what it takes.
std::vector<int32_t> BattleRoom::TakeKicked() {
    return std::exchange(kickedActors_, {});
}

bool BattleRoom::IsKicked(uint32_t userId) const {
    return std::find(kickedUsers_.begin(), kickedUsers_.end(), userId) != kickedUsers_.end();
}

// [SECTION] chat and info line

void BattleRoom::OnChat(Actor& a, const Table& data) {
    const std::string* text = data.GetIf<std::string>(chat::kText);
    const Value* typeValue = data.Find(chat::kType);
    const uint8_t* type = typeValue ? typeValue->If<uint8_t>() : nullptr;
    // A missing type is accepted and makes the line public; a type of another kind or value is
    // refused.
    if (!text || (typeValue && !type) ||
        (type && *type != chat::kPublic && *type != chat::kTeamOnly)) {
        Refuse(a, ev::kChat, "malformed chat line");
        return;
    }
    // The search serves to reject blank lines and to find the first visible character. The text
    // itself is sent untrimmed.
    const auto first = text->find_first_not_of(" \t\r\n");
    if (first == std::string::npos || text->size() > kMaxChatBytes) {
        Refuse(a, ev::kChat, "an empty or overlong line");
        return;
    }
    // Testing the first visible character also catches a command with blanks in front, such as "
    // /x".
    if ((*text)[first] == '/') {
        // Commands are authorised from the account's rights, which battle
        // rooms do not hold: none is served here.
        Refuse(a, ev::kChat, "commands are not served in battle");
        return;
    }
    const int64_t now = Now();
    // A refused line leaves lastChatMs alone, so trying too early does not lengthen the wait.
    if (now - a.lastChatMs < kChatEveryMs) {
        Refuse(a, ev::kChat, "lines too fast");
        return;
    }
    a.lastChatMs = now;
    // A team line from a player without a team, or in a mode without teams, goes out to the whole
    // room, and the type sent says public to match.
    const bool teamOnly = type && *type == chat::kTeamOnly && TeamMode() && a.team > 0;
    const EventData line =
        Event(ev::kChat, a.number,
              Value(Table{{chat::kText, *text},
                          {chat::kWriter, a.profile.name},
                          {chat::kType, teamOnly ? chat::kTeamOnly : chat::kPublic},
                          {chat::kTeam, static_cast<int16_t>(std::max<int16_t>(0, a.team))}}));
    if (!teamOnly) {
        SendAll(line, true);
        return;
    }
    // Goes to the ready players of the sender's team, the sender among them if ready.
    std::vector<PeerKey> team;
    for (const auto& [n, other] : actors_)
        if (other.ready && other.team == a.team)
            team.push_back(other.peer);
    host_.send(team, line, true);
}

void BattleRoom::InfoLine(int32_t code, uint32_t first, uint32_t second) {
    SendAll(Event(ev::kBattleMessage, 0,
                  Value(Table{{int32_t{1}, code},
                              {int32_t{2}, static_cast<int32_t>(first)},
                              {int32_t{3}, static_cast<int32_t>(second)}})),
            true);
}

// [SECTION] taunts and notices

bool BattleRoom::TauntAllowed(Actor& a, int32_t tauntId) {
    const auto& own = a.profile.taunts;
    // Taunt 1 is open to everyone; another must be among the player's own.
    if (tauntId != 1 && std::find(own.begin(), own.end(), tauntId) == own.end())
        return false;
    const int64_t now = Now();
    auto it = a.tauntAtMs.find(tauntId);
    // The cooldown runs for each taunt apart, so a second taunt may follow at once. A refused try
    // does not renew the time.
    if (!a.alive || (it != a.tauntAtMs.end() && now < it->second + kTauntCooldownMs))
        return false;
    a.tauntAtMs[tauntId] = now;
    return true;
}

void BattleRoom::Notice(Actor& a, uint8_t type) {
    SendTo(a, Event(ev::kNotification, 0, Value(Table{{key::kNotificationType, type}})), true);
}

void BattleRoom::NoticesTick() {
    if (paused_)
        return;
    const int64_t now = Now();
    // The flag is set with the notice, so a player who stays idle is told once and not on every
    // tick.
    for (auto& [n, a] : actors_)
        if (a.ready && !a.idleNoticed && now - a.lastActiveMs >= kIdleMs) {
            a.idleNoticed = true;
            Notice(a, notice::kActivityIdle);
        }
}

}  // namespace backend::battle
