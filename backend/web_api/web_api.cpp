// [SECTION] seed data     the settings, regions, accounts and catalogues
// [SECTION] routes        region, registration and sign-in, catalogues

#include "backend/web_api/web_api.h"

#include <chrono>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"

namespace backend {
namespace {

constexpr int32_t kSystemError = 100;

Json ReadJson(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return file ? Json::parse(text.str(), nullptr, false) : Json(Json::value_t::discarded);
}

}  // namespace

// [SECTION] seed data

bool WebApi::Load(const std::filesystem::path& dataFolder, std::string* error) {
    auto fail = [error](std::string why) {
        if (error)
            *error = std::move(why);
        return false;
    };
    const Json settings = ReadJson(dataFolder / "web_api.json");
    const Json regions = ReadJson(dataFolder / "regions.json");
    if (!settings.is_object())
        return fail("web_api.json is missing or not a JSON object");
    if (!regions.is_object())
        return fail("regions.json is missing or not a JSON object");
    {
        std::lock_guard lock(mutex_);
        requiredVersion_ = settings.value("version", std::string());
        if (auto ads = settings.find("adRewards"); ads != settings.end() && ads->is_object()) {
            AdRewardSettings rewards;
            if (auto gold = ads->find("freeGold"); gold != ads->end() && gold->is_object()) {
                rewards.freeGoldVcur = gold->value("vcur", rewards.freeGoldVcur);
                rewards.freeGoldRcur = gold->value("rcur", rewards.freeGoldRcur);
            }
            rewards_.SetSettings(rewards);
        }
        ipv6_ = settings.value("ipv6", false);
        ipv6Host_ = settings.value("ipv6Host", std::string("::1"));
        defaultRegion_ = regions.value("default", std::string("EU"));
        regionByCountry_.clear();
        if (auto countries = regions.find("countries");
            countries != regions.end() && countries->is_object()) {
            for (const auto& [country, region] : countries->items())
                if (region.is_string())
                    regionByCountry_[country] = region.get<std::string>();
        }
    }
    return accounts_.Load(dataFolder / "accounts.json", error) &&
           catalogues_.Load(dataFolder / "catalogues", error);
}

void WebApi::SetRealtimeServers(std::vector<ServerItem> servers) {
    std::lock_guard lock(mutex_);
    servers_ = std::move(servers);
}

std::vector<ServerItem> WebApi::RealtimeServers() const {
    std::lock_guard lock(mutex_);
    return servers_;
}

void WebApi::SetRequiredVersion(std::string version) {
    std::lock_guard lock(mutex_);
    requiredVersion_ = std::move(version);
}

std::string WebApi::RequiredVersion() const {
    std::lock_guard lock(mutex_);
    return requiredVersion_;
}

void WebApi::SetDefaultRegion(std::string region) {
    std::lock_guard lock(mutex_);
    defaultRegion_ = std::move(region);
}

void WebApi::SetIPv6(bool ipv6) {
    std::lock_guard lock(mutex_);
    ipv6_ = ipv6;
}

void WebApi::SetServerTime(uint32_t unixSeconds) {
    std::lock_guard lock(mutex_);
    serverTime_ = unixSeconds;
}

// [SECTION] routes

void WebApi::Register(WebServer& server) {
    server_ = &server;
    server.SetInterceptor([this](const WebRequest& r) { return faults_.Take(r); });
    const RouteOptions open{.needsSession = false};
    server.RegisterRoute(
        "account", "region", [this](const WebRequest& r) { return Region(r); }, open);
    server.RegisterRoute(
        "auth", "reg", [this](const WebRequest& r) { return SignIn(r, true); }, open);
    server.RegisterRoute(
        "auth", "au", [this](const WebRequest& r) { return SignIn(r, false); }, open);
    server.RegisterRoute("account", "cg", [this](const WebRequest& r) { return linking_.Link(r); });
    server.RegisterRoute("ads", "fg", [this](const WebRequest& r) { return rewards_.FreeGold(r); });
    server.RegisterRoute("ads", "ct",
                         [this](const WebRequest& r) { return rewards_.ChestTime(r); });
    server.RegisterRoute("ads", "sv",
                         [this](const WebRequest& r) { return rewards_.LeaveBattle(r); });
    server.RegisterFileRoute(
        WallUploads::PATH, [this](const std::vector<UploadedFile>& f) { return uploads_.Take(f); });
    for (CatalogueKind kind : kCatalogueKinds) {
        server.RegisterRoute(
            "shop", std::string(CatalogueAct(kind)),
            [this, kind](const WebRequest& r) { return CatalogueAnswer(kind, r); });
    }
}

Json WebApi::Region(const WebRequest& request) const {
    Json answer = Envelope(true, request.page);
    {
        std::lock_guard lock(mutex_);
        auto it = regionByCountry_.find(request.Query("country"));
        answer["region"] = it != regionByCountry_.end() ? it->second : defaultRegion_;
    }
    answer["url"] = server_ ? server_->BaseUrl() : std::string();
    return answer;
}

Json WebApi::SignIn(const WebRequest& request, bool registering) {
    DeviceFields device;
    device.reguid = std::string(request.Form("data[reguid]"));
    device.regtoken = std::string(request.Form("data[regtoken]"));
    device.playerId = std::string(request.Form("data[playerId]"));

    Json answer = Envelope(true, request.page);
    std::optional<Accounts::Issued> issued;
    std::optional<backend::Account> account;
    if (registering) {
        issued = accounts_.Register(device);
        account = issued->account;
    } else {
        auto result = accounts_.SignInWith(device);
        if (result.outcome != Accounts::SignIn::Refused)
            account = result.account;
        if (result.outcome == Accounts::SignIn::Adopted)
            engine::Log::Info("[WebApi] adopted unknown credentials as user {}",
                              result.account.userId);
    }

    std::string key;
    if (account) {
        key = Accounts::RandomHex(16);
        if (server_)
            server_->Sessions().Open(account->userId, key);
    }
    std::lock_guard lock(mutex_);
    answer["user_id"] = account ? account->userId : 0u;
    answer["key"] = key;
    answer["v"] = requiredVersion_;
    answer["error"] = account ? 0 : kSystemError;
    if (issued) {
        answer["reguid"] = issued->account.reguid;
        answer["regtoken"] = issued->regtoken;
    }
    answer["ig"] = account ? account->guest : true;
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch());
    answer["st"] = serverTime_ != 0 ? serverTime_ : static_cast<uint32_t>(now.count());
    answer["ipv6"] = ipv6_;
    Json srvs = Json::array();
    for (const ServerItem& s : servers_) {
        srvs.push_back({{"i", s.id},
                        {"t", s.type},
                        {"h", s.host},
                        {"h6", s.host6.empty() ? ipv6Host_ : s.host6},
                        {"tcp", s.tcp},
                        {"udp", s.udp}});
    }
    answer["srvs"] = std::move(srvs);
    return answer;
}

Json WebApi::CatalogueAnswer(CatalogueKind kind, const WebRequest& request) const {
    return catalogues_.Answer(kind, request.page, request.Query("crc"));
}

}  // namespace backend
