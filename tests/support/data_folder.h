#pragma once
// DataFolder: a data folder of the test's own, set as the resources' data
// folder and filled by the test. Declare it after the test's FreshEngine.
//
// Header-only: a test using it links engine_resources.

#include <filesystem>
#include <fstream>
#include <string_view>

#include "engine/resources/resources.h"
#include "tests/support/temp_folder.h"

namespace test {

class DataFolder {
public:
    DataFolder() { engine::Resources::SetDataFolder(path()); }
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

    std::filesystem::path path() const { return temp / "data"; }

    // Writes a file under the data folder, making its folders.
    void Write(const std::filesystem::path& relative, std::string_view content) const {
        const std::filesystem::path file = path() / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }

    TempFolder temp;
};

}  // namespace test
