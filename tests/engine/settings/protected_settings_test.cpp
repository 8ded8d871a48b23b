/*
 * Checks a store that encrypts its values with a key held in a separate file, next to the plain
 * settings in the same folder. Most tests set values, save, drop the process state and read again,
 * so the answers come from disk and not from memory. Tests that damage a file do so after the
 * state is dropped and before the folder is set again. A value that cannot be opened reads as
 * absent, and the log names its key without revealing the value.
 */
#include "engine/settings/protected_settings.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <functional>
#include <string>

#include "engine/core/log.h"
#include "engine/device/private_files.h"
#include "tests/engine/settings/settings_folder.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::ProtectedSettings;
using engine::Settings;
namespace fs = std::filesystem;

// The settings folder keeps a reference to the fresh engine, so it has to be declared after it; it
// is then also destroyed first.
class ProtectedStore : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
    test::SettingsFolder settings{fresh};

    // Runs one statement on the protected file, as someone with the file would.
    void Tamper(const char* sql) {
        // Call this while the process state is dropped, so the store later reads the changed row
        // from the file.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((settings.folder() / "protected.db").c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << error;
        // On success the message pointer stays null, and sqlite3_free accepts null.
        sqlite3_free(error);
        sqlite3_close(db);
    }

    // Both texts are unlikely to occur by chance, so finding one in a file or in the log means the
    // value was written there in the clear.
    static constexpr const char* kUid = "uid-5f1c9a0e7d3b";
    static constexpr const char* kToken = "tok-93e1b7c05a2f4d68";
};

TEST_F(ProtectedStore, ValuesRoundTripAcrossARestartAndAreApartFromPlainSettings) {
    ProtectedSettings::SetString("reguid", kUid);
    ProtectedSettings::SetString("regtoken", "");
    ProtectedSettings::SetInt("aea_ena", -7);
    ProtectedSettings::SetFloat("f", 0.1f);
    EXPECT_FALSE(Settings::HasKey("reguid"));
    ASSERT_TRUE(ProtectedSettings::Save());
    settings.Restart();
    EXPECT_EQ(ProtectedSettings::GetString("reguid"), kUid);
    EXPECT_TRUE(ProtectedSettings::HasKey("regtoken"));
    // A stored empty text counts as present, so the default "d" is not used.
    EXPECT_EQ(ProtectedSettings::GetString("regtoken", "d"), "");
    EXPECT_EQ(ProtectedSettings::GetInt("aea_ena"), -7);
    EXPECT_EQ(ProtectedSettings::GetFloat("f"), 0.1f);
    // The key holds a text, so reading it as a number gives the default 9.
    EXPECT_EQ(ProtectedSettings::GetInt("reguid", 9), 9);
    EXPECT_FALSE(ProtectedSettings::HasKey("regPlayerId"));
}

TEST_F(ProtectedStore, SecretsAppearNeitherInTheFilesNorInTheLog) {
    ProtectedSettings::SetString("reguid", kUid);
    ProtectedSettings::SetString("regtoken", kToken);
    Settings::SetString("uReg", "eu");
    ASSERT_TRUE(ProtectedSettings::Save());
    ASSERT_TRUE(Settings::Save());
    settings.Restart();
    EXPECT_EQ(ProtectedSettings::GetString("regtoken"), kToken);  // and the log of a reload

    int files = 0;
    // The whole folder is searched, not just the known names, so any side file left by a store is
    // covered too.
    for (const auto& entry : fs::recursive_directory_iterator(settings.folder())) {
        if (!entry.is_regular_file())
            continue;
        ++files;
        auto bytes = engine::files::ReadWholeFile(entry.path());
        ASSERT_TRUE(bytes);
        EXPECT_EQ(bytes->find(kUid), std::string::npos) << entry.path();
        EXPECT_EQ(bytes->find(kToken), std::string::npos) << entry.path();
        struct stat st {};
        ::stat(entry.path().c_str(), &st);
        // The mask keeps the group and other bits: 0600 gives 0, while 0644 would give 044 and
        // fail.
        EXPECT_EQ(st.st_mode & 0077, 0u) << entry.path();
    }
    EXPECT_GE(files, 3);  // settings, protected values, key
    EXPECT_TRUE(fs::exists(ProtectedSettings::KeyFilePath()));
    EXPECT_FALSE(log.Contains(kUid));
    EXPECT_FALSE(log.Contains(kToken));
}

// A last byte of 00 becomes 01 and any other becomes 00, so the sealed value changes whatever it
// was and keeps its length. The untouched reguid must still open, so one bad row does not spoil
// the rest.
TEST_F(ProtectedStore, ATamperedValueReadsAsAbsentWithAnErrorThatOmitsIt) {
    ProtectedSettings::SetString("regtoken", kToken);
    ProtectedSettings::SetString("reguid", kUid);
    ASSERT_TRUE(ProtectedSettings::Save());
    engine::Statics::ResetAll();
    // Flip the last byte of the sealed value.
    Tamper(
        "UPDATE kv SET value = substr(value, 1, length(value) - 1) || "
        "(CASE WHEN substr(value, -1) = x'00' THEN x'01' ELSE x'00' END) "
        "WHERE key = 'regtoken'");
    Settings::SetFolder(settings.folder());

    EXPECT_FALSE(ProtectedSettings::HasKey("regtoken"));
    EXPECT_EQ(ProtectedSettings::GetString("regtoken", "none"), "none");
    EXPECT_EQ(ProtectedSettings::GetString("reguid"), kUid);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "\"regtoken\""));
    EXPECT_FALSE(log.Contains(kToken));
}

TEST_F(ProtectedStore, AValueMovedUnderAnotherKeyDoesNotOpen) {
    ProtectedSettings::SetString("regtoken", kToken);
    ProtectedSettings::SetString("regPlayerId", "player");
    ASSERT_TRUE(ProtectedSettings::Save());
    engine::Statics::ResetAll();
    // The sealed bytes are copied unchanged and still open under regtoken, so the failure under
    // regPlayerId comes from the key name, to which a sealed value is bound.
    Tamper(
        "UPDATE kv SET value = (SELECT value FROM kv WHERE key = 'regtoken') "
        "WHERE key = 'regPlayerId'");
    Settings::SetFolder(settings.folder());

    EXPECT_FALSE(ProtectedSettings::HasKey("regPlayerId"));
    EXPECT_EQ(ProtectedSettings::GetString("regtoken"), kToken);
}

TEST_F(ProtectedStore, ALostOrDamagedKeyLeavesOldValuesAbsentAndNewOnesWorking) {
    struct Case {
        const char* what;
        // Runs between dropping the process state and setting the folder again, so the store meets
        // the damage on its next read.
        std::function<void()> harm;
        const char* logged;
    };
    const fs::path key = settings.folder() / "protected.key";
    const Case cases[] = {
        {"lost", [&] { fs::remove(key); }, "cannot be decrypted"},
        {"damaged", [&] { ASSERT_EQ(engine::files::WritePrivateFile(key, "short"), ""); },
         "moved aside"},
        // A folder in the key's place: a clear error, not a throw at the first read.
        {"a folder",
         [&] {
             fs::remove(key);
             // The inner folder makes this one non-empty, so a plain remove of the key path cannot
             // clear it away.
             fs::create_directories(key / "inside");
         },
         "is not a file"},
    };
    // The cases share one folder, so each begins by clearing what the one before left and saving a
    // value under a working key.
    for (const Case& c : cases) {
        settings.Restart();
        ProtectedSettings::DeleteAll();
        ProtectedSettings::SetString("regtoken", kToken);
        ASSERT_TRUE(ProtectedSettings::Save());
        engine::Statics::ResetAll();
        c.harm();
        Settings::SetFolder(settings.folder());
        // Cleared after the folder is set, so the error expected below has to come from the first
        // read, in HasKey.
        log.Clear();

        EXPECT_FALSE(ProtectedSettings::HasKey("regtoken")) << c.what;
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, c.logged)) << c.what;
        ProtectedSettings::SetString("regtoken", "new");
        ASSERT_TRUE(ProtectedSettings::Save());
        // Reading "new" after a restart shows that a working key was also written to disk and not
        // just kept in memory.
        settings.Restart();
        EXPECT_EQ(ProtectedSettings::GetString("regtoken"), "new") << c.what;
    }
}

}  // namespace
