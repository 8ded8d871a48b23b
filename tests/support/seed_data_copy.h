#pragma once
// A data folder holding a copy of the checkout's backend seed data, for
// tests that break one of its files.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temp_folder.h"

namespace test {

// A data folder holding a copy of the checkout's backend seed data.
class SeedDataCopy {
public:
    SeedDataCopy() {
        const char* env = std::getenv("SHOOTER_DATA_DIR");
        const std::filesystem::path source = env && *env ? env : SHOOTER_DATA_DIR;
        std::filesystem::create_directories(data());
        std::filesystem::copy(source / "backend", backend(),
                              std::filesystem::copy_options::recursive);
    }
    std::filesystem::path data() const { return folder_ / "data"; }
    std::filesystem::path backend() const { return data() / "backend"; }
    // Replaces a seed file, given relative to the backend folder.
    void Write(const std::filesystem::path& relative, const std::string& content) const {
        std::ofstream(backend() / relative, std::ios::binary | std::ios::trunc) << content;
    }

private:
    TempFolder folder_;
};

}  // namespace test
