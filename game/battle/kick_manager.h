#pragma once
// The vote-kick model of one battle. The server runs the vote; this side
// asks for a vote, sends the local player's vote and mirrors the server's
// vote events: who is voted on, by whom, why, the counts and the result.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/component.h"
#include "engine/realtime/value.h"

enum class KickReason : uint8_t { None = 0, Cheating = 1, Threats = 2, Other = 3, Instant = 4 };

enum class KickVoteState : uint8_t { None = 0, Progress = 1, Result = 2 };

class KickManagerHelper {
public:
    // The shown text of a reason; empty for None and for unknown values.
    static std::string ToString(KickReason reason);
    static KickReason FromByte(uint8_t value) { return static_cast<KickReason>(value); }
};

class KickManager : public engine::Component {
public:
    static constexpr int64_t KickPeriod = 30000;        // ms a vote runs
    static constexpr int64_t KickShowPeriod = 5000;     // ms a result stays
    static constexpr int64_t KickDelayPeriod = 240000;  // ms between vote starts

    // [SECTION] Wire keys of battle event 70.
    static constexpr uint8_t kUserId = 1;
    static constexpr uint8_t kVote = 2;  // the vote out, the result in
    static constexpr uint8_t kActor = 5;
    static constexpr uint8_t kYes = 6;
    static constexpr uint8_t kNo = 7;
    static constexpr uint8_t kReason = 9;
    static constexpr uint8_t kTargetName = 10;
    static constexpr uint8_t kStarterName = 11;

    // The model of the battle now running; none outside one.
    static KickManager* Instance();

    // Asks the server for a vote on a roster player; false (nothing sent)
    // while a vote may not start or the player is not in the roster. The
    // model changes only when the server's event comes back.
    bool InitVote(int32_t targetUserId, uint8_t reason);
    // The local player's vote on the running vote; false when there is none
    // to vote on or its target has left.
    bool Vote(bool yes);
    // A vote event of the server.
    void ReadVote(const engine::realtime::Table& data);
    // Forgets the vote; names and reason stay.
    void ResetVote();

    bool IsVoting() const { return _kickedAuthID != -1; }
    bool CanVote() const { return IsVoting() && !_voteResult.has_value(); }
    bool CanStartVote() const;
    int64_t TimeLeft() const;
    // Clears a result shown for 5 s, then gives the state.
    KickVoteState State();
    bool VoteResult() const { return _voteResult.value_or(false); }

    KickReason VoteReason() const { return _voteReason; }
    int32_t KickedAuthID() const { return _kickedAuthID; }
    const std::string& KickStarterName() const { return _kickStarterName; }
    const std::string& KickedName() const { return _kickedName; }
    int64_t KickStart() const { return _kickStart; }
    int32_t VoteYes() const { return _voteYes; }
    int32_t VoteNo() const { return _voteNo; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    static int64_t Now();
    void CheckState();

    KickReason _voteReason = KickReason::None;
    int32_t _kickedAuthID = -1;
    std::string _kickStarterName;
    std::string _kickedName;
    int64_t _kickStart = 0;
    int32_t _voteYes = 0;
    int32_t _voteNo = 0;
    std::optional<bool> _voteResult;
    KickVoteState _state = KickVoteState::None;
    bool _voteSeen = false;  // a vote started in this battle
};
