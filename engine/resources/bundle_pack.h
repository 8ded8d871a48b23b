#pragma once
// The one-file form of an asset bundle, as the asset host serves it and the
// disk cache keeps it:
//
//   shooter-bundle 1 <body bytes> <sha-256 of the body, 64 lower-case hex>\n
//   <body: the bundle's manifest as JSON, text assets inline ("text")>
//
// The header lets a reader tell a whole, unchanged bundle from a cut or
// damaged one before it uses a byte of it.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

inline constexpr std::string_view kBundlePackMagic = "shooter-bundle";
// The largest bundle the client takes: a larger answer fails.
inline constexpr size_t kMaxBundlePackBytes = 32u << 20;

// The pack of a bundle folder (its "bundle.json" and the files its text
// assets name, which must stay inside the folder); empty with `error` set
// when the folder cannot be packed.
std::string PackBundleFolder(const std::filesystem::path& folder, std::string* error);
// The pack of a manifest body (a JSON text) as it stands.
std::string PackBundleBody(std::string_view body);

// Checks a pack's header, size and checksum; on success `body` views the
// manifest text inside `pack` and the result is empty, else it names the
// fault ("cut short", "checksum differs", ...).
std::string CheckBundlePack(std::string_view pack, std::string_view* body = nullptr);

// The SHA-256 of the bytes as 64 lower-case hex digits.
std::string Sha256Hex(std::string_view bytes);

}  // namespace engine
