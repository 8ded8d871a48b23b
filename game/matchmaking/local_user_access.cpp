/*
 * Forwards each question to LocalUser at the time of the call and keeps no copy.
 */
#include "game/matchmaking/local_user_access.h"

#include "game/profile/local_user.h"

int16_t LocalUserAccess::Level() {
    return LocalUser::Level();
}

bool LocalUserAccess::IsTester() {
    return LocalUser::GetPermission().Tester();
}

bool LocalUserAccess::IsAdmin() {
    return LocalUser::GetPermission().Admin();
}
