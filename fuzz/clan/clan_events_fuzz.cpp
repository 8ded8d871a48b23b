// Applies clan server events to the clan service as it runs: the player is
// in a clan (read from a seed answer) and every event the listener decodes
// goes to the hub's clan session's handlers, which change the clan, its
// members, invites and blueprint requests. The input is the clan target's
// (clan_input.h): 'e', the event code, the encoded table; other inputs are
// skipped. Besides the sanitizers' checks, each member is listed under its
// own user id.

#include <cstdint>
#include <span>

#include "engine/core/statics.h"
#include "engine/realtime/codec.h"
#include "fuzz/clan/clan_input.h"
#include "fuzz/fuzz_check.h"
#include "game/profile/local_user.h"
#include "game/social/clan.h"
#include "game/social/clan_json.h"
#include "game/social/clan_membership.h"
#include "game/social/clan_network_manager.h"
#include "game/social/social_services.h"

namespace rt = engine::realtime;

namespace {

constexpr const char* kClan =
    R"({"i":{"cid":7,"fid":1,"a":2,"mcnt":2,"macnt":30,"tr":1200,"n":"Wolves","t":"WLF"},)"
    R"("m":[{"uid":1,"mlvl":5,"n":"Founder","utr":1000,"ul":20},{"uid":2,"mlvl":2}],)"
    R"("inv":[{"uid":9,"iuid":9,"d":1700000000,"n":"Asker","tr":3,"l":4}],)"
    R"("br":[{"i":77,"uid":2,"bid":11,"c":3,"mc":5,"d":1700000001}],)"
    R"("ui":{"u":1,"m":3,"t":1700000600}})";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || data[0] != fuzz::clan::kEvent)
        return 0;
    rt::EventData event;
    event.code = data[1];
    rt::Value value;
    if (!rt::DecodeValue(std::span<const uint8_t>(data + 2, size - 2), value) ||
        !value.If<rt::Table>())
        return 0;
    event.parameters = *value.If<rt::Table>();

    // As the program's set-up: the clan service's install registers the
    // clan session with the connection hub, which makes and initialises it.
    SocialServices::Install();
    LocalUser::SetUserID(1);
    const auto info = GameLogic::JSON::JSON_ClanExtended::FromText(kClan);
    FUZZ_CHECK(info.has_value());
    ClanMembership::SetClan(std::make_shared<ClanExtended>(*info), false);
    ClanNetworkManager* manager = ClanNetworkManager::Instance();
    FUZZ_CHECK(manager && manager->Listener());
    manager->Subscribe();  // what the hub's restart does before it connects
    manager->Listener()->OnEvent(event);
    if (const auto clan = ClanMembership::Clan())
        for (const auto& [userId, member] : clan->GetMembers())
            FUZZ_CHECK(member && member->UserID == userId);
    engine::Statics::ResetAll();
    return 0;
}
