#include "game/matchmaking/local_user_access.h"

#include "engine/core/statics.h"

namespace {

LocalUserAccess::Source& Current() {
    static LocalUserAccess::Source source;
    return source;
}

const engine::StaticReset kReset{"LocalUserAccess", [] { Current() = {}; }};

}  // namespace

void LocalUserAccess::SetSource(Source source) {
    Current() = std::move(source);
}

int16_t LocalUserAccess::Level() {
    return Current().level ? Current().level() : int16_t{0};
}

bool LocalUserAccess::IsTester() {
    return Current().isTester && Current().isTester();
}

bool LocalUserAccess::IsAdmin() {
    return Current().isAdmin && Current().isAdmin();
}
