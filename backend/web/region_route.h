#pragma once
// "page=account&act=region": the region whose web API a player belongs to,
// asked once before sign-in and so without a session.

#include <string>

namespace backend {

class WebServer;

// Answers {"result": true, "page": "account", "code": 0, "region": region,
// "url": the server's base URL}.
void RegisterRegionRoute(WebServer& server, std::string region = "EU");

}  // namespace backend
