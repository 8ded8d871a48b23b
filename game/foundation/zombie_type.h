#pragma once
// What a player is in the zombie mode: a human, a zombie or the boss.

#include <cstdint>

enum class ZombieType : uint8_t { Human = 0, Regular = 1, Boss = 2 };
