// Feeds arbitrary bytes, read as a realtime value, to the readers of the
// master server's event data: the friend list and the lobby users (user id
// -> user table), one user table, and battle-server states and lists. The
// readers drop what they cannot read; an exception, a crash or a sanitizer
// finding is a fault.

#include <cstdint>
#include <span>

#include "engine/core/log.h"
#include "engine/realtime/codec.h"
#include "game/matchmaking/master_server_monitor.h"
#include "game/social/friends_models.h"

namespace rt = engine::realtime;
using namespace ZarvoCommon::Social;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Log::SetEnabled(false);
    rt::Value value;
    if (!rt::DecodeValue(std::span<const uint8_t>(data, size), value))
        return 0;
    const rt::Table* table = value.If<rt::Table>();
    if (!table)
        return 0;

    FriendlyList friends(7, *table);
    ChatList chat(7);
    for (const auto& entry : *table) {
        const rt::Table* user = entry.value.If<rt::Table>();
        if (!user)
            continue;
        const int32_t id = entry.key.Type() == rt::KeyType::Int32 ? entry.key.AsInt32() : 8;
        chat.AddUser(id, *user, friends.OnFriendUpdateStatus(id, UserStatus::Online));
        (void)chat.OnUserUpdateState(id, *user);
        (void)friends.OnFriendUpdateState(id, *user);
        friends.OnConfirmRequest(7, id);
        friends.OnRemoveFriend(id, 7);
        (void)MasterServerMonitor::ReadState(*user);
    }
    (void)chat.DisplayList();
    (void)MasterServerMonitor::ReadState(*table);
    return 0;
}
