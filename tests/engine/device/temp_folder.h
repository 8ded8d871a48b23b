/*
 * Makes a uniquely named folder on construction and deletes it with its contents on destruction,
 * so a test's files last as long as the object.
 */
#pragma once
// A fresh folder under the system temp folder, removed with the object.

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace test {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "shooter-test-XXXXXX");
        // mkdtemp rewrites the X's in place, so pattern then holds the real name; on failure path_
        // stays empty.
        if (::mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    ~TempFolder() {
        // With ec, remove_all reports file errors there instead of throwing out of the destructor.
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& sub) const { return path_ / sub; }

private:
    std::filesystem::path path_;
};

}  // namespace test
