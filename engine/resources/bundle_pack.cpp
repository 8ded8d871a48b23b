/*
 * Turns a bundle folder or a ready manifest text into one self-describing string, and checks such
 * a string before its body is used. Packing a folder reads the manifest, puts the content of each
 * named file in place of its name, and hands the resulting JSON to the function that also frames a
 * ready body. The check parses the header that function writes, so the two must change together.
 * No state is kept between calls, and failures come back as texts.
 */
#include "engine/resources/bundle_pack.h"

#include <sodium.h>

#include <charconv>
#include <nlohmann/json.hpp>

#include "engine/device/private_files.h"
#include "engine/resources/resources.h"

namespace engine {

std::string Sha256Hex(std::string_view bytes) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(sizeof digest * 2);
    for (unsigned char b : digest) {
        hex += kHex[b >> 4];
        hex += kHex[b & 15];
    }
    return hex;
}

// The size counts bytes, not characters: the body "{}" gives "shooter-bundle 1 2 ", then 64 hex
// digits, a newline and "{}".
std::string PackBundleBody(std::string_view body) {
    std::string pack(kBundlePackMagic);
    pack += " 1 " + std::to_string(body.size()) + " " + Sha256Hex(body) + "\n";
    pack += body;
    return pack;
}

std::string PackBundleFolder(const std::filesystem::path& folder, std::string* error) {
    auto fail = [&](std::string why) {
        if (error)
            *error = std::move(why);
        return std::string();
    };
    auto text = files::ReadWholeFile(folder / "bundle.json");
    if (!text)
        return fail("no bundle.json in " + folder.string());
    nlohmann::json manifest = nlohmann::json::parse(*text, nullptr, false);
    if (manifest.is_discarded() || !manifest.is_object())
        return fail("unreadable bundle.json in " + folder.string());
    auto assets = manifest.find("assets");
    if (assets != manifest.end() && assets->is_array()) {
        for (nlohmann::json& asset : *assets) {
            if (!asset.is_object() || !asset.contains("file"))
                continue;
            const auto file = asset["file"];
            // A "file" that is not a string ends in the same error as a path that NormalizePath
            // refuses.
            auto clean =
                file.is_string() ? Resources::NormalizePath(file.get<std::string>()) : std::nullopt;
            if (!clean)
                return fail("an asset file outside " + folder.string());
            auto content = files::ReadWholeFile(folder / *clean);
            if (!content)
                return fail("missing asset file " + *clean + " in " + folder.string());
            // With the content inline the pack no longer needs the folder; a "text" the manifest
            // already gave is overwritten.
            asset.erase("file");
            asset["text"] = std::move(*content);
        }
    }
    // The replace handler writes U+FFFD for invalid UTF-8, where the default one would throw.
    return PackBundleBody(manifest.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::string CheckBundlePack(std::string_view pack, std::string_view* body) {
    const size_t lineEnd = pack.find('\n');
    if (lineEnd == std::string_view::npos || lineEnd > 160)
        return "no bundle header";
    const std::string_view header = pack.substr(0, lineEnd);
    // "<magic> 1 <size> <hex>"
    const std::string prefix = std::string(kBundlePackMagic) + " 1 ";
    if (!header.starts_with(prefix))
        return "not a bundle of a known form";
    std::string_view rest = header.substr(prefix.size());
    const size_t space = rest.find(' ');
    if (space == std::string_view::npos)
        return "no bundle checksum";
    size_t size = 0;
    // The number must end exactly at the space, so "12x" is refused although from_chars reads 12
    // from it.
    auto [end, ec] = std::from_chars(rest.data(), rest.data() + space, size);
    if (ec != std::errc() || end != rest.data() + space || space == 0)
        return "no bundle size";
    const std::string_view hex = rest.substr(space + 1);
    if (hex.size() != 64)
        return "no bundle checksum";
    if (size > kMaxBundlePackBytes)
        return "bundle too large";
    const std::string_view content = pack.substr(lineEnd + 1);
    if (content.size() < size)
        return "bundle cut short";
    if (content.size() > size)
        return "bundle longer than its header says";
    // The comparison is exact, so upper-case digits fail; the size tests above limit the hashing
    // to kMaxBundlePackBytes.
    if (Sha256Hex(content) != hex)
        return "bundle checksum differs";
    if (body)
        *body = content;
    return {};
}

}  // namespace engine
