// Feeds an answer to one of the web API's readers, chosen by the first byte
// (a letter in the seed corpus; any other byte picks by its value):
//   e envelope      s sign-in and its server lists      r region
//   c catalogue checksum answer      m stored checksum map
//   x error code of a short answer   p PNG size          i server address
//   g an answer carrying a signed request   j item ids and the result test
// Besides the sanitizers' checks, what a reader reads it must read again the
// same from the answer written back, and the readers keep their contracts.

#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/statics.h"
#include "engine/json/json_read.h"
#include "engine/resources/asset.h"
#include "fuzz/fuzz_check.h"
#include "game/net/ajax_request.h"
#include "game/net/data_cache_manager.h"
#include "game/net/i_data_cache_io.h"
#include "game/net/json_auth.h"
#include "game/net/json_gm_request_response.h"
#include "game/net/json_helper.h"
#include "game/net/json_response.h"
#include "game/net/player_region.h"
#include "game/net/server_config.h"
#include "game/net/server_config_manager.h"

using GameLogic::JSON::JSON_Auth;
using GameLogic::JSON::JSON_Response;
using GameLogic::JSON::JSON_SrvItem;
using Torva::Network::Config::BaseServersConfig;
using Torva::Network::Config::ServerConf::ServerConfig;
using Torva::Network::Config::ServerConf::ServerNetworkType;
using Json = nlohmann::json;

namespace {

Json Envelope(const JSON_Response& r) {
    return {{"result", r.result}, {"page", r.page}, {"code", r.code}};
}

// Reads an answer, writes it back and reads that: both readings must agree.
template <class Record, class Write>
void CheckReadsBack(std::string_view text, Write write) {
    std::optional<Record> first;
    try {
        first = Record::FromText(text);
    } catch (const engine::json::Error&) {
        return;  // a mistyped member: the reader's documented refusal
    }
    FUZZ_CHECK(first.has_value() == Json::parse(text, nullptr, false).is_object());
    if (!first)
        return;
    const Json written = write(*first);
    const std::optional<Record> again = Record::FromText(written.dump());
    FUZZ_CHECK(again.has_value() && write(*again) == written);
    first->ToString();
}

void ReadEnvelope(std::string_view text) {
    CheckReadsBack<JSON_Response>(text, Envelope);
}

Json WriteServer(const JSON_SrvItem& s) {
    return {{"i", s.i}, {"t", s.t}, {"h", s.h}, {"h6", s.h6}, {"tcp", s.tcp}, {"udp", s.udp}};
}

void ReadSignIn(std::string_view text) {
    auto write = [](const JSON_Auth& a) {
        Json j = Envelope(a);
        j["user_id"] = a.user_id;
        j["key"] = a.key;
        j["v"] = a.v;
        j["error"] = a.error;
        if (a.reguid)
            j["reguid"] = *a.reguid;
        if (a.regtoken)
            j["regtoken"] = *a.regtoken;
        j["ig"] = a.ig;
        j["st"] = a.st;
        j["ipv6"] = a.ipv6;
        j["srvs"] = Json::array();
        for (const JSON_SrvItem& s : a.srvs)
            j["srvs"].push_back(WriteServer(s));
        return j;
    };
    CheckReadsBack<JSON_Auth>(text, write);

    const auto answer = JSON_Auth::FromText(text);
    if (!answer)
        return;
    // One record per listed object; the lists keep those of a known kind.
    const Json parsed = Json::parse(text, nullptr, false);
    size_t objects = 0;
    size_t known = 0;
    if (auto srvs = parsed.find("srvs"); srvs != parsed.end() && srvs->is_array()) {
        for (const Json& item : *srvs)
            objects += item.is_object();
    }
    FUZZ_CHECK(answer->srvs.size() == objects);
    for (const JSON_SrvItem& s : answer->srvs)
        known += s.t >= 1 && s.t <= 4;
    BaseServersConfig lists;
    lists.Update(answer->srvs, "EU");
    size_t listed = 0;
    for (ServerNetworkType type : {ServerNetworkType::GameLogic, ServerNetworkType::Battle,
                                   ServerNetworkType::Clan, ServerNetworkType::Master}) {
        listed += lists.GetServerCount(type);
        if (auto server = lists.GetServer(type)) {
            FUZZ_CHECK(server->Type == type);
            server->Name();
            server->ToString();
            FUZZ_CHECK(*server == *server && server->Hash() == ServerConfig(*server).Hash());
        }
    }
    FUZZ_CHECK(listed == known);
    FUZZ_CHECK((lists.GetAnyServer() != nullptr) ==
               (lists.GetServerCount(ServerNetworkType::Master) +
                    lists.GetServerCount(ServerNetworkType::GameLogic) +
                    lists.GetServerCount(ServerNetworkType::Battle) >
                0));
}

void ReadRegion(std::string_view text) {
    CheckReadsBack<PlayerRegion::RegionResponse>(text, [](const PlayerRegion::RegionResponse& r) {
        Json j = Envelope(r);
        j["region"] = r.region;
        j["url"] = r.url;
        return j;
    });
}

void ReadCatalogueChecksum(std::string_view text) {
    CheckReadsBack<DataCacheManager::ServerResponse>(
        text, [](const DataCacheManager::ServerResponse& r) {
            return Json{{"result", r.result}, {"crc", r.crc}};
        });
}

// The checksum map in memory, as a stored form would keep it.
class MemoryCache final : public DataCache::IDataCacheIO {
public:
    explicit MemoryCache(std::optional<std::string> map) : map_(std::move(map)) {}
    void DeleteStored() override { map_.reset(); }
    const std::optional<std::string>& Map() const { return map_; }

protected:
    std::optional<std::string> LoadEntry(DataCache::CacheType) override { return std::nullopt; }
    bool StoreEntry(DataCache::CacheType, const std::string&) override { return true; }
    bool DeleteEntry(DataCache::CacheType) override { return false; }
    std::optional<std::string> LoadCrcMap() override { return map_; }
    void StoreCrcMap(const std::string& text) override { map_ = text; }

private:
    std::optional<std::string> map_;
};

constexpr std::array kCacheTypes = {DataCache::CacheType::None, DataCache::CacheType::Shop,
                                    DataCache::CacheType::Assemblage, DataCache::CacheType::Bank,
                                    DataCache::CacheType::Base};

void ReadChecksumMap(std::string_view text) {
    MemoryCache first{std::string(text)};
    first.LoadCRCCache();
    first.UpdateCRCCache();
    MemoryCache second{first.Map()};
    second.LoadCRCCache();
    for (DataCache::CacheType type : kCacheTypes)
        FUZZ_CHECK(first.GetCRC(type) == second.GetCRC(type));
    second.UpdateCRCCache();
    FUZZ_CHECK(first.Map() == second.Map());
}

void ReadErrorCode(std::string_view text) {
    const std::optional<int64_t> code = AjaxRequest::AnswerErrorCode(text);
    if (text.empty()) {
        FUZZ_CHECK(code == static_cast<int64_t>(ErrorInfo::CODE::TRY_AGAIN));
        return;
    }
    if (!code)
        return;
    const Json parsed = Json::parse(text, nullptr, false);
    FUZZ_CHECK(parsed.is_object() && parsed.contains("error") &&
               parsed["error"].is_number_integer() && parsed["error"].get<int64_t>() == *code);
}

void ReadPng(std::string_view text) {
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()),
                                         text.size());
    const auto texture = AjaxRequest::DecodeTexture(bytes, "https://cdn.invalid/img/flag.png");
    const bool png = text.size() >= 24 && text.substr(0, 8) == "\x89PNG\r\n\x1A\n" &&
                     text.substr(12, 4) == "IHDR";
    auto be32 = [&](size_t at) {
        return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 |
               uint32_t(bytes[at + 2]) << 8 | uint32_t(bytes[at + 3]);
    };
    // A texture comes back exactly for a PNG header whose sides a device can load.
    const bool loadable =
        png && be32(16) >= 1 && be32(16) <= 16384 && be32(20) >= 1 && be32(20) <= 16384;
    FUZZ_CHECK((texture != nullptr) == loadable);
    if (texture)
        FUZZ_CHECK(texture->name() == "flag.png" && texture->type() == engine::AssetType::Texture &&
                   texture->width() == static_cast<int32_t>(be32(16)) &&
                   texture->height() == static_cast<int32_t>(be32(20)));
}

void ReadServerAddress(std::string_view text) {
    const uint32_t packed = ServerConfig::ServerIPToInt(text);
    const std::optional<std::string> dotted = ServerConfig::ServerIPToString(packed);
    FUZZ_CHECK(dotted.has_value() == (packed != 0));
    if (dotted)
        FUZZ_CHECK(ServerConfig::ServerIPToInt(*dotted) == packed);
}

// The signed text is read as it stands and written back the same; a
// mistyped member is a named error.
void ReadSignedRequest(std::string_view text) {
    using GameLogic::JSON::JSON_GMRequestResponse;
    std::optional<JSON_GMRequestResponse> first;
    try {
        first = JSON_GMRequestResponse::FromText(text);
    } catch (const engine::json::Error&) {
        return;
    }
    FUZZ_CHECK(first.has_value() == Json::parse(text, nullptr, false).is_object());
    if (!first)
        return;
    Json written = Envelope(*first);
    written["req"] = first->req;
    const auto again = JSON_GMRequestResponse::FromText(written.dump());
    FUZZ_CHECK(again && again->req == first->req && Envelope(*again) == Envelope(*first));
    first->ToString();
}

// An id is required only where the readers say so; a number under "w_id"
// always wins over "id".
void ReadItemIds(std::string_view text) {
    const Json item = Json::parse(text, nullptr, false);
    if (item.is_discarded())
        return;
    const bool isTrue = item.is_object() && item.contains("result") &&
                        item["result"].is_boolean() && item["result"].get<bool>();
    FUZZ_CHECK(JSONHelper::IsResultTrue(item) == isTrue);
    try {
        const int32_t id = JSONHelper::ParseWeaponID(item);
        if (item.is_object() && item.contains("w_id") && item["w_id"].is_number_integer())
            FUZZ_CHECK(id == item["w_id"].get<int64_t>());
    } catch (const std::runtime_error&) {
    }
    using Parse = void (*)(const Json&);
    const Parse readers[] = {
        [](const Json& j) { (void)JSONHelper::ParseWearID(j); },
        [](const Json& j) { (void)JSONHelper::ParseUpgradeID(j); },
        [](const Json& j) { (void)JSONHelper::ParseTauntID(j); },
        [](const Json& j) { (void)JSONHelper::ParseEnhancerID(j); },
        [](const Json& j) {
            if (const auto d = JSONHelper::ParseDuration(j, 1000u))
                FUZZ_CHECK(d->EndTime != 0 && d->SecondsLeft <= d->EndTime);
        },
        // A set pack's "fee": numbers or their text; anything else is refused.
        [](const Json& j) { JSONHelper::AddPackFee(j); },
    };
    for (Parse parse : readers) {
        try {
            parse(item);
        } catch (const std::runtime_error&) {
        }
    }
}

using Reader = void (*)(std::string_view);
struct Choice {
    char letter;
    Reader read;
};
constexpr Choice kReaders[] = {
    {'e', ReadEnvelope},      {'s', ReadSignIn},    {'r', ReadRegion}, {'c', ReadCatalogueChecksum},
    {'m', ReadChecksumMap},   {'x', ReadErrorCode}, {'p', ReadPng},    {'i', ReadServerAddress},
    {'g', ReadSignedRequest}, {'j', ReadItemIds},
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    Reader read = kReaders[data[0] % std::size(kReaders)].read;
    for (const Choice& c : kReaders) {
        if (c.letter == static_cast<char>(data[0]))
            read = c.read;
    }
    try {
        read(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    } catch (const engine::json::Error&) {
        // Every reader refuses a mistyped or out-of-range member this way.
    }
    // The problem reporter collects what the readers report.
    engine::Statics::ResetAll();
    return 0;
}
