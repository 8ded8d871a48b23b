// How both stores treat a file they cannot use: one that another process
// holds locked is waited for and left alone; only one that is not a readable
// database is moved aside.

#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include "engine/device/private_files.h"
#include "engine/settings/protected_settings.h"
#include "engine/settings/settings.h"

#include "engine/core/log.h"
#include "tests/engine/settings/settings_folder.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::ProtectedSettings;
using engine::Settings;
namespace fs = std::filesystem;

struct StoreCase {
    const char* name;
    const char* file;
    void (*set)(std::string_view, int32_t);
    int32_t (*get)(std::string_view, int32_t);
    bool (*has)(std::string_view);
    bool (*save)();
};

void PrintTo(const StoreCase& c, std::ostream* os) {
    *os << c.name;
}

const StoreCase kStores[] = {
    {"Settings", "settings.db", &Settings::SetInt, &Settings::GetInt, &Settings::HasKey,
     &Settings::Save},
    {"ProtectedSettings", "protected.db", &ProtectedSettings::SetInt, &ProtectedSettings::GetInt,
     &ProtectedSettings::HasKey, &ProtectedSettings::Save},
};

class StoreFileTest : public ::testing::TestWithParam<StoreCase> {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
    test::SettingsFolder settings{fresh};

    fs::path File() const { return settings.folder() / GetParam().file; }

    int MovedAside() const {
        int n = 0;
        for (const auto& entry : fs::directory_iterator(settings.folder()))
            if (entry.path().filename().string().starts_with(std::string(GetParam().file) +
                                                             ".corrupt-"))
                ++n;
        return n;
    }

    // Saves one value and leaves the process as a new start would find it.
    void Stored() {
        GetParam().set("AgreeTerms", 1);
        ASSERT_TRUE(GetParam().save());
        engine::Statics::ResetAll();
    }
};

// Another process holding the file: each open waits for it, then reports.
class OtherConnection {
public:
    explicit OtherConnection(const fs::path& file) {
        EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~OtherConnection() { Release(); }
    void Release() {
        if (!db_)
            return;
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
        db_ = nullptr;
    }

private:
    sqlite3* db_ = nullptr;
};

TEST_P(StoreFileTest, ALockedFileIsReportedAndLeftUntouched) {
    Stored();
    const auto before = engine::files::ReadWholeFile(File());
    ASSERT_TRUE(before);
    OtherConnection other(File());
    Settings::SetFolder(settings.folder());

    EXPECT_FALSE(GetParam().has("AgreeTerms"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "locked"));
    EXPECT_FALSE(log.Contains(engine::LogLevel::Error, "moved aside"));
    EXPECT_EQ(MovedAside(), 0);

    // What is set meanwhile waits in memory for the file to come free.
    GetParam().set("TimeOfPause", 5);
    EXPECT_FALSE(GetParam().save());
    EXPECT_EQ(engine::files::ReadWholeFile(File()), before);

    other.Release();
    ASSERT_TRUE(GetParam().save());
    EXPECT_EQ(GetParam().get("AgreeTerms", 0), 1);
    settings.Restart();
    EXPECT_EQ(GetParam().get("AgreeTerms", 0), 1);
    EXPECT_EQ(GetParam().get("TimeOfPause", 0), 5);
    EXPECT_EQ(MovedAside(), 0);
}

// A run that started while the file was locked reads it once the lock is
// gone, without waiting for a Save, and what it set blind (credentials of a
// new account) never replaces what the file held.
TEST_P(StoreFileTest, AFileLockedAtStartIsReadOnceFreeAndItsValuesAreNotWrittenOver) {
    Stored();
    OtherConnection other(File());
    Settings::SetFolder(settings.folder());
    EXPECT_FALSE(GetParam().has("AgreeTerms"));
    GetParam().set("AgreeTerms", 7);
    GetParam().set("TimeOfPause", 5);
    EXPECT_EQ(GetParam().get("AgreeTerms", 0), 7) << "still locked: this run's value";

    other.Release();
    // Each read tries the file again, one short wait at a time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (GetParam().get("AgreeTerms", 0) != 1 && std::chrono::steady_clock::now() < deadline) {
    }
    EXPECT_EQ(GetParam().get("AgreeTerms", 0), 1)
        << "the stored value, read once the lock was gone";
    ASSERT_TRUE(GetParam().save());
    settings.Restart();
    EXPECT_EQ(GetParam().get("AgreeTerms", 0), 1);
    EXPECT_EQ(GetParam().get("TimeOfPause", 0), 5) << "a key the file lacked is kept";
    EXPECT_EQ(MovedAside(), 0);
}

TEST_P(StoreFileTest, ALockedFileStaysReadableOnTheNextStart) {
    Stored();
    {
        OtherConnection other(File());
        Settings::SetFolder(settings.folder());
        EXPECT_FALSE(GetParam().has("AgreeTerms"));
    }
    settings.Restart();  // killed while the file was locked
    EXPECT_EQ(GetParam().get("AgreeTerms", 0), 1);
    EXPECT_EQ(MovedAside(), 0);
}

TEST_P(StoreFileTest, AFileThatIsNoDatabaseOrIsDamagedIsMovedAside) {
    struct Harm {
        const char* what;
        void (*apply)(const fs::path&);
    };
    const Harm harms[] = {
        {"garbage",
         [](const fs::path& f) {
             std::ofstream(f, std::ios::binary | std::ios::trunc) << std::string(4096, '\x5a');
         }},
        // The table's first page overwritten: the header still says database.
        {"damaged page",
         [](const fs::path& f) {
             std::fstream io(f, std::ios::binary | std::ios::in | std::ios::out);
             io.seekp(4096);
             io << std::string(4096, '\x5a');
         }},
    };
    for (const Harm& harm : harms) {
        SCOPED_TRACE(harm.what);
        settings.Restart();
        Stored();
        for (const auto& entry : fs::directory_iterator(settings.folder()))
            if (entry.path().filename().string().find(".corrupt-") != std::string::npos)
                fs::remove(entry.path());
        harm.apply(File());
        Settings::SetFolder(settings.folder());
        log.Clear();

        EXPECT_FALSE(GetParam().has("AgreeTerms"));
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "moved aside"));
        EXPECT_EQ(MovedAside(), 1);
        GetParam().set("TimeOfPause", 5);
        ASSERT_TRUE(GetParam().save());
        settings.Restart();
        EXPECT_EQ(GetParam().get("TimeOfPause", 0), 5);
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreFileTest, ::testing::ValuesIn(kStores),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
