/*
 * Maps catalogue kinds to their names and back; the reverse lookup compares against CacheTypeName,
 * so the spelling lives in one place.
 */
#include "game/net/cache_type.h"

namespace DataCache {

std::string_view CacheTypeName(CacheType type) {
    switch (type) {
        case CacheType::None:
            return "None";
        case CacheType::Shop:
            return "Shop";
        case CacheType::Assemblage:
            return "Assemblage";
        case CacheType::Bank:
            return "Bank";
        case CacheType::Base:
            return "Base";
    }
    return {};
}

std::optional<CacheType> CacheTypeFromName(std::string_view name) {
    // A new kind must join this list as well as the switch, or its name won't be found.
    for (CacheType t : {CacheType::None, CacheType::Shop, CacheType::Assemblage, CacheType::Bank,
                        CacheType::Base}) {
        if (CacheTypeName(t) == name)
            return t;
    }
    return std::nullopt;
}

}  // namespace DataCache
