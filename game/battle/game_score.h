#pragma once
// The score model of one battle on this client: the mode's teams, one score
// row per user in rank order, team points, end-of-round results, the local
// user's level window at the round's start, achievements that arrived before
// their row, and the frag feed. The server is the authority over every
// figure; the model keeps what it says and derives ranks and ratios. Main
// thread only; the feed's lock may be taken again by its own event handlers.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/realtime/value.h"
#include "game/battle/shot.h"
#include "game/battle/zarvo_reward_type.h"
#include "game/foundation/weapon_type.h"
#include "game/matchmaking/map_mode.h"

class Achievement;
class ScoreTeam;

class ScorePlayer {
public:
    ScorePlayer(int32_t userId, std::string userName, int32_t lvl, bool isPremium, ScoreTeam* team,
                std::vector<WeaponType> weaponTypes);

    engine::Event<> OnDeadStateChangedEvent;

    int32_t UserID() const { return _userId; }
    const std::string& UserName() const { return _userName; }
    int32_t Kill() const { return _kill; }
    void SetKill(int32_t kills);
    int32_t Death() const { return _death; }
    void SetDeath(int32_t deaths);
    float KD() const { return _kd; }
    int32_t PrevPointValue = 0;
    int32_t Point() const { return _point; }
    void SetPoint(int32_t points);
    int32_t Exp() const { return _exp; }
    // Values below 1 are ignored: the round's experience never drops to 0.
    void SetExp(int32_t exp);
    bool IsAddChest = false;
    bool IsPremium() const { return _isPremium; }
    int32_t TeamNum() const { return _teamNum; }
    int32_t Position() const { return _pos; }
    ScoreTeam* Team() const { return _team; }
    void SetTeam(ScoreTeam* team);
    bool IsDead() const { return _isDead; }
    void SetIsDead(bool dead);
    int32_t Level() const { return _lvl; }
    int32_t Ping() const { return _ping; }
    // Shown as value - 20, never below 10.
    void SetPing(int32_t ping);
    int32_t Domination = 0;
    bool Nemesis = false;
    // Set by the roster when the local user dominates this user.
    bool Victim = false;
    int32_t AllShots() const { return _allShots; }
    int32_t ShotsWithTargets() const { return _shotsWithTargets; }
    int32_t Cups() const { return _cups; }
    void SetCups(int32_t cups);
    const std::map<WeaponType, int32_t>& StatsOnWeaponType() const { return _statsOnWeaponType; }
    const std::vector<std::shared_ptr<Achievement>>& Achievements() const { return _achievements; }
    // Handed over to the achievements' last-battle list when the player leaves.
    std::vector<std::shared_ptr<Achievement>>& TakeableAchievements() { return _achievements; }
    const std::vector<WeaponType>& WeaponTypes() const { return _weaponTypes; }

    void OnShot(bool hasTargets);
    int32_t Accuracy() const;
    void AddCompleteAchievement(int64_t achievementId, int32_t maxValue, int32_t currentValue,
                                int32_t reward);
    void Reset();
    std::string ToString() const;

private:
    friend class ScoreTeam;
    void UpdateKD();
    int32_t _userId;
    std::string _userName;
    int32_t _kill = 0;
    bool _isPremium;
    int32_t _death = 0;
    float _kd = 0;
    int32_t _point = 0;
    int32_t _exp = 0;
    int32_t _teamNum = 0;
    int32_t _pos = 0;
    ScoreTeam* _team;
    bool _isDead = true;
    int32_t _lvl;
    int32_t _ping = 10;
    int32_t _allShots = 0;
    int32_t _shotsWithTargets = 0;
    int32_t _cups = 0;
    std::map<WeaponType, int32_t> _statsOnWeaponType;
    std::vector<std::shared_ptr<Achievement>> _achievements;
    std::vector<WeaponType> _weaponTypes;
};

class ScoreTeam {
public:
    enum class TeamColor : int32_t { None = 0, Red = 1, Blue = 2 };
    enum class FlagState : int32_t { None = 0, Captured = 1, Droped = 2 };

    explicit ScoreTeam(int32_t teamNum);
    ScoreTeam(const ScoreTeam&) = delete;
    ScoreTeam& operator=(const ScoreTeam&) = delete;

    void AddUser(const std::shared_ptr<ScorePlayer>& player);
    bool Contains(int32_t userId) const;
    void RemoveUser(int32_t userId);
    void Reset();
    // By trophies, highest first; equal trophies keep the joining order.
    void ResortList();
    bool IsEmpty() const { return _userList.empty(); }

    int32_t Team() const { return _team; }
    TeamColor Color() const { return static_cast<TeamColor>(_team); }
    FlagState Flag() const { return _flagState; }
    void SetFlag(FlagState state) { _flagState = state; }
    int32_t Count() const { return _count; }
    int32_t Point() const { return _point; }
    void SetPoint(int32_t points) { _point = points; }
    int32_t Wins() const { return _wins; }
    void SetWins(int32_t wins) { _wins = wins; }
    int32_t Kill() const { return _kill; }
    int32_t Death() const { return _death; }
    // The rows in the order they joined, and in rank order.
    const std::vector<std::shared_ptr<ScorePlayer>>& UserList() const { return _userList; }
    const std::vector<std::shared_ptr<ScorePlayer>>& SortedUserList() const { return _sorted; }
    std::shared_ptr<ScorePlayer> Find(int32_t userId) const;

    static std::string GetTeamDescription(int32_t teamNum);
    static TeamColor GetTeamColor(int32_t teamNum) { return static_cast<TeamColor>(teamNum); }
    static TeamColor GetOpositeTeamColor(int32_t teamNum) {
        return teamNum == 2 ? TeamColor::Red : TeamColor::Blue;
    }

private:
    friend class ScorePlayer;
    int32_t _team;
    FlagState _flagState = FlagState::Captured;
    int32_t _kill = 0;
    int32_t _death = 0;
    int32_t _count = 0;
    int32_t _point = 0;
    int32_t _wins = 0;
    std::vector<std::shared_ptr<ScorePlayer>> _userList;
    std::vector<std::shared_ptr<ScorePlayer>> _sorted;
};

struct CompleteUserGameEndData {
    float experience = 0;
    float bank = 0;
    bool isGetChest = false;
    std::optional<std::vector<uint8_t>> rewards;
};

struct UserStartRoundData {
    int32_t level = 0;
    int32_t currentExp = 0;
    int32_t minExp = 0;
    int32_t maxExp = 0;
    // 0 for an empty level window.
    float expNormalizedProgress() const;
    int32_t naxtLevel() const { return level + 1; }
    float GetExpAdds(float expAdds) const;
    std::string ToString() const;
};

struct ScoreControlPoint {
    int32_t score = 0;
    int16_t team = 0;
    void Set(int32_t s, int16_t t) {
        score = s;
        team = t;
    }
};

class FragKill {
public:
    enum class FragType : uint8_t { None = 0, Domination = 1, Revenge = 2, Assist = 3 };
    static constexpr int32_t selfKillTime = 12;
    static constexpr int32_t otherKillTime = 10;

    FragKill(int32_t killerId, std::string killerName, std::string killerClanTag,
             int32_t killerTeam, int32_t killedId, std::string killedName,
             std::string killedClanTag, int32_t killedTeam, int32_t weaponID, WeaponType weaponType,
             std::string weaponSystemName, PlayerHitZone hitZone, int32_t killerHealth,
             int32_t killerEnergy, FragType type, int32_t killerLvl);
    // The killer's own line of an assisted kill: f's figures, the given type,
    // no assistant and fresh times.
    FragKill(const FragKill& f, FragType type);

    void SetAssistant(int32_t assistantId, std::string assistantName, std::string assistantClanTag,
                      int32_t assistantTeam);

    int32_t KillerID() const { return _killerId; }
    const std::string& KillerShowedName() const { return _killerShowedName; }
    const std::string& KillerClanTag() const { return _killerClanTag; }
    int32_t KillerTeam() const { return _killerTeam; }
    bool KillerIsFriend() const { return _killerIsFriend; }
    int32_t KilledID() const { return _killedId; }
    const std::string& KilledShowedName() const { return _killedShowedName; }
    const std::string& KilledClanTag() const { return _killedClanTag; }
    int32_t KilledTeam() const { return _killedTeam; }
    bool KilledIsFriend() const { return _killedIsFriend; }
    int32_t AssistantID() const { return _assistantId; }
    const std::string& AssistantShowedName() const { return _assistantShowedName; }
    int32_t AssistantTeam() const { return _assistantTeam; }
    bool AssistantIsFriend() const { return _assistantIsFriend; }
    ::WeaponType GetWeaponType() const { return _weaponType; }
    const std::string& WeaponSystemName() const { return _weaponSName; }
    int32_t WeaponID() const { return _weaponID; }
    bool HasWeapon() const { return _weaponID != -1; }
    FragType FType() const { return _fragType; }
    float TimeKill() const { return _timeKill; }
    ::PlayerHitZone HitZone() const { return _playerHitZone; }
    int32_t KillerHealth() const { return _killerHealth; }
    int32_t KillerEnergy() const { return _killerEnergy; }
    int16_t KillerLvl() const { return _killerLvl; }
    int64_t TimeToDelete() const { return _timeToDelete; }

    bool IsKillerALocalPlayer() const;
    bool IsLocalKill() const { return IsKillerALocalPlayer(); }
    bool IsKilledALocalPlayer() const;
    bool IsAssistantALocalPlayer() const;
    bool IsSuicide() const { return _killerId == _killedId; }
    bool CanBeDeleted() const;
    int32_t CompareTo(const FragKill& other) const;
    std::string ToString() const;

    // The battle's network time in ms; the local clock outside a battle.
    static int64_t NetworkMs();

private:
    void StampTimes();
    int32_t _killerId;
    std::string _killerShowedName, _killerName, _killerClanTag;
    int32_t _killerTeam;
    bool _killerIsFriend = false;
    int32_t _killedId;
    std::string _killedShowedName, _killedName, _killedClanTag;
    int32_t _killedTeam;
    bool _killedIsFriend = false;
    int64_t _timeToDelete = 0;
    int32_t _assistantId = -1;
    std::string _assistantShowedName, _assistantName, _assistantClanTag;
    int32_t _assistantTeam = 0;
    bool _assistantIsFriend = false;
    ::WeaponType _weaponType;
    std::string _weaponSName;
    FragType _fragType;
    float _timeKill = 0;
    ::PlayerHitZone _playerHitZone;
    int32_t _killerHealth;
    int32_t _killerEnergy;
    int32_t _weaponID;
    int16_t _killerLvl;
};

using FragPtr = std::shared_ptr<FragKill>;

// Who an actor of the battle is, for a frag built from actor numbers.
struct PlayerFragInformation {
    explicit PlayerFragInformation(int32_t actorId);
    int32_t PlayerActorID;
    int32_t PlayerAuthID = -1;
    std::string PlayerName = "noname";
    std::string PlayerClanTag = "noclan";
    int32_t PlayerTeam = -1;
};

class GameScore {
public:
    static constexpr int32_t MAX_KILLTABLE_ITEMS_COUNT = 4;
    static constexpr int32_t TICK_UPDATE = 2;

    // Throws std::invalid_argument for a mode without a team table.
    explicit GameScore(MapMode::MODE mode);

    engine::Event<int32_t, ScorePlayer*> OnAddUser;
    engine::Event<int32_t, ScorePlayer*> OnRemoveUser;
    engine::Event<const FragPtr&> OnLocalUserDeathFragAdded;
    engine::Event<const std::vector<FragPtr>&> OnAddFrag;
    engine::Event<const FragPtr&> OnDeleteFrag;
    engine::Event<ScoreTeam::TeamColor, int32_t> OnUpdateTeamScore;
    engine::Event<ScorePlayer*> OnUserGameScoreUpdated;

    // weaponTypes: the weapon type of each of the user's weapons.
    void AddUser(int32_t userId, const std::string& userName, int32_t lvl, bool isPremium,
                 int32_t teamNum, const std::vector<WeaponType>& weaponTypes, int32_t clanArmId,
                 const std::string& clanTag);
    // The weapon types of a weapon table: each entry's key 98, in table order.
    static std::vector<WeaponType> WeaponTypesOf(const engine::realtime::Table* weapons);
    void UpdateUserGameScore(int32_t userId, int32_t kills, int32_t deaths, int32_t points,
                             int32_t dominations, int32_t exp, int32_t exp2Clan, bool addChest,
                             int32_t trop);
    // Throws std::out_of_range for an absent user.
    void UpdateUser(int32_t userId, int32_t teamNum);
    void RemoveUser(int32_t userId);
    // Throws std::out_of_range for an absent user.
    ScorePlayer& Item(int32_t userId) const;
    ScorePlayer* GetScore(int32_t userId) const;
    bool ContainsUser(int32_t userId) const { return GetScore(userId) != nullptr; }
    int32_t GetUserTeam(int32_t userId) const;
    int32_t GetTeamCount(int16_t team) const;
    // Team modes only (team 1 or 2); throws std::out_of_range otherwise.
    int32_t GetTeamPoints(ScoreTeam::TeamColor team) const;
    void SetTeamPoints(ScoreTeam::TeamColor team, int32_t points);
    ScoreTeam::TeamColor GetTeamModeWinnerTeam() const;
    bool HasKills() const;
    void Reset();

    void AddCompleteAchievement(int32_t userId, int64_t achievementId, int32_t maxValue,
                                int32_t currentValue, int32_t reward);

    void AddUserEndData(int32_t userId, float exp, float point, int32_t vcurrency, bool addChest,
                        const std::optional<std::vector<uint8_t>>& rewards);
    // The per-key form: each figure under the user id in the round's tables.
    void AddUserEndData(int32_t userId, const engine::realtime::Table& data);
    bool containUserEndData(int32_t userId) const { return _userEndData.count(userId) > 0; }
    CompleteUserGameEndData GetUserEndData(int32_t userId) const;
    CompleteUserGameEndData localUserEndData() const;
    // Where the local user's raw reward bytes go at the end of a round;
    // filled by the battle UI.
    static std::function<void(const std::vector<uint8_t>&)>& BattleEndKillRewardsSlot();

    UserStartRoundData localUserStartData;
    std::vector<std::unique_ptr<ScoreTeam>>& Teams() { return _teams; }
    const std::vector<std::unique_ptr<ScoreTeam>>& Teams() const { return _teams; }
    bool IsEmpty() const;
    bool IsContainLocalUser() const;
    MapMode::MODE GameMode() const { return _gameMode; }
    // The control-point mode only.
    std::optional<std::vector<ScoreControlPoint>>& ControlPoints() { return _controlPoints; }

    // [SECTION] frag feed
    void AddFrag(const FragPtr& frag);
    // Expired entries go first.
    const std::vector<FragPtr>& Frags();
    void ClearFrags();
    // Every frame: clears expired entries once in each even second.
    void Update();

private:
    ScoreTeam& TeamFor(int32_t teamNum) const;
    ScoreTeam* TeamOfColor(ScoreTeam::TeamColor color) const;
    std::vector<std::unique_ptr<ScoreTeam>> _teams;
    std::map<int32_t, CompleteUserGameEndData> _userEndData;
    std::optional<std::vector<ScoreControlPoint>> _controlPoints;
    std::vector<FragPtr> _frags;
    MapMode::MODE _gameMode;
    bool _isCurrentTickUpdated = false;
    std::recursive_mutex _fragsLock;
    struct CachedAchievement {
        int32_t userID;
        int64_t achievement_id;
        int32_t maxValue, currentValue, reward;
    };
    std::map<int32_t, std::deque<CachedAchievement>> _cachedAchievements;
};
