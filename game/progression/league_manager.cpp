// [SECTION] records     rows, leagues and the leagues answer
// [SECTION] placing     the signed-in player's league, place and delta
// [SECTION] manager     loading, the save's increments, the restart
// [SECTION] others      yesterday's best and the paged rating

#include "game/progression/league_manager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/saturating.h"
#include "engine/core/singleton.h"
#include "engine/settings/settings.h"
#include "game/net/ajax.h"
#include "game/net/json_helper.h"
#include "game/net/realtime/game_logic_codes.h"
#include "game/net/web_urls.h"
#include "game/platform/platform_hooks.h"
#include "game/social/bad_world_filter.h"

namespace json = engine::json;

namespace {

// A whole number, or a text of one; nothing otherwise.
template <class T>
std::optional<T> Lenient(const nlohmann::json& o, const char* key) {
    // A missing key, a wrong type and an out-of-range number all end as nullopt, so callers choose
    // the default with value_or or skip the field.
    const auto it = o.find(key);
    if (it == o.end())
        return std::nullopt;
    if (it->is_number_integer()) {
        // Unsigned values are tested first because one above the int64 maximum would turn negative
        // if read as int64_t.
        if (it->is_number_unsigned()) {
            const auto u = it->get<uint64_t>();
            if (u <= static_cast<uint64_t>(std::numeric_limits<T>::max()))
                return static_cast<T>(u);
            return std::nullopt;
        }
        // The upper bound is skipped for negative numbers, since casting them to uint64_t would
        // make them huge. For an unsigned T the minimum is 0, so -1 is already refused by the
        // first test.
        const auto i = it->get<int64_t>();
        if (i >= static_cast<int64_t>(std::numeric_limits<T>::min()) &&
            (i < 0 ||
             static_cast<uint64_t>(i) <= static_cast<uint64_t>(std::numeric_limits<T>::max())))
            return static_cast<T>(i);
        return std::nullopt;
    }
    if (it->is_string()) {
        const auto& text = it->get_ref<const std::string&>();
        T value{};
        // The whole text has to be the number: "12" passes, while "12a", " 12" and "+12" do not.
        // Overflow is reported through ec and also gives nothing.
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (!text.empty() && ec == std::errc() && end == text.data() + text.size())
            return value;
    }
    return std::nullopt;
}

// A key whose value is present but unusable does not stop the search; the next key is tried.
template <class T>
std::optional<T> LenientFirst(const nlohmann::json& o, std::initializer_list<const char*> keys) {
    for (const char* key : keys)
        if (auto v = Lenient<T>(o, key))
            return v;
    return std::nullopt;
}

// Only a string counts, so a number under an earlier key is passed over, but an empty string is
// accepted and ends the search.
std::optional<std::string> TextFirst(const nlohmann::json& o,
                                     std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        const auto it = o.find(key);
        if (it != o.end() && it->is_string())
            return it->get<std::string>();
    }
    return std::nullopt;
}

}  // namespace

// [SECTION] records

namespace GameLogic::JSON {

JSON_UserRating JSON_UserRating::Read(const nlohmann::json& value, const json::Context& ctx) {
    const auto& o = json::AsObject(value, ctx);
    JSON_UserRating r;
    r.i = json::ReadOr<int32_t>(o, "i", 0, ctx);
    r.n = json::ReadOr(o, "n", "", ctx);
    r.l = json::ReadOr<int32_t>(o, "l", 0, ctx);
    r.kd = json::ReadOr<int32_t>(o, "kd", 0, ctx);
    r.tr = json::ReadOr<int32_t>(o, "tr", 0, ctx);
    r.cid = json::ReadOr<int32_t>(o, "cid", 0, ctx);
    r.ct = json::ReadOr(o, "ct", "", ctx);
    return r;
}

JSON_Leagues JSON_Leagues::Read(const nlohmann::json& value, const json::Context& ctx) {
    const auto& o = json::AsObject(value, ctx);
    JSON_Leagues r;
    r.result = json::ReadOr<bool>(o, "result", false, ctx);
    const nlohmann::json* ls = json::ObjectOr(o, "ls", ctx);
    for (int k = 0; k < 5; ++k) {
        // The answer's keys count from 1 and the arrays from 0, so k = 0 reads "l1", "c1" and
        // "v1".
        const std::string n = std::to_string(k + 1);
        const std::string lKey = "l" + n, cKey = "c" + n, vKey = "v" + n;
        if (const auto* list = json::ArrayOr(o, lKey, ctx))
            for (size_t e = 0; e < list->size(); ++e)
                r.l[k].push_back(JSON_UserRating::Read((*list)[e], ctx.Member(lKey).Element(e)));
        r.c[k] = json::ReadOr<int32_t>(o, cKey, 0, ctx);
        if (ls) {
            const auto at = ctx.Member("ls");
            // Without "ls" or this array, v[k] stays empty, and the league built from it keeps the
            // range 0 to 0, which Holds treats as having no upper bound.
            if (const auto* range = json::ArrayOr(*ls, vKey, at)) {
                std::vector<int32_t> values;
                for (size_t e = 0; e < range->size(); ++e)
                    values.push_back(json::As<int32_t>((*range)[e], at.Member(vKey).Element(e)));
                r.v[k] = std::move(values);
            }
        }
    }
    if (const auto* u = json::ObjectOr(o, "u", ctx))
        r.u = JSON_UserRating::Read(*u, ctx.Member("u"));
    return r;
}

}  // namespace GameLogic::JSON

// The ratio arrives in thousandths, so 1250 becomes 1.25. The place stays 0 until the list builder
// or a sort sets it.
UserRating::UserRating(const GameLogic::JSON::JSON_UserRating& record)
    : UserID(record.i),
      Name(record.n),
      FilteredName(BadWorldFilter::CheckLite(record.n)),
      Level(record.l),
      KD(static_cast<float>(record.kd) / 1000.0f),
      Trophies(record.tr),
      ClanID(record.cid),
      ClanTag(record.ct) {}

// A value that is not an object leaves the row at its defaults instead of failing, and the list
// builder still keeps such a row, so later places do not shift.
UserRating::UserRating(const nlohmann::json& o) {
    if (!o.is_object())
        return;
    // This place survives only for a row built on its own, such as "uinfo"; the list builder
    // overwrites it with the row's position.
    if (auto pos = Lenient<int32_t>(o, "pos"))
        SetPlace(*pos);
    Name = TextFirst(o, {"name", "n", "un"}).value_or("");
    Level = LenientFirst<int32_t>(o, {"lvl", "l"}).value_or(0);
    Exp = LenientFirst<uint32_t>(o, {"exp", "e"}).value_or(0);
    Kill = LenientFirst<int32_t>(o, {"kill", "k"}).value_or(0);
    Flag = Lenient<int32_t>(o, "f").value_or(0);
    ControlPoint = Lenient<int32_t>(o, "p").value_or(0);
    Domination = Lenient<int32_t>(o, "do").value_or(0);
    Nuts = Lenient<int32_t>(o, "nu").value_or(0);
    Head = Lenient<int32_t>(o, "h").value_or(0);
    Assist = Lenient<int32_t>(o, "a").value_or(0);
    // Set only when the key is readable, so that a row without it keeps the default ratio of 1.0
    // rather than 0.
    if (auto kd = Lenient<int32_t>(o, "kd"))
        KD = static_cast<float>(*kd) / 1000.0f;
    PlayedTime = Lenient<int32_t>(o, "ptime").value_or(0);
    UserID = LenientFirst<int32_t>(o, {"id", "i", "uid"}).value_or(0);
    Trophies = Lenient<int32_t>(o, "tr").value_or(0);
    // Has to follow the reading of Name, because the filtered copy is made once and does not track
    // later changes.
    FilteredName = BadWorldFilter::CheckLite(Name);
}

// Places come from the order of the records, starting at 1. They stand as they are unless
// League::Sort(true) renumbers the league.
std::vector<std::shared_ptr<UserRating>> UserRating::UserRaringFromList(
    const std::vector<GameLogic::JSON::JSON_UserRating>& records) {
    std::vector<std::shared_ptr<UserRating>> rows;
    for (const auto& record : records) {
        auto row = std::make_shared<UserRating>(record);
        row->SetPlace(static_cast<int32_t>(rows.size()) + 1);
        rows.push_back(std::move(row));
    }
    return rows;
}

// A null pointer or a value that is not an array gives an empty list.
std::vector<std::shared_ptr<UserRating>> UserRating::UserRaringFromList(
    const nlohmann::json* array) {
    std::vector<std::shared_ptr<UserRating>> rows;
    if (!array || !array->is_array())
        return rows;
    for (const auto& element : *array) {
        auto row = std::make_shared<UserRating>(element);
        row->SetPlace(static_cast<int32_t>(rows.size()) + 1);
        rows.push_back(std::move(row));
    }
    return rows;
}

// Adds one battle's results onto the totals already in the row. Place, trophies and ratio are not
// touched, so no new sorting follows from it.
void UserRating::AddFromDictionary(const engine::realtime::Table& table) {
    using K = ZarvoUserSaveKeys;
    // A code that is absent or not numeric gives nothing, so a partial table changes only the
    // totals it carries.
    auto number = [&table](uint8_t key) -> std::optional<int64_t> {
        if (const auto* v = table.Find(key))
            return v->TryNumber<int64_t>();
        return std::nullopt;
    };
    if (auto v = number(K::uStatRating_ExpBef))
        engine::Log::Info("[UserRating] experience before the battle: {}", *v);
    // The battle's gains: none below zero, none past the member's top.
    if (auto v = number(K::uStatRating_Lvl))
        engine::AddGain(Level, *v);
    if (auto v = number(K::uStatRating_Exp))
        engine::AddGain(Exp, *v);
    if (auto v = number(K::uStatRating_Kill))
        engine::AddGain(Kill, *v);
    // The row keeps no death total, so the ratio waits for the next load.
    if (auto v = number(K::uStatRating_Death))
        engine::Log::Info("[UserRating] deaths in the battle: {}", *v);
    if (auto v = number(K::uStatRatinh_PTime))
        engine::AddGain(PlayedTime, *v);
}

// Both the clan id and the tag are needed for the prefix: tag "ABC" and name "Nick" give "[ABC]
// Nick", otherwise the filtered name stands alone.
std::string UserRating::FilteredUserNameWithClanTag() const {
    if (ClanID != 0 && !ClanTag.empty())
        return "[" + ClanTag + "] " + FilteredName;
    return FilteredName;
}

// The range is taken only when it has exactly two values; anything else leaves both bounds at 0.
// The count is the league's whole population, which can be larger than the list of users.
League::League(const std::vector<GameLogic::JSON::JSON_UserRating>& users,
               const std::vector<int32_t>* range, int32_t count)
    : Users(UserRating::UserRaringFromList(users)), TotalUsersCount(count) {
    if (range && range->size() == 2) {
        MinTrophies = (*range)[0];
        MaxTrophies = (*range)[1];
    }
}

// Works in two passes: by trophies, to decide who is shown and to number the rows if asked, then
// by place. After numbering, the second pass changes nothing; without it, rows keep their earlier
// places and a row with an estimated place moves to where that estimate belongs. Both sorts are
// stable, so ties keep their order.
void League::Sort(bool setPlace) {
    std::stable_sort(Users.begin(), Users.end(),
                     [](const auto& a, const auto& b) { return a->Trophies > b->Trophies; });
    const int32_t local = LeagueManager::LocalUserID();
    for (size_t i = 0; i < Users.size(); ++i) {
        auto& row = *Users[i];
        // Judged by the trophy order, not by place: indexes 0 to 99 are shown, and a later row
        // only if it is the signed-in player's.
        row.Show = i < static_cast<size_t>(LeagueManager::MAX_USERS_COUNT_IN_LEAGUE) ||
                   row.UserID == local;
        if (setPlace)
            row.SetPlace(static_cast<int32_t>(i) + 1);
    }
    std::stable_sort(Users.begin(), Users.end(),
                     [](const auto& a, const auto& b) { return a->Place() < b->Place(); });
}

// [SECTION] placing

int32_t CurrentUserLeagueRating::CalculatePlace() const {
    // League counts from 1 and the lookup from 0. The default of -1 finds no league, and the
    // current place is then returned unchanged.
    const ::League* league = LeagueManager::Instance()->GetLeagueObject(League - 1);
    if (!league)
        return Place();
    float min = static_cast<float>(league->MinTrophies);
    float max = static_cast<float>(league->MaxTrophies);
    float below = 0;
    if (league->MaxTrophies <= league->MinTrophies) {
        // An open or empty range: the leader's trophies stand for the top,
        // and the estimate counts below the shown list.
        int32_t top = league->MinTrophies;
        // The player's own row is left out, so the top of the range comes from the others alone.
        for (const auto& row : league->Users)
            if (row->UserID != UserID)
                top = std::max(top, row->Trophies);
        // Nobody else is above the minimum, so there is no span to divide by. The place becomes
        // the league's count, but at least 101, just below the shown list.
        if (top <= league->MinTrophies)
            return std::max(league->TotalUsersCount, LeagueManager::MAX_USERS_COUNT_IN_LEAGUE + 1);
        max = static_cast<float>(top);
        below = static_cast<float>(LeagueManager::MAX_USERS_COUNT_IN_LEAGUE);
    }
    // Assumes trophies are spread evenly over the range. With a range of 1000 to 2000, 1250
    // trophies and 400 players, the share is 0.75 and the place 300. In an open league from 5000
    // with a leader at 9000, 6000 trophies and 1100 players, it is 0.75 of the 1000 below the
    // list, plus 100, so 850.
    const float share = 1.0f - (static_cast<float>(Trophies) - min) / (max - min);
    const float total = static_cast<float>(league->TotalUsersCount) - below;
    const float p = std::ceil(share * std::max(total, 0.0f)) + below;
    // Written as a negation so that NaN, for which every ordered comparison is false, also ends
    // here and never reaches the integer cast.
    if (!(p > 0.0f))
        return 0;
    // As a float this constant rounds to 2147483648, which does not fit int32_t, and casting such
    // a value would be undefined behaviour.
    if (p >= 2147483647.0f)
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(p);
}

void CurrentUserLeagueRating::CalculateAndReplace() {
    SetPlace(CalculatePlace());
}

// Empty text, broken JSON or a missing or unreadable number all mean there is no earlier place to
// compare with.
std::optional<CurrentUserLeagueRating::PrefsData> CurrentUserLeagueRating::Restore() const {
    const std::string text = engine::Settings::GetString(PREFS_KEY);
    if (text.empty())
        return std::nullopt;
    const auto doc = json::TryParseObject(text);
    if (!doc)
        return std::nullopt;
    const auto league = Lenient<int32_t>(*doc, "league");
    const auto place = Lenient<int32_t>(*doc, "place");
    if (!league || !place)
        return std::nullopt;
    return PrefsData{*league, *place};
}

// The delta is the stored place minus the present one, so going from 50 to 42 gives +8, a climb.
// Places in different leagues are not comparable, so after a change of league it returns false and
// leaves Delta alone. Place is widened before negation because the lowest 32-bit value has no
// positive counterpart.
bool CurrentUserLeagueRating::CalculateRatingDelta() {
    const auto stored = Restore();
    if (!stored || stored->league != League)
        return false;
    // The stored place is the device's file: any number, so held to 32 bits.
    Delta = RatingDelta{engine::SaturatingAdd(stored->place, -int64_t{Place()})};
    return true;
}

// Overwrites the single stored record, so the delta has to be worked out before this call.
void CurrentUserLeagueRating::Save() const {
    const nlohmann::json data = {{"league", League}, {"place", Place()}};
    engine::Settings::SetString(PREFS_KEY, data.dump());
    engine::Settings::Save();
}

// [SECTION] manager

LeagueManager* LeagueManager::Instance() {
    return engine::LazyInstance<LeagueManager>();
}

LeagueManager::LeagueManager() = default;

int32_t LeagueManager::LocalUserID() {
    return PlatformHooks::LocalUserID();
}

// Takes an index from 0, unlike SetLeagueIndex. The league belongs to the manager, and the pointer
// is good only until the next successful load or Clean.
League* LeagueManager::GetLeagueObject(int32_t index) const {
    if (index < 0 || index >= GetLeagueCount()) {
        engine::Log::Info("Can`t find league with index {0}", index);
        return nullptr;
    }
    return _leagueList[static_cast<size_t>(index)].get();
}

// Takes a number from 1. One outside the list is still stored, but the selected league stays as it
// was.
void LeagueManager::SetLeagueIndex(int16_t index) {
    _leagueIndex = index;
    if (index >= 1 && index <= GetLeagueCount())
        _selectedLeague = _leagueList[static_cast<size_t>(index - 1)].get();
}

// The first call sends the request. Later calls reuse the loaded data: they place the player again
// and raise OnLoad at once.
void LeagueManager::Init() {
    if (_isInit) {
        ProcessLocalUserData();
        OnLoad(*this);
        return;
    }
    // Set before the request goes out, so that another Init in the meantime does not send a second
    // one.
    _isInit = true;
    auto request = std::make_shared<AjaxRequest>(WebUrls::TOP_RATING_LEAGUE_URL());
    request->OnComplete += [this](const AjaxResult& answer, AjaxRequest&) {
        // The callback holds a bare pointer to the manager, so it first checks that this is still
        // the live instance.
        if (engine::LazyInstanceIfExists<LeagueManager>() == this)
            OnInit(answer.ToString());
    };
    // Given up after the runner's retries: the next Init loads again.
    request->OnFail += [this](const AjaxResult&, AjaxRequest&) {
        if (engine::LazyInstanceIfExists<LeagueManager>() != this)
            return;
        engine::Log::Warning("[LeagueManager] the leagues did not load");
        _isInit = false;
    };
    Ajax::Request(request);
}

// The answer is read into a local first, so an unreadable or refused one leaves the earlier
// leagues and player in place.
void LeagueManager::OnInit(const std::string& answer) {
    const json::Context ctx("the leagues answer");
    GameLogic::JSON::JSON_Leagues leagues;
    try {
        leagues = GameLogic::JSON::JSON_Leagues::Read(json::ParseObject(answer, ctx), ctx);
    } catch (const json::Error& e) {
        // Nothing usable came: the next Init loads again.
        engine::Log::Warning("[LeagueManager] unreadable leagues answer ({} bytes): {}",
                             answer.size(), e.what());
        _isInit = false;
        return;
    }
    if (!leagues.result) {
        // A refused answer holds no leagues: keeping them "loaded" would leave the
        // window empty for the run, so the next Init asks again.
        engine::Log::Warning("[LeagueManager] the leagues answer was refused");
        _isInit = false;
        return;
    }
    // Without "u" the player becomes a default row with id 0 and no trophies, so CurrentUser is
    // not null after a successful load.
    _currentUser = leagues.u ? std::make_shared<CurrentUserLeagueRating>(*leagues.u)
                             : std::make_shared<CurrentUserLeagueRating>();
    _leagueList.clear();
    // This is a bare pointer into the list just cleared, so it has to be dropped along with it.
    _selectedLeague = nullptr;
    for (int k = 0; k < LEAGUES; ++k)
        _leagueList.push_back(std::make_unique<League>(
            leagues.l[k], leagues.v[k] ? &*leagues.v[k] : nullptr, leagues.c[k]));
    // Selects the first league as a fallback, in case no league holds the player's trophies;
    // otherwise the next call replaces the choice.
    SetLeagueIndex(1);
    ProcessLocalUserData();
    OnLoad(*this);
}

void LeagueManager::ProcessLocalUserData() {
    if (!_currentUser)
        return;
    auto& user = *_currentUser;
    int32_t found = 0;
    // Goes from the highest league down, so where ranges overlap the higher one wins. The upper
    // bound is exclusive: with ranges 0 to 1000 and 1000 to 2000, a player with 1000 trophies
    // lands in the second.
    for (int32_t n = GetLeagueCount(); n >= 1; --n)
        if (_leagueList[static_cast<size_t>(n - 1)]->Holds(user.Trophies)) {
            found = n;
            break;
        }
    if (found > 0) {
        League& league = *_leagueList[static_cast<size_t>(found - 1)];
        // The list has to hold the same object as _currentUser, so that its place and delta show
        // in the row too. Replacing the row with the same id also keeps a repeated Init from
        // adding the player twice.
        auto it = std::find_if(league.Users.begin(), league.Users.end(),
                               [&user](const auto& row) { return row->UserID == user.UserID; });
        if (it != league.Users.end())
            *it = _currentUser;
        else
            league.Users.push_back(_currentUser);
        SetLeagueIndex(static_cast<int16_t>(found));
        // Needed before CalculateAndReplace, which looks the league up by this number.
        user.League = found;
        league.Sort(true);
        // Past 100 the position in the list says little, as the list covers only the top. A player
        // appended after 100 better rows gets 101 here, then an estimate. The second sort must not
        // renumber, or it would wipe that estimate out.
        if (user.Place() > MAX_USERS_COUNT_IN_LEAGUE) {
            user.CalculateAndReplace();
            league.Sort(false);
        }
    }
    // Reads the previously stored place, so it must run before Save replaces it. A repeated Init
    // compares with what the last one saved and gives 0 if the place has not changed.
    user.CalculateRatingDelta();
    user.Save();
}

void LeagueManager::AddLocalData(const engine::realtime::Table& table) {
    if (_currentUser)
        _currentUser->AddFromDictionary(table);
}

// Returns the manager to its state before loading, so the next Init sends a new request.
// Subscribers of OnLoad are kept.
void LeagueManager::Clean() {
    _selectedLeague = nullptr;
    _currentUser.reset();
    _best.reset();
    _isInit = false;
    _leagueIndex = 1;
    _leagueList.clear();
}

// [SECTION] others

YesterDayBest::YesterDayBest(const nlohmann::json* rows)
    : Users(UserRating::UserRaringFromList(rows)) {
    Count = Users.size();
    // Only a strictly greater value replaces the best, so the earliest row wins a tie and the
    // first row is taken even at zero. Values are widened to int64_t so that the unsigned
    // experience and the signed counters compare alike.
    auto pick = [](std::shared_ptr<UserRating>& best, const std::shared_ptr<UserRating>& row,
                   auto value) {
        if (!best || value(*row) > value(*best))
            best = row;
    };
    for (const auto& row : Users) {
        pick(Kill, row, [](const UserRating& r) { return int64_t{r.Kill}; });
        pick(Exp, row, [](const UserRating& r) { return int64_t{r.Exp}; });
        pick(Point, row, [](const UserRating& r) { return int64_t{r.ControlPoint}; });
        pick(Flag, row, [](const UserRating& r) { return int64_t{r.Flag}; });
        pick(Domination, row, [](const UserRating& r) { return int64_t{r.Domination}; });
        pick(Nut, row, [](const UserRating& r) { return int64_t{r.Nuts}; });
        pick(Head, row, [](const UserRating& r) { return int64_t{r.Head}; });
        pick(Assist, row, [](const UserRating& r) { return int64_t{r.Assist}; });
    }
}

// Runs apart from Init and does not raise OnLoad. An unreadable answer or one without "result"
// keeps the earlier best, while a missing "yb" gives an empty one whose picks are all null.
void LeagueManager::InitYesterdayBest() {
    Ajax::Request(WebUrls::TOP_YESTERDAY_BEST_URL(),
                  [this](const AjaxResult& answer, AjaxRequest&) {
                      if (engine::LazyInstanceIfExists<LeagueManager>() != this)
                          return;
                      const auto doc = json::TryParseObject(answer.ToString());
                      if (!doc || !doc->contains("result"))
                          return;
                      const auto yb = doc->find("yb");
                      _best = std::make_unique<YesterDayBest>(yb != doc->end() ? &*yb : nullptr);
                  });
}

Rating* Rating::Instance() {
    return engine::LazyInstance<Rating>();
}

Rating::Rating() {
    Load();
}

void Rating::SetType(SortType type) {
    if (type == _type)
        return;
    _type = type;
    Load();
}

// Pages count from 1 and stop at 99 or the known last page, whichever is lower. Asking for the
// current page does not reload it.
void Rating::SetPage(int32_t page) {
    if (page < 1 || page > 99 || page > _maxPage || page == _page)
        return;
    _page = page;
    Load();
}

// The list is emptied at once, so it stays empty until an answer arrives. The request counts pages
// from 0: page 1 is sent as "&p=0".
void Rating::Load() {
    _userList.clear();
    Ajax::Request(WebUrls::TOP_RATING_URL() + "&t=" + std::to_string(static_cast<int32_t>(_type)) +
                      "&p=" + std::to_string(_page - 1),
                  [this](const AjaxResult& answer, AjaxRequest&) {
                      if (engine::LazyInstanceIfExists<Rating>() == this)
                          OnAnswer(answer.ToString());
                  });
}

// OnLoad is raised on a bad answer too, so a listener hears of every answer; the list is then
// empty, while the page limit and the player's row keep their old values.
void Rating::OnAnswer(const std::string& answer) {
    const auto doc = json::TryParseObject(answer);
    if (doc && JSONHelper::IsResultTrue(*doc)) {
        const auto users = doc->find("users");
        if (users != doc->end() && !users->is_null()) {
            _userList = UserRating::UserRaringFromList(&*users);
            // A page stands for 100 players: 250 gives 3 pages and 99 gives 1.
            if (auto musers = Lenient<int32_t>(*doc, "musers"))
                _maxPage = *musers / 100 + 1;
        }
        const auto uinfo = doc->find("uinfo");
        if (uinfo != doc->end() && !uinfo->is_null())
            _currentUser = std::make_shared<UserRating>(*uinfo);
    }
    OnLoad(*this);
}
