#pragma once
// Address texts of the transports: "host:port" and "[v6 address]:port".

#include "engine/core/host_port.h"

namespace engine::transport {

using HostPort = engine::HostPort;

// True when this machine can open an IPv6 socket on its loopback address.
bool Ipv6LoopbackAvailable();

}  // namespace engine::transport
