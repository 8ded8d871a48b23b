#pragma once
// A data folder of its own per test, filled by the test.

#include <filesystem>
#include <fstream>
#include <string_view>

#include "engine/resources/resources.h"
#include "tests/engine/device/temp_folder.h"
#include "tests/support/engine_fixture.h"

namespace test {

class DataFolderTest : public EngineTest {
protected:
    DataFolderTest() { engine::Resources::SetDataFolder(data()); }

    std::filesystem::path data() const { return temp / "data"; }

    // Writes a file under the data folder, making its folders.
    void Write(const std::filesystem::path& relative, std::string_view content) {
        const std::filesystem::path file = data() / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }

    TempFolder temp;
};

}  // namespace test
