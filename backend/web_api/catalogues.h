#pragma once
// The four large catalogues (shop items, item sets, bank, base lists) with
// the checksum of each one's current version. A catalogue call carries the
// client's stored checksum ("crc"); an equal one is answered with the
// checksum alone, so the client serves its stored copy, any other with the
// whole catalogue. Safe from any thread.

#include <array>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "backend/web/web_route.h"

namespace backend {

enum class CatalogueKind : uint8_t { Shop, Assemblage, Bank, Base };
inline constexpr std::array kCatalogueKinds = {CatalogueKind::Shop, CatalogueKind::Assemblage,
                                               CatalogueKind::Bank, CatalogueKind::Base};
// The seed file's name without ".json": "shop", "assemblage", "bank", "base".
std::string_view CatalogueFileName(CatalogueKind kind);
// The web API's action: "items", "assemb", "bank", "base" (page "shop").
std::string_view CatalogueAct(CatalogueKind kind);

// A number of the base lists' front configuration ("cnf", item `id`, its
// text "v"): nullopt when absent, not a whole number or negative.
std::optional<int32_t> FrontConfigNumber(const Json& base, int32_t id);
// The text "v" of that item; nullopt when absent or not a text.
std::optional<std::string> FrontConfigText(const Json& base, int32_t id);

class Catalogues {
public:
    // Reads <folder>/<name>.json for every kind; false (with the reason)
    // when a file is missing or is not a JSON object.
    bool Load(const std::filesystem::path& folder, std::string* error);

    // Replaces a catalogue (its checksum follows), as a new version would.
    void Set(CatalogueKind kind, Json content);
    Json Get(CatalogueKind kind) const;
    // Eight uppercase hex digits: the CRC-32 of the catalogue's compact text.
    std::string Crc(CatalogueKind kind) const;

    // The answer to a call that sent `clientCrc`: the envelope and "crc",
    // then the catalogue's members unless the checksums are equal.
    Json Answer(CatalogueKind kind, std::string_view page, std::string_view clientCrc) const;

private:
    struct Entry {
        Json content = Json::object();
        std::string crc;
    };
    static std::string Checksum(const Json& content);

    mutable std::mutex mutex_;
    std::array<Entry, kCatalogueKinds.size()> entries_;
};

}  // namespace backend
