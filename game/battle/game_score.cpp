#include "game/battle/game_score.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/battle/battle_network_manager.h"
#include "game/battle/player_manager.h"
#include "game/foundation/exception_analytic.h"
#include "game/foundation/wiring.h"
#include "game/matchmaking/master_server_network_controller.h"
#include "game/profile/local_user.h"
#include "game/progression/achievement.h"
#include "game/progression/achievement_manager.h"
#include "game/progression/quest_battle_feed.h"
#include "game/social/bad_world_filter.h"

namespace rt = engine::realtime;

namespace {

[[maybe_unused]] const bool kDeclared =
    Wiring::DeclareSlot("GameScore::BattleEndKillRewardsSlot", "battle_ui",
                        [] { return static_cast<bool>(GameScore::BattleEndKillRewardsSlot()); });

int32_t LocalUserId() {
    return LocalUser::UserID();
}

std::string Shown(const std::string& clanTag, const std::string& name) {
    return clanTag.empty() ? name : "[" + clanTag + "] " + name;
}

bool Friend(int32_t userId) {
    return MasterServerNetworkController::Instance() &&
           MasterServerNetworkController::IsFriend(userId);
}

Quests::QuestFrag ToQuestFrag(const FragKill& f) {
    Quests::QuestFrag q;
    q.KillerID = f.KillerID();
    q.WeaponType = static_cast<uint8_t>(f.GetWeaponType());
    q.WeaponID = f.WeaponID();
    q.PlayerHitZone = static_cast<uint8_t>(f.HitZone());
    q.IsSuicide = f.IsSuicide();
    q.IsAssist = f.FType() == FragKill::FragType::Assist;
    return q;
}

}  // namespace

// [SECTION] ScorePlayer

ScorePlayer::ScorePlayer(int32_t userId, std::string userName, int32_t lvl, bool isPremium,
                         ScoreTeam* team, std::vector<WeaponType> weaponTypes)
    : _userId(userId),
      _userName(BadWorldFilter::CheckLite(userName)),
      _isPremium(isPremium),
      _teamNum(team ? team->Team() : 0),
      _team(team),
      _lvl(lvl),
      _weaponTypes(std::move(weaponTypes)) {
    for (WeaponType type : _weaponTypes)
        _statsOnWeaponType[type] = 0;
}

void ScorePlayer::UpdateKD() {
    _kd = static_cast<float>(_kill) / static_cast<float>(std::max(_death, 1));
}

void ScorePlayer::SetKill(int32_t kills) {
    if (_team)
        _team->_kill += kills - _kill;
    _kill = kills;
    UpdateKD();
}

void ScorePlayer::SetDeath(int32_t deaths) {
    if (_team)
        _team->_death += deaths - _death;
    _death = deaths;
    UpdateKD();
}

// A row's points never move its team's points: those come only with the
// server's team scores.
void ScorePlayer::SetPoint(int32_t points) {
    if (points == _point)
        return;
    PrevPointValue = _point;
    _point = points;
    if (_team)
        _team->ResortList();
}

void ScorePlayer::SetExp(int32_t exp) {
    if (exp >= 1 && exp != _exp)
        _exp = exp;
}

void ScorePlayer::SetTeam(ScoreTeam* team) {
    _team = team;
    _teamNum = team ? team->Team() : 0;
}

void ScorePlayer::SetIsDead(bool dead) {
    _isDead = dead;
    if (_team)
        _team->ResortList();
    OnDeadStateChangedEvent();
}

void ScorePlayer::SetPing(int32_t ping) {
    _ping = std::max(ping - 20, 10);
}

void ScorePlayer::SetCups(int32_t cups) {
    _cups = cups;
    if (_team)
        _team->ResortList();
}

void ScorePlayer::OnShot(bool hasTargets) {
    ++_allShots;
    if (hasTargets)
        ++_shotsWithTargets;
}

int32_t ScorePlayer::Accuracy() const {
    if (_allShots == 0)
        return 0;
    return static_cast<int32_t>(100LL * _shotsWithTargets / _allShots);
}

void ScorePlayer::AddCompleteAchievement(int64_t achievementId, int32_t maxValue,
                                         int32_t currentValue, int32_t reward) {
    const Achievement* known = AchievementManager::Instance()->GetAchievementBySubID(achievementId);
    _achievements.push_back(
        std::make_shared<Achievement>(achievementId, currentValue, maxValue, reward, known));
}

void ScorePlayer::Reset() {
    SetKill(0);
    SetDeath(0);
    _kd = 0;
    _allShots = 0;
    _shotsWithTargets = 0;
    _point = 0;
    _exp = 0;
    _isDead = true;
    Nemesis = false;
    Domination = 0;
    for (auto& [type, count] : _statsOnWeaponType)
        count = 0;
}

std::string ScorePlayer::ToString() const {
    return "UserId:" + std::to_string(_userId) + " UserName:" + _userName +
           " TeamNum:" + std::to_string(_teamNum);
}

// [SECTION] ScoreTeam

ScoreTeam::ScoreTeam(int32_t teamNum) : _team(teamNum) {}

void ScoreTeam::AddUser(const std::shared_ptr<ScorePlayer>& player) {
    engine::Log::Info("[ScoreTeam] AddUser({0}, {1}, {2})", player->UserID(), player->UserName(),
                      _team);
    if (!Contains(player->UserID())) {
        _userList.push_back(player);
        player->SetTeam(this);
        ++_count;
    }
    ResortList();
}

bool ScoreTeam::Contains(int32_t userId) const {
    return Find(userId) != nullptr;
}

std::shared_ptr<ScorePlayer> ScoreTeam::Find(int32_t userId) const {
    for (const auto& row : _userList)
        if (row->UserID() == userId)
            return row;
    return nullptr;
}

void ScoreTeam::RemoveUser(int32_t userId) {
    auto it = std::find_if(_userList.begin(), _userList.end(),
                           [userId](const auto& row) { return row->UserID() == userId; });
    if (it != _userList.end()) {
        _userList.erase(it);
        --_count;
    }
    ResortList();
}

void ScoreTeam::Reset() {
    _kill = 0;
    _death = 0;
    _point = 0;
    for (const auto& row : _userList)
        row->Reset();
    _kill = 0;
    _death = 0;
    _point = 0;
}

void ScoreTeam::ResortList() {
    _sorted = _userList;
    std::stable_sort(_sorted.begin(), _sorted.end(),
                     [](const auto& a, const auto& b) { return a->Cups() > b->Cups(); });
    for (size_t i = 0; i < _sorted.size(); ++i)
        _sorted[i]->_pos = static_cast<int32_t>(i + 1);
}

std::string ScoreTeam::GetTeamDescription(int32_t teamNum) {
    switch (teamNum) {
        case 1:
            return "Red";
        case 2:
            return "Blue";
        default:
            return "None";
    }
}

// [SECTION] UserStartRoundData

float UserStartRoundData::expNormalizedProgress() const {
    return GetExpAdds(0);
}

float UserStartRoundData::GetExpAdds(float expAdds) const {
    if (maxExp == minExp)
        return 0;
    return (static_cast<float>(currentExp - minExp) + expAdds) /
           static_cast<float>(maxExp - minExp);
}

std::string UserStartRoundData::ToString() const {
    return "user start with data: level:" + std::to_string(level) +
           ", exp:" + std::to_string(currentExp) + ",minExp:" + std::to_string(minExp) +
           ", maxExp:" + std::to_string(maxExp);
}

// [SECTION] FragKill

int64_t FragKill::NetworkMs() {
    if (TimeManager* clock = TimeManager::Instance())
        return clock->NetworkTime();
    return engine::Time::localNowTicks() / 10'000;
}

FragKill::FragKill(int32_t killerId, std::string killerName, std::string killerClanTag,
                   int32_t killerTeam, int32_t killedId, std::string killedName,
                   std::string killedClanTag, int32_t killedTeam, int32_t weaponID,
                   WeaponType weaponType, std::string weaponSystemName, PlayerHitZone hitZone,
                   int32_t killerHealth, int32_t killerEnergy, FragType type, int32_t killerLvl)
    : _killerId(killerId),
      _killerName(BadWorldFilter::CheckLite(killerName)),
      _killerClanTag(std::move(killerClanTag)),
      _killerTeam(killerTeam),
      _killedId(killedId),
      _killedName(BadWorldFilter::CheckLite(killedName)),
      _killedClanTag(std::move(killedClanTag)),
      _killedTeam(killedTeam),
      _weaponType(weaponType),
      _weaponSName(std::move(weaponSystemName)),
      _fragType(type),
      _playerHitZone(hitZone),
      _killerHealth(killerHealth),
      _killerEnergy(killerEnergy),
      _weaponID(weaponID),
      _killerLvl(static_cast<int16_t>(killerLvl)) {
    _killerShowedName = Shown(_killerClanTag, _killerName);
    _killedShowedName = Shown(_killedClanTag, _killedName);
    _killerIsFriend = Friend(_killerId);
    _killedIsFriend = Friend(_killedId);
    StampTimes();
}

FragKill::FragKill(const FragKill& f, FragType type) : FragKill(f) {
    _fragType = type;
    _assistantId = -1;
    _assistantShowedName.clear();
    _assistantName.clear();
    _assistantClanTag.clear();
    _assistantTeam = 0;
    _assistantIsFriend = false;
    // Its own times, or it would vanish at the next clearing.
    StampTimes();
}

void FragKill::StampTimes() {
    _timeKill = static_cast<float>(engine::Time::time());
    const int64_t seconds = NetworkMs() / 1000;
    _timeToDelete = seconds + (IsKillerALocalPlayer() ? selfKillTime : otherKillTime);
}

void FragKill::SetAssistant(int32_t assistantId, std::string assistantName,
                            std::string assistantClanTag, int32_t assistantTeam) {
    if (assistantId == -1)
        return;
    _assistantId = assistantId;
    _assistantName = BadWorldFilter::CheckLite(assistantName);
    _assistantClanTag = std::move(assistantClanTag);
    _assistantTeam = assistantTeam;
    _fragType = FragType::Assist;
    _assistantShowedName = Shown(_assistantClanTag, _assistantName);
    _assistantIsFriend = Friend(_assistantId);
}

bool FragKill::IsKillerALocalPlayer() const {
    return _killerId == LocalUserId();
}

bool FragKill::IsKilledALocalPlayer() const {
    return _killedId == LocalUserId();
}

bool FragKill::IsAssistantALocalPlayer() const {
    return _assistantId == LocalUserId();
}

bool FragKill::CanBeDeleted() const {
    return NetworkMs() / 1000 >= _timeToDelete;
}

int32_t FragKill::CompareTo(const FragKill& other) const {
    return _timeToDelete < other._timeToDelete ? -1 : _timeToDelete > other._timeToDelete ? 1 : 0;
}

std::string FragKill::ToString() const {
    return "FragKill killer:" + std::to_string(_killerId) + " killed:" + std::to_string(_killedId) +
           " assistant:" + std::to_string(_assistantId) +
           " type:" + std::to_string(static_cast<int>(_fragType));
}

// [SECTION] PlayerFragInformation

PlayerFragInformation::PlayerFragInformation(int32_t actorId) : PlayerActorID(actorId) {
    KXPlayerManager* roster = PlayerManager::Instance();
    CombatPlayer* player = roster ? roster->Player(actorId) : nullptr;
    if (!player)
        return;
    PlayerAuthID = player->AuthID();
    PlayerName = player->Name();
    PlayerClanTag = player->ClanTag();
    if (GameScore* score = roster->GameScore(); score && score->ContainsUser(PlayerAuthID))
        PlayerTeam = score->GetUserTeam(PlayerAuthID);
}

// [SECTION] GameScore

GameScore::GameScore(MapMode::MODE mode) : _gameMode(mode) {
    switch (mode) {
        case MapMode::MODE::DEATHMATCH:
        case MapMode::MODE::TOWER_DEFENSE:
            _teams.push_back(std::make_unique<ScoreTeam>(0));
            break;
        case MapMode::MODE::CONTROL_POINTS:
            _controlPoints.emplace();
            [[fallthrough]];
        case MapMode::MODE::TEAM_DEATHMATCH:
        case MapMode::MODE::CAPTURE_THE_FLAG:
        case MapMode::MODE::ESCORT:
        case MapMode::MODE::ZOMBIE:
            _teams.push_back(std::make_unique<ScoreTeam>(1));
            _teams.push_back(std::make_unique<ScoreTeam>(2));
            break;
        default:
            throw std::invalid_argument("Unkown game type. GameScore Exception");
    }
}

std::function<void(const std::vector<uint8_t>&)>& GameScore::BattleEndKillRewardsSlot() {
    static std::function<void(const std::vector<uint8_t>&)> slot;
    return slot;
}

ScoreTeam& GameScore::TeamFor(int32_t teamNum) const {
    return teamNum > 1 && _teams.size() > 1 ? *_teams[1] : *_teams[0];
}

ScoreTeam* GameScore::TeamOfColor(ScoreTeam::TeamColor color) const {
    for (const auto& team : _teams)
        if (team->Color() == color)
            return team.get();
    return nullptr;
}

std::vector<WeaponType> GameScore::WeaponTypesOf(const rt::Table* weapons) {
    std::vector<WeaponType> types;
    if (!weapons)
        return types;
    for (const rt::TableEntry& e : *weapons)
        if (const rt::Table* weapon = e.value.If<rt::Table>())
            if (const rt::Value* type = weapon->Find(uint8_t{98}))
                if (const auto number = type->TryNumber<int32_t>())
                    types.push_back(static_cast<WeaponType>(*number));
    return types;
}

void GameScore::AddUser(int32_t userId, const std::string& userName, int32_t lvl, bool isPremium,
                        int32_t teamNum, const std::vector<WeaponType>& weaponTypes, int32_t,
                        const std::string& clanTag) {
    const std::string name = clanTag.empty() ? userName : "[" + clanTag + "] " + userName;
    ScoreTeam& team = TeamFor(teamNum);
    if (team.Contains(userId))
        return;
    auto row = std::make_shared<ScorePlayer>(userId, name, lvl, isPremium, &team, weaponTypes);
    if (auto cached = _cachedAchievements.find(userId); cached != _cachedAchievements.end()) {
        for (const CachedAchievement& a : cached->second)
            row->AddCompleteAchievement(a.achievement_id, a.maxValue, a.currentValue, a.reward);
        _cachedAchievements.erase(cached);
    }
    team.AddUser(row);
    OnAddUser(userId, row.get());
}

void GameScore::UpdateUserGameScore(int32_t userId, int32_t kills, int32_t deaths, int32_t points,
                                    int32_t dominations, int32_t exp, int32_t, bool addChest,
                                    int32_t trop) {
    ScorePlayer* row = GetScore(userId);
    if (!row) {
        engine::Log::Error(
            "[GameScore] UpdateUserGameScore. Can not update user game score. Player with id = "
            "{0} does not exists.",
            userId);
        return;
    }
    row->SetKill(kills);
    row->SetDeath(deaths);
    row->SetPoint(points);
    row->Domination = dominations;
    row->SetExp(exp);
    row->SetCups(trop);
    row->IsAddChest = addChest;
    OnUserGameScoreUpdated(row);
    Quests::QuestBattleFeed::Instance()->OnUserGameScoreUpdated(
        Quests::QuestScoreRow{row->UserID(), row->Point(), row->PrevPointValue});
}

void GameScore::UpdateUser(int32_t userId, int32_t teamNum) {
    ScorePlayer& row = Item(userId);
    if (teamNum == row.TeamNum())
        return;
    std::shared_ptr<ScorePlayer> kept;
    for (const auto& team : _teams)
        if ((kept = team->Find(userId)))
            break;
    RemoveUser(userId);
    ScoreTeam& target = TeamFor(teamNum);
    if (!target.Contains(userId)) {
        kept->SetTeam(&target);
        target.AddUser(kept);
    }
}

void GameScore::RemoveUser(int32_t userId) {
    engine::Log::Info("RemoveUser: {0}", userId);
    for (const auto& team : _teams) {
        if (std::shared_ptr<ScorePlayer> row = team->Find(userId)) {
            team->RemoveUser(userId);
            OnRemoveUser(userId, row.get());
            return;
        }
    }
}

ScorePlayer& GameScore::Item(int32_t userId) const {
    if (ScorePlayer* row = GetScore(userId))
        return *row;
    throw std::out_of_range("Game Score user not found user_id: " + std::to_string(userId));
}

ScorePlayer* GameScore::GetScore(int32_t userId) const {
    for (const auto& team : _teams)
        if (std::shared_ptr<ScorePlayer> row = team->Find(userId))
            return row.get();
    return nullptr;
}

int32_t GameScore::GetUserTeam(int32_t userId) const {
    const ScorePlayer* row = GetScore(userId);
    return row ? row->TeamNum() : 0;
}

int32_t GameScore::GetTeamCount(int16_t team) const {
    return TeamFor(team).Count();
}

int32_t GameScore::GetTeamPoints(ScoreTeam::TeamColor team) const {
    const auto index = static_cast<size_t>(static_cast<int32_t>(team) - 1);
    return _teams.at(index)->Point();
}

void GameScore::SetTeamPoints(ScoreTeam::TeamColor team, int32_t points) {
    const auto index = static_cast<size_t>(static_cast<int32_t>(team) - 1);
    _teams.at(index)->SetPoint(points);
    OnUpdateTeamScore(team, points);
}

ScoreTeam::TeamColor GameScore::GetTeamModeWinnerTeam() const {
    ScoreTeam* blue = TeamOfColor(ScoreTeam::TeamColor::Blue);
    ScoreTeam* red = TeamOfColor(ScoreTeam::TeamColor::Red);
    if (!blue || !red)
        throw std::logic_error(
            "[BattleResults] GetWinnerTeam(). Some of teams object is null. Maybe GameMode is DM.");
    if (blue->Point() > red->Point())
        return ScoreTeam::TeamColor::Blue;
    if (red->Point() > blue->Point())
        return ScoreTeam::TeamColor::Red;
    return ScoreTeam::TeamColor::None;
}

bool GameScore::HasKills() const {
    for (const auto& team : _teams)
        for (const auto& row : team->UserList())
            if (row->Kill() >= 1)
                return true;
    return false;
}

void GameScore::Reset() {
    for (const auto& team : _teams)
        team->Reset();
}

void GameScore::AddCompleteAchievement(int32_t userId, int64_t achievementId, int32_t maxValue,
                                       int32_t currentValue, int32_t reward) {
    if (ScorePlayer* row = GetScore(userId)) {
        row->AddCompleteAchievement(achievementId, maxValue, currentValue, reward);
        return;
    }
    _cachedAchievements[userId].push_back(
        CachedAchievement{userId, achievementId, maxValue, currentValue, reward});
}

void GameScore::AddUserEndData(int32_t userId, float exp, float, int32_t vcurrency, bool addChest,
                               const std::optional<std::vector<uint8_t>>& rewards) {
    if (userId == LocalUserId()) {
        if (auto& slot = BattleEndKillRewardsSlot())
            slot(rewards.value_or(std::vector<uint8_t>{}));
        else
            Wiring::ReportEmpty("GameScore::BattleEndKillRewardsSlot", "the round's rewards");
    }
    _userEndData[userId] =
        CompleteUserGameEndData{exp, static_cast<float>(vcurrency), addChest, rewards};
}

void GameScore::AddUserEndData(int32_t userId, const rt::Table& data) {
    auto under = [&](ZarvoParameterKeys key) -> const rt::Value* {
        const rt::Table* byUser = data.GetIf<rt::Table>(key);
        return byUser ? byUser->Find(userId) : nullptr;
    };
    CompleteUserGameEndData record;
    if (const rt::Value* v = under(ZarvoParameterKeys::ExperienceActors))
        record.experience = v->As<float>();
    if (const rt::Value* v = under(ZarvoParameterKeys::RewardActors))
        record.rewards = v->As<rt::ByteArray>();
    if (const rt::Value* v = under(ZarvoParameterKeys::RewardBank))
        record.bank = v->As<float>();
    if (const rt::Value* v = under(ZarvoParameterKeys::RewardChests))
        record.isGetChest = v->As<bool>();
    _userEndData[userId] = std::move(record);
}

CompleteUserGameEndData GameScore::GetUserEndData(int32_t userId) const {
    auto it = _userEndData.find(userId);
    if (it != _userEndData.end())
        return it->second;
    engine::Log::Error("something wrong!!! we have ids");
    for (const auto& [id, record] : _userEndData)
        engine::Log::Error("{0}", id);
    return {};
}

CompleteUserGameEndData GameScore::localUserEndData() const {
    return GetUserEndData(LocalUserId());
}

bool GameScore::IsEmpty() const {
    return std::all_of(_teams.begin(), _teams.end(), [](const auto& t) { return t->IsEmpty(); });
}

bool GameScore::IsContainLocalUser() const {
    const int32_t local = LocalUserId();
    return std::any_of(_teams.begin(), _teams.end(),
                       [local](const auto& t) { return t->Contains(local); });
}

// [SECTION] frag feed

void GameScore::AddFrag(const FragPtr& frag) {
    ClearFrags();
    if (!frag) {
        ExceptionAnalytic::Instance()->AddException(
            "[KXM-1019 GameScore.UpdateLastDeathFrag(FragKill)] frag is null");
        return;
    }
    std::lock_guard lock(_fragsLock);
    KXPlayerManager* roster = PlayerManager::Instance();
    CombatPlayer* local = roster ? roster->LocalPlayer() : nullptr;
    if (!roster) {
        ExceptionAnalytic::Instance()->AddException(
            "[KXM-1019 GameScore.UpdateLastDeathFrag(FragKill)] PlayerManager.Instance is null");
    } else if (!local) {
        ExceptionAnalytic::Instance()->AddException(
            "[KXM-1019 GameScore.UpdateLastDeathFrag(FragKill)] "
            "PlayerManager.Instance.LocalPlayer is null");
    } else if (frag->KilledID() == local->AuthID() && ContainsUser(local->AuthID()) &&
               frag->KillerID() != frag->KilledID()) {
        OnLocalUserDeathFragAdded(frag);
    }

    std::vector<FragPtr> adding;
    if (frag->FType() == FragKill::FragType::Assist) {
        adding.push_back(std::make_shared<FragKill>(*frag, FragKill::FragType::None));
        if (!frag->IsSuicide())
            adding.push_back(frag);
    } else {
        adding.push_back(frag);
    }
    if (static_cast<int32_t>(_frags.size()) >= MAX_KILLTABLE_ITEMS_COUNT) {
        for (size_t n = 0; n < adding.size() && !_frags.empty(); ++n) {
            auto first = std::min_element(
                _frags.begin(), _frags.end(),
                [](const auto& a, const auto& b) { return a->TimeToDelete() < b->TimeToDelete(); });
            FragPtr removed = *first;
            _frags.erase(first);
            OnDeleteFrag(removed);
        }
    }
    _frags.insert(_frags.end(), adding.begin(), adding.end());
    OnAddFrag(adding);
    std::vector<Quests::QuestFrag> quest;
    quest.reserve(adding.size());
    for (const FragPtr& f : adding)
        quest.push_back(ToQuestFrag(*f));
    Quests::QuestBattleFeed::Instance()->OnAddFrag(quest);
}

const std::vector<FragPtr>& GameScore::Frags() {
    ClearFrags();
    return _frags;
}

void GameScore::ClearFrags() {
    std::lock_guard lock(_fragsLock);
    for (size_t i = _frags.size(); i-- > 0;) {
        if (i >= _frags.size() || !_frags[i]->CanBeDeleted())
            continue;
        FragPtr removed = _frags[i];
        _frags.erase(_frags.begin() + static_cast<ptrdiff_t>(i));
        OnDeleteFrag(removed);
    }
}

void GameScore::Update() {
    const auto t = static_cast<int64_t>(std::floor(engine::Time::time()));
    if (t % TICK_UPDATE == 0) {
        if (!_isCurrentTickUpdated) {
            ClearFrags();
            _isCurrentTickUpdated = true;
        }
    } else {
        _isCurrentTickUpdated = false;
    }
}
