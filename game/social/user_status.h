#pragma once
// Where another player is: connected and in the menu, not connected, or
// connected and in a battle room.

#include <cstdint>

enum class UserStatus : int32_t { Online = 1, Offline = 2, Fighting = 3 };
