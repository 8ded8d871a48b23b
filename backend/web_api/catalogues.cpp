/*
 * Holds the four catalogues in memory, each beside the checksum of its text, and answers a client
 * with the full content or with the checksum alone. Load reads the seed files and passes each to
 * Set, the one place where content and checksum change, so the two always match. The front
 * configuration readers are separate and work on whatever base content they are given.
 */
#include "backend/web_api/catalogues.h"

#include <zlib.h>

#include <fmt/format.h>

#include "backend/web/web_params.h"
#include "engine/json/json_read.h"

namespace backend {

namespace {

// Each kind's seed file and action (page "shop").
struct KindNames {
    std::string_view file;
    std::string_view act;
};
// Indexed by CatalogueKind, so the order must follow the enum.
constexpr KindNames kNames[] = {
    {"shop", "items"}, {"assemblage", "assemb"}, {"bank", "bank"}, {"base", "base"}};

}  // namespace

std::string_view CatalogueFileName(CatalogueKind kind) {
    return kNames[static_cast<size_t>(kind)].file;
}

std::string_view CatalogueAct(CatalogueKind kind) {
    return kNames[static_cast<size_t>(kind)].act;
}

std::optional<std::string> FrontConfigText(const Json& base, int32_t id) {
    const auto cnf = base.find("cnf");
    if (cnf == base.end() || !cnf->is_array())
        return std::nullopt;
    for (const Json& item : *cnf) {
        if (!item.is_object())
            continue;
        const auto i = item.find("i");
        if (i == item.end() || !i->is_number_integer() || i->get<int64_t>() != id)
            continue;
        // The first item with the id decides: if its "v" is missing or not text, later items are
        // not tried.
        const auto v = item.find("v");
        if (v == item.end() || !v->is_string())
            return std::nullopt;
        return v->get<std::string>();
    }
    return std::nullopt;
}

std::optional<int32_t> FrontConfigNumber(const Json& base, int32_t id) {
    const auto text = FrontConfigText(base, id);
    if (!text)
        return std::nullopt;
    const auto number = ParseInt(*text);
    return number && *number >= 0 ? number : std::nullopt;
}

std::string Catalogues::Checksum(const Json& content) {
    // Taken from the parsed content, so spacing in the seed file does not alter the checksum.
    const std::string text = content.dump();
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(text.data()),
                            static_cast<uInt>(text.size()));
    // Padded to eight digits: 0x1A2B gives "00001A2B".
    return fmt::format("{:08X}", static_cast<uint32_t>(crc));
}

bool Catalogues::Load(const std::filesystem::path& folder, std::string* error) {
    namespace json = engine::json;
    for (CatalogueKind kind : kCatalogueKinds) {
        const auto path = folder / (std::string(CatalogueFileName(kind)) + ".json");
        try {
            Json content = json::ParseFile<Json>(path);
            json::AsObject(content, json::Context(path.string()));
            // Takes effect at once, so when a later file fails, the kinds before it keep their new
            // content.
            Set(kind, std::move(content));
        } catch (const json::Error& e) {
            if (error)
                *error = e.what();
            return false;
        }
    }
    return true;
}

void Catalogues::Set(CatalogueKind kind, Json content) {
    // Computed before the lock, as it writes out the whole catalogue, and before content is moved
    // away.
    std::string crc = Checksum(content);
    std::lock_guard lock(mutex_);
    Entry& e = entries_[static_cast<size_t>(kind)];
    e.content = std::move(content);
    e.crc = std::move(crc);
}

Json Catalogues::Get(CatalogueKind kind) const {
    std::lock_guard lock(mutex_);
    return entries_[static_cast<size_t>(kind)].content;
}

std::string Catalogues::Crc(CatalogueKind kind) const {
    std::lock_guard lock(mutex_);
    return entries_[static_cast<size_t>(kind)].crc;
}

Json Catalogues::Answer(CatalogueKind kind, std::string_view page,
                        std::string_view clientCrc) const {
    Json answer = Envelope(true, page);
    std::lock_guard lock(mutex_);
    const Entry& e = entries_[static_cast<size_t>(kind)];
    answer["crc"] = e.crc;
    if (clientCrc == e.crc)
        return answer;
    // Members land beside "crc" and the envelope's own, so a catalogue must not use those names at
    // its top level.
    for (const auto& [name, value] : e.content.items())
        answer[name] = value;
    return answer;
}

}  // namespace backend
