#pragma once
// Owner-only files and folders for what an install keeps to itself
// (settings, keys, device ids): folders 0700, files 0600, writes replace the
// file whole so that a crash never leaves half a file.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine::files {

// Creates the folder and its missing parents; the folders it creates are
// 0700. An existing folder keeps its mode (it may be a shared one the
// caller chose). Returns an error text, empty on success.
std::string EnsurePrivateFolder(const std::filesystem::path& folder);

// Creates an empty 0600 file when there is none; tightens an existing
// regular file of ours to 0600. Refuses symbolic links. Returns an error
// text, empty on success.
std::string EnsurePrivateFile(const std::filesystem::path& file);

// Writes the bytes to a 0600 temporary beside the file and renames it over
// the file. Returns an error text, empty on success.
std::string WritePrivateFile(const std::filesystem::path& file, std::string_view bytes);

// The whole file, or nothing when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file);

// Renames a file that cannot be used to "<name>.corrupt-<unix seconds>[-n]"
// so that it is kept for inspection and out of the way. Returns the new
// path, or nothing when the rename failed.
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& file);

}  // namespace engine::files
