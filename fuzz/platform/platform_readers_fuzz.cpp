// Feeds a text to one of the platform services' readers, chosen by the
// first byte (a letter in the seed corpus; any other byte picks by value):
//   a auth code of the local games service   d games-service definitions
//   m achievement map                        l account-linking answer
//   g free-gold answer     t chest-time answer     s ads settings
//   i identity signature of the iOS games bridge (its four form fields, one
//     a line: public key URL, signature, salt, time stamp)
// Besides the sanitizers' checks, the readers keep their contracts.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/json/json_read.h"
#include "engine/platform/linux/games_definitions.h"
#include "engine/platform/local_auth_code.h"
#include "fuzz/fuzz_check.h"
#include "game/platform/achievement_helper.h"
#include "game/platform/ads_setting.h"
#include "game/platform/json_ads_rewards.h"
#include "game/platform/json_connect_social.h"

namespace {

void AuthCode(std::string_view text) {
    const auto code = engine::platform::ParseLocalAuthCode(text);
    if (!code)
        return;
    FUZZ_CHECK(text.starts_with("lgs1."));
    FUZZ_CHECK(code->issuedAt >= 0);
    // A code nobody signed does not verify; one that verifies proves its id.
    if (engine::platform::VerifyLocalAuthCode(*code))
        FUZZ_CHECK(engine::platform::LocalPlayerId(code->publicKey).starts_with("local:"));
    FUZZ_CHECK(engine::platform::LocalAuthCodeNonce(*code).size() == 32);
}

void IdentitySignature(std::string_view text) {
    std::string_view fields[4];
    for (auto& field : fields) {
        const size_t end = std::min(text.find('\n'), text.size());
        field = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    const auto signature =
        engine::platform::ParseLocalIdentitySignature(fields[0], fields[1], fields[2], fields[3]);
    if (!signature)
        return;
    FUZZ_CHECK(fields[0].starts_with("local-games-service:"));
    FUZZ_CHECK(signature->timestamp >= 0);
    // Only the key's own player id can verify.
    FUZZ_CHECK(!engine::platform::VerifyLocalIdentitySignature(*signature, "local:other",
                                                               "org.shooter.client"));
    engine::platform::VerifyLocalIdentitySignature(
        *signature, engine::platform::LocalPlayerId(signature->publicKey), "org.shooter.client");
}

void Definitions(std::string_view text) {
    std::string why;
    const auto read = engine::platform::detail::ReadGamesDefinitions(text, &why);
    if (!read) {
        FUZZ_CHECK(!why.empty());
        return;
    }
    std::set<std::string> ids;
    for (const auto& a : read->achievements) {
        FUZZ_CHECK(!a.id.empty() && ids.insert(a.id).second);
        FUZZ_CHECK(a.type >= 0 && a.type <= 1 && a.state >= 0 && a.state <= 2);
        FUZZ_CHECK(a.totalSteps >= 0);
    }
    ids.clear();
    for (const auto& l : read->leaderboards)
        FUZZ_CHECK(!l.id.empty() && ids.insert(l.id).second);
}

void Map(std::string_view text) {
    size_t lines = 1;
    for (char c : text)
        lines += c == '\n' || c == '\r';
    const auto map = AchievementHelper::ParseMap(text);
    FUZZ_CHECK(map.size() <= lines);
    for (const auto& [id, social] : map)
        FUZZ_CHECK(social.find_first_of("\r\n") == std::string::npos);
}

// A reader gives a record exactly for a JSON object, unless a member is of
// the wrong type, which it says with an engine::json::Error.
template <class Record, class Check>
void Answer(std::string_view text, Check check) {
    const bool object = nlohmann::json::parse(text, nullptr, false).is_object();
    try {
        const auto record = Record::FromText(text);
        FUZZ_CHECK(record.has_value() == object);
        if (record)
            check(*record);
    } catch (const engine::json::Error&) {
        FUZZ_CHECK(object);
    }
}

void AdsSettings(std::string_view text) {
    const auto ads = nlohmann::json::parse(text, nullptr, false);
    if (ads.is_discarded())
        return;
    Torva::ADS::ADSSetting::UpdatePlayerSettingV2(ads);
    FUZZ_CHECK(Torva::ADS::ADSSetting::AdsTimeout >= 0);
    for (int place = 1; place <= 7; ++place)
        FUZZ_CHECK(Torva::ADS::ADSSetting::PlaceCount(place) >= 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::Log::SetEnabled(false);
        return true;
    }();
    (void)quiet;
    if (size == 0)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    constexpr std::string_view kKinds = "admlgtsi";
    const char kind = kKinds.find(static_cast<char>(data[0])) != std::string_view::npos
                          ? static_cast<char>(data[0])
                          : kKinds[data[0] % kKinds.size()];
    switch (kind) {
        case 'a':
            AuthCode(text);
            break;
        case 'd':
            Definitions(text);
            break;
        case 'm':
            Map(text);
            break;
        case 'l':
            Answer<GameLogic::JSON::JSON_ConnectSocial>(text, [](const auto& r) {
                if (r.OwnedByProfile())
                    FUZZ_CHECK(r.uinfo && r.uinfo->un && r.reg && r.reg->reguid);
            });
            break;
        case 'g':
            Answer<GameLogic::JSON::JSON_FREE_GEMS_VIDEO>(text, [](const auto&) {});
            break;
        case 't':
            Answer<GameLogic::JSON::JSON_OPEN_CHEST_TIME>(text, [](const auto&) {});
            break;
        case 'i':
            IdentitySignature(text);
            break;
        default:
            AdsSettings(text);
            break;
    }
    return 0;
}
