#pragma once
// The five trophy leagues: each league's top list, trophy range and player
// count and the signed-in player's own row, loaded once per run; the
// signed-in player placed into the league whose range holds their trophies,
// given a place (their rank, or an estimate below the top list) and compared
// with the place stored at the previous load. Also yesterday's best players
// and the paged global rating of the same web API.
//
//   LeagueManager::Instance()->OnLoad += [](LeagueManager& m) { ... };
//   LeagueManager::Instance()->Init();

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/event.h"
#include "engine/json/json_read.h"
#include "engine/realtime/value.h"

namespace GameLogic::JSON {

struct JSON_UserRating {
    int32_t i = 0;
    std::string n;
    int32_t l = 0;
    int32_t kd = 0;
    int32_t tr = 0;
    int32_t cid = 0;
    std::string ct;
    static JSON_UserRating Read(const nlohmann::json& value, const engine::json::Context& ctx);
};

struct JSON_Leagues {
    bool result = false;
    std::vector<JSON_UserRating> l[5];
    int32_t c[5] = {0, 0, 0, 0, 0};
    std::optional<std::vector<int32_t>> v[5];  // "ls"."v1".."v5"
    std::optional<JSON_UserRating> u;
    static JSON_Leagues Read(const nlohmann::json& value, const engine::json::Context& ctx);
};

}  // namespace GameLogic::JSON

class UserRating {
public:
    struct RatingDelta {
        int32_t Delta = 0;
        std::string ToString() const { return "[RatingDelta] Delta=" + std::to_string(Delta); }
    };

    UserRating() = default;
    explicit UserRating(const GameLogic::JSON::JSON_UserRating& record);
    // A row of the rating and yesterday's best answers (alternative keys).
    explicit UserRating(const nlohmann::json& object);
    virtual ~UserRating() = default;

    static std::vector<std::shared_ptr<UserRating>> UserRaringFromList(
        const std::vector<GameLogic::JSON::JSON_UserRating>& records);
    static std::vector<std::shared_ptr<UserRating>> UserRaringFromList(const nlohmann::json* array);
    // A post-battle save's rating part, keyed by one-byte codes.
    void AddFromDictionary(const engine::realtime::Table& table);

    int32_t Place() const { return _place; }
    void SetPlace(int32_t place) {
        _place = place;
        _placeStr = std::to_string(place);
    }
    const std::string& PlaceStr() const { return _placeStr; }
    int32_t League = -1;
    int32_t UserID = 0;
    std::string Name;
    std::string FilteredName;
    int32_t Level = 0;
    uint32_t Exp = 0;
    int32_t Kill = 0;
    float KD = 1.0f;
    bool Show = true;
    int32_t PlayedTime = 0;
    int32_t Domination = 0, Flag = 0, ControlPoint = 0, Nuts = 0, Head = 0, Trophies = 0,
            Assist = 0;
    int32_t ClanID = 0;
    std::string ClanTag;
    std::optional<RatingDelta> Delta;

    std::string FilteredUserNameWithClanTag() const;

private:
    int32_t _place = 0;
    std::string _placeStr;
};

class CurrentUserLeagueRating final : public UserRating {
public:
    static constexpr const char* PREFS_KEY = "LocalUserLeagueData";
    struct PrefsData {
        int32_t league = 0;
        int32_t place = 0;
    };

    using UserRating::UserRating;

    void CalculateAndReplace();
    int32_t CalculatePlace() const;
    bool CalculateRatingDelta();
    void Save() const;
    std::optional<PrefsData> Restore() const;
};

class League {
public:
    League(const std::vector<GameLogic::JSON::JSON_UserRating>& users,
           const std::vector<int32_t>* range, int32_t count);

    std::vector<std::shared_ptr<UserRating>> Users;
    int32_t MinTrophies = 0;
    int32_t MaxTrophies = 0;  // 0: no upper bound
    int32_t TotalUsersCount = 0;

    bool Holds(int32_t trophies) const {
        return MinTrophies <= trophies && (trophies < MaxTrophies || MaxTrophies == 0);
    }
    void Sort(bool setPlace);
};

class YesterDayBest {
public:
    explicit YesterDayBest(const nlohmann::json* rows);

    std::vector<std::shared_ptr<UserRating>> Users;
    size_t Count = 0;
    std::shared_ptr<UserRating> Kill, Exp, Point, Flag, Domination, Nut, Head, Assist;
};

class LeagueManager {
public:
    using LeagueEventHandler = engine::Event<LeagueManager&>;
    static constexpr int32_t MAX_USERS_COUNT_IN_LEAGUE = 100;
    static constexpr int32_t LEAGUES = 5;

    static LeagueManager* Instance();
    LeagueManager();

    LeagueEventHandler OnLoad;

    void Init();
    int32_t GetLeagueCount() const { return static_cast<int32_t>(_leagueList.size()); }
    League* GetLeagueObject(int32_t index) const;
    int16_t LeagueIndex() const { return _leagueIndex; }
    void SetLeagueIndex(int16_t index);
    League* SelectedLeague() const { return _selectedLeague; }
    CurrentUserLeagueRating* CurrentUser() const { return _currentUser.get(); }
    YesterDayBest* Best() const { return _best.get(); }
    // Whether a load has been started (and not given up) in this run.
    bool IsInit() const { return _isInit; }

    void AddLocalData(const engine::realtime::Table& table);
    void Clean();
    void InitYesterdayBest();

    // The signed-in player's user id, as the sorts compare it.
    static int32_t LocalUserID();

private:
    void OnInit(const std::string& answer);
    void ProcessLocalUserData();

    std::vector<std::unique_ptr<League>> _leagueList;
    int16_t _leagueIndex = 1;
    League* _selectedLeague = nullptr;
    std::shared_ptr<CurrentUserLeagueRating> _currentUser;
    std::unique_ptr<YesterDayBest> _best;
    bool _isInit = false;
};

// The paged global rating by one of seven sort keys.
class Rating {
public:
    enum class SortType : int32_t {
        Level = 1,
        Exp = 2,
        Kill = 3,
        Death = 4,
        KD = 5,
        Achievement = 6,
        PlayedTime = 7
    };
    using RatingEventHandler = engine::Event<Rating&>;

    // Made on first use, which loads the first page.
    static Rating* Instance();
    Rating();

    SortType Type() const { return _type; }
    void SetType(SortType type);
    int32_t Page() const { return _page; }
    void SetPage(int32_t page);
    int32_t MaxPage() const { return _maxPage; }
    const std::vector<std::shared_ptr<UserRating>>& UserList() const { return _userList; }
    UserRating* CurrentUser() const { return _currentUser.get(); }
    RatingEventHandler OnLoad;

private:
    void Load();
    void OnAnswer(const std::string& answer);

    SortType _type = SortType::Exp;
    int32_t _page = 1;
    int32_t _maxPage = 100;
    std::vector<std::shared_ptr<UserRating>> _userList;
    std::shared_ptr<UserRating> _currentUser;
};
