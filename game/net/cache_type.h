#pragma once
// The four large catalogues the client keeps on the device.

#include <cstdint>
#include <optional>
#include <string_view>

namespace DataCache {

enum class CacheType : int32_t { None = 0, Shop = 1, Assemblage = 2, Bank = 3, Base = 4 };

// The member name ("Shop"); it names the stored entries.
std::string_view CacheTypeName(CacheType type);
std::optional<CacheType> CacheTypeFromName(std::string_view name);

}  // namespace DataCache
