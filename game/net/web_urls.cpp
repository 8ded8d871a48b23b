/*
 * Keeps the table of region base URLs and derives from it the address the web API actions build
 * on. Hosts flow from g_hosts through Fill into regionUrl, the current region picks the base URL,
 * and base plus session fragment gives the session URL. A change of region, hosts or fragment
 * therefore has to rebuild sessionUrl too, as SetHosts, ChangeRegion and SetSessionKey do.
 */
#include "game/net/web_urls.h"

#include <memory>
#include <mutex>

#include "engine/core/singleton.h"
#include "engine/core/statics.h"
#include "engine/device/device.h"
#include "engine/resources/asset_bundle.h"
#include "game/foundation/composite_format.h"
#include "game/foundation/configuration.h"
#include "game/net/request_keys.h"

std::string WebUrls::VERSION_MAP;
int32_t WebUrls::VERSION_TEXTURES = 1;

namespace {

std::mutex g_sync;  // guards the hosts and every rebuild of the table
WebHosts g_hosts = WebHosts::Defaults();

// The table itself is forgotten with the other instances.
engine::StaticReset g_reset("WebUrls", [] {
    std::lock_guard lock(g_sync);
    g_hosts = WebHosts::Defaults();
    WebUrls::VERSION_MAP.clear();
    WebUrls::VERSION_TEXTURES = 1;
});

}  // namespace

WebHosts WebHosts::Defaults() {
    // Placeholders under a reserved name: a build names its real hosts.
    return {
        "https://eu.web.shooter.invalid/ajax.php?", "https://as.web.shooter.invalid/ajax.php?",
        "https://na.web.shooter.invalid/ajax.php?", "https://oc.web.shooter.invalid/ajax.php?",
        "https://sa.web.shooter.invalid/ajax.php?", "https://dev.web.shooter.invalid/ajax.php?"};
}

WebHosts WebHosts::AllAt(const std::string& baseUrl) {
    return {baseUrl, baseUrl, baseUrl, baseUrl, baseUrl, baseUrl};
}

void WebUrls::Fill(const WebHosts& hosts) {
    regionUrl.clear();
    if (Configuration::BuildType() == BuildType::Dev) {
        regionUrl.emplace_back(DEV_REGION, hosts.DEV);
    } else {
        // "AF" shares the European host and "AN" the South American one.
        regionUrl = {{"EU", hosts.EU}, {"AF", hosts.EU}, {"AS", hosts.AS}, {"NA", hosts.NA},
                     {"OC", hosts.OC}, {"AN", hosts.SA}, {"SA", hosts.SA}};
    }
}

WebUrls* WebUrls::Instance() {
    return engine::LazyInstance<WebUrls>([] {
        // The constructor is private, so std::make_unique could not reach it.
        auto table = std::unique_ptr<WebUrls>(new WebUrls());
        WebUrls& t = *table;
        std::lock_guard lock(g_sync);
        t.Fill(g_hosts);
        // Fill leaves at least one entry for either build kind, so front() is valid here. The
        // first entry is DEV in a development build and EU otherwise, which makes the order in
        // Fill decide the starting region.
        t.currentRegion = t.regionUrl.front().first;
        t.url = t.regionUrl.front().second;
        t.sessionUrl = t.url;
        return table;
    });
}

void WebUrls::SetHosts(WebHosts hosts) {
    {
        std::lock_guard lock(g_sync);
        g_hosts = std::move(hosts);
    }
    // Asked outside the hosts' lock, which making the table takes: either
    // the table exists and is rebuilt here, or it is made from the new hosts.
    WebUrls* table = engine::LazyInstanceIfExists<WebUrls>();
    if (!table)
        return;
    std::lock_guard lock(g_sync);
    WebUrls& t = *table;
    t.Fill(g_hosts);
    // The pointer leads into regionUrl, so it has to be taken after Fill, which replaces the
    // entries.
    const std::string* base = t.BaseOf(t.currentRegion);
    // This happens when the region was added by ChangeRegion: a release build switched to DEV
    // loses that entry in Fill and falls back to EU.
    if (!base) {
        t.currentRegion = t.regionUrl.front().first;
        base = &t.regionUrl.front().second;
    }
    t.url = *base;
    t.sessionUrl = t.url + t.sessionKey;
}

WebHosts WebUrls::Hosts() {
    std::lock_guard lock(g_sync);
    return g_hosts;
}

const std::string* WebUrls::BaseOf(std::string_view key) const {
    for (const auto& [region, base] : regionUrl) {
        if (region == key)
            return &base;
    }
    return nullptr;
}

std::string WebUrls::URL() {
    return Instance()->url;
}

std::string WebUrls::SESSION_URL() {
    return Instance()->sessionUrl;
}

std::string WebUrls::CurrentRegion() {
    return Instance()->currentRegion;
}

void WebUrls::SetCurrentRegion(std::string_view key) {
    Instance()->ChangeRegion(key);
}

void WebUrls::ChangeRegion(std::string_view key) {
    const std::string* base = BaseOf(key);
    if (!base) {
        if (key != DEV_REGION)
            return;
        // Adding an entry may move the vector's storage, so base is taken from the new last entry
        // afterwards.
        regionUrl.emplace_back(DEV_REGION, Hosts().DEV);
        base = &regionUrl.back().second;
    }
    currentRegion = std::string(key);
    url = *base;
    sessionUrl = url + sessionKey;
}

std::string WebUrls::SessionFragment(uint32_t userId, std::string_view key) {
    // User 7 with the key abc gives kxid=7&kxkey=abc& and the closing ampersand lets an action's
    // query follow directly.
    return game::FormatComposite(SESSION_FORMAT, userId, RequestKeys::Escape(key));
}

void WebUrls::SetSessionKey(std::string fragment) {
    WebUrls* t = Instance();
    // The fragment is kept apart from the URL so that a later change of region or hosts can append
    // it again.
    t->sessionKey = std::move(fragment);
    t->sessionUrl = t->url + t->sessionKey;
}

std::string WebUrls::GetMapLoadingUrl(std::string_view mapName) {
    return std::string(mapName) + std::string(engine::AssetBundles::kFileExtension) + VERSION_MAP;
}

std::string WebUrls::AppVersion() {
    return engine::Device::AppVersion();
}
