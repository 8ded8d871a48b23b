#pragma once
// The address family the IPv4/IPv6 reachability check settled on, kept for
// the process (a game restart keeps it). The check writes it once it has
// finished; every server record's Host follows it. None until a check ran.

#include <cstdint>

namespace NetworkTypeChecker {

enum class IPType : int32_t { None = 0, IPV4 = 1, IPV6 = 2 };

IPType AvailableIPType();
void SetAvailableIPType(IPType type);

}  // namespace NetworkTypeChecker
