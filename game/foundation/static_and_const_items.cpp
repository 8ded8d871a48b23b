/*
 * Keeps two process-wide text settings, each in a function-local static built on first use. The
 * getters return references to those strings, so a later setter call changes what an already held
 * reference reads.
 */
#include "game/foundation/static_and_const_items.h"

#include "engine/core/statics.h"

namespace {

constexpr std::string_view kDefaultStoreLink = "https://play.google.com/store/apps/details?id=";

std::string& StoreLink() {
    static std::string link(kDefaultStoreLink);
    return link;
}

std::string& AdvertisedId() {
    static std::string id;
    return id;
}

// A reset brings back the default address rather than clearing it, while the identifier returns to
// empty.
const engine::StaticReset kReset{"StaticAndConstItems", [] {
                                     StoreLink() = std::string(kDefaultStoreLink);
                                     AdvertisedId().clear();
                                 }};

}  // namespace

const std::string& StaticAndConstItems::GoogleStoreGameLink() {
    return StoreLink();
}

void StaticAndConstItems::SetGoogleStoreGameLink(std::string link) {
    StoreLink() = std::move(link);
}

const std::string& StaticAndConstItems::AdvertisedGameIdentifier() {
    return AdvertisedId();
}

void StaticAndConstItems::SetAdvertisedGameIdentifier(std::string id) {
    AdvertisedId() = std::move(id);
}
