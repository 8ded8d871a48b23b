#pragma once
// What the seed corpus programs share: their one argument, the folder to
// fill, and writing one seed file.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string_view>

namespace fuzz {

// The folder named on the command line, created; nothing (after the usage
// line) without one.
inline std::optional<std::filesystem::path> CorpusFolder(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return std::nullopt;
    }
    std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    return folder;
}

inline bool WriteSeed(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

inline bool WriteSeed(const std::filesystem::path& file, std::span<const uint8_t> bytes) {
    return WriteSeed(file,
                     std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace fuzz
