/*
 * Answers the league, yesterday and rating calls from lists held in memory, and adds a row for the
 * calling player built from the live account and statistics. Load replaces the lists and the
 * handlers copy from them, both under mutex_. OwnRow reads the attached services without that
 * lock, so Attach belongs before the first request.
 */
#include "backend/web_api/leagues.h"

#include <algorithm>

#include "backend/web/web_params.h"
#include "engine/json/json_read.h"

namespace backend {
namespace {

namespace json = engine::json;

// The rating's sort keys by number: level, experience, kills, deaths,
// kills per death, achievements, played time.
constexpr const char* kSortKeys[] = {"lvl", "exp", "kill", "death", "kd", "ach", "ptime"};

}  // namespace

// Everything is parsed into locals and swapped in under one lock, so a failed load keeps the old
// lists and no request sees half of a new set.
bool LeagueService::Load(const std::filesystem::path& file, std::string* error) {
    try {
        const Json seed = json::ParseFile<Json>(file);
        const json::Context ctx(file.string());
        json::AsObject(seed, ctx);
        std::vector<LeagueSeed> leagues;
        // Entries past the fifth are ignored. Position gives the league its number, so the first
        // entry is answered as l1, c1 and v1.
        if (const Json* list = json::ArrayOr(seed, "leagues", ctx))
            for (size_t k = 0; k < list->size() && k < kLeagues; ++k) {
                const auto at = ctx.Member("leagues").Element(k);
                const Json& o = json::AsObject((*list)[k], at);
                LeagueSeed league;
                league.min = json::ReadOr<int32_t>(o, "min", 0, at);
                league.max = json::ReadOr<int32_t>(o, "max", 0, at);
                league.count = json::ReadOr<int32_t>(o, "count", 0, at);
                if (const Json* top = json::ArrayOr(o, "top", at))
                    league.top = *top;
                leagues.push_back(std::move(league));
            }
        // These start as arrays so that a list absent from the seed is answered as [] and not as
        // null.
        Json yesterday = Json::array(), rating = Json::array();
        if (const Json* y = json::ArrayOr(seed, "yesterday", ctx))
            yesterday = *y;
        if (const Json* r = json::ArrayOr(seed, "rating", ctx))
            rating = *r;
        std::lock_guard lock(mutex_);
        leagues_ = std::move(leagues);
        yesterday_ = std::move(yesterday);
        rating_ = std::move(rating);
    } catch (const json::Error& e) {
        if (error)
            *error = e.what();
        return false;
    }
    return true;
}

// Only the addresses of both services are kept, so they must outlive their use here.
void LeagueService::Attach(Accounts& accounts, StatisticsService& statistics,
                           std::function<int32_t(uint32_t)> level) {
    std::lock_guard lock(mutex_);
    accounts_ = &accounts;
    statistics_ = &statistics;
    level_ = std::move(level);
}

void LeagueService::Register(WebServer& server) {
    server.RegisterRoute("stats", "league", [this](const WebRequest& r) { return Leagues(r); });
    server.RegisterRoute("stats", "ybest",
                         [this](const WebRequest& r) { return YesterdayBest(r); });
    server.RegisterRoute("stats", "rat", [this](const WebRequest& r) { return Rating(r); });
}

// Each source may be missing: without an account the name is empty, without a level callback the
// level is 1, and without statistics the figures are 0.
Json LeagueService::OwnRow(uint32_t userId) const {
    const auto account = accounts_ ? accounts_->Find(userId) : std::nullopt;
    const Json record = statistics_ ? statistics_->Record(userId) : Json::object();
    const Json totals = record.value("ud", Json::object());
    // The type of the default sets the type read, so the multiplication by 1000 below is done in
    // 64 bits.
    const int64_t kills = totals.value("k", int64_t{0});
    const int64_t deaths = totals.value("d", int64_t{0});
    // The ratio is in whole thousandths, rounded down: 10 kills and 3 deaths give 3333. With no
    // deaths the divisor is taken as 1, so 7 kills give 7000.
    const int64_t kd = deaths > 0 ? kills * 1000 / deaths : kills * 1000;
    Json row = {{"i", userId},
                {"n", account ? account->name : std::string()},
                {"l", level_ ? level_(userId) : 1},
                {"kd", kd},
                {"tr", record.value("tr", 0)}};
    // Without a "cl" object the row has neither cid nor ct.
    if (const auto cl = record.find("cl"); cl != record.end() && cl->is_object()) {
        row["cid"] = cl->value("cid", 0);
        row["ct"] = cl->value("t", "");
    }
    return row;
}

Json LeagueService::Leagues(const WebRequest& r) const {
    Json answer = Envelope(true, r.page);
    Json spans = Json::object();
    {
        // The lock ends before OwnRow is called, so the calls into the other services run without
        // it.
        std::lock_guard lock(mutex_);
        for (size_t k = 0; k < leagues_.size(); ++k) {
            const std::string n = std::to_string(k + 1);
            answer["l" + n] = leagues_[k].top;
            answer["c" + n] = leagues_[k].count;
            // A second league from 100 to 200 appears in "ls" as v2 with the array [100, 200].
            spans["v" + n] = {leagues_[k].min, leagues_[k].max};
        }
    }
    answer["ls"] = std::move(spans);
    answer["u"] = OwnRow(r.userId);
    return answer;
}

Json LeagueService::YesterdayBest(const WebRequest& r) const {
    Json answer = Envelope(true, r.page);
    std::lock_guard lock(mutex_);
    answer["yb"] = yesterday_;
    return answer;
}

Json LeagueService::Rating(const WebRequest& r) const {
    const auto type = ParseInt(r.Query("t"));
    const auto page = ParseInt(r.Query("p"));
    // The bounds on the type keep the index below inside the seven sort keys; t=5 picks "kd".
    if (!type || *type < 1 || *type > 7 || !page || *page < 0)
        return Envelope(false, r.page, web_code::kSystemError);
    const char* key = kSortKeys[*type - 1];
    Json rows;
    {
        std::lock_guard lock(mutex_);
        // Sorting a copy leaves the shared list in seed order and keeps the lock short.
        rows = rating_;
    }
    // Sorts from high to low, a missing key counting as 0. The stable sort keeps tied rows in seed
    // order, so pages of the same rating fit together.
    std::stable_sort(rows.begin(), rows.end(), [key](const Json& a, const Json& b) {
        return a.value(key, 0.0) > b.value(key, 0.0);
    });
    Json users = Json::array();
    // Page 2 starts at index 200 and shows positions 201 to 300. A page past the end succeeds with
    // an empty list.
    const size_t from = static_cast<size_t>(*page) * kPageRows;
    for (size_t k = from; k < rows.size() && k < from + kPageRows; ++k) {
        Json row = rows[k];
        row["pos"] = std::to_string(k + 1);
        users.push_back(std::move(row));
    }
    Json answer = Envelope(true, r.page);
    answer["users"] = std::move(users);
    answer["musers"] = std::to_string(rows.size());
    Json own = OwnRow(r.userId);
    // Renames the league row's short keys to the ones the rating rows use.
    answer["uinfo"] = {{"id", own["i"]}, {"name", own["n"]}, {"lvl", own["l"]}, {"kd", own["kd"]}};
    return answer;
}

}  // namespace backend
