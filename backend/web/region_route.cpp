/*
 * Registers a handler that adds its own copy of the region and the base URL, asked for at each
 * request, to the envelope; it keeps a reference to `server`.
 */
#include "backend/web/region_route.h"

#include "backend/web/web_server.h"

namespace backend {

void RegisterRegionRoute(WebServer& server, std::string region) {
    server.RegisterRoute(
        "account", "region",
        [&server, region = std::move(region)](const WebRequest& request) {
            Json answer = Envelope(true, request.page);
            answer["region"] = region;
            answer["url"] = server.BaseUrl();
            return answer;
        },
        RouteOptions{.needsSession = false});
}

}  // namespace backend
