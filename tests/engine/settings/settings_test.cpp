/*
 * Checks the plain settings store, which answers from memory at once and reaches its SQLite file
 * on Save, on a change of folder or on a normal quit. Restart drops the unsaved state the way a
 * killed process would, so reads after it show what the file really holds. A few tests use a real
 * second process, since how a process ends cannot be imitated from inside this one. Others put a
 * damaged or foreign file in place before the first access and expect it to be moved aside.
 */
#include "engine/settings/settings.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <sqlite3.h>

#include <bit>
#include <fstream>
#include <limits>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/device/device.h"
#include "engine/device/private_files.h"
#include "engine/settings/protected_settings.h"
#include "tests/engine/settings/settings_folder.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::Settings;
namespace fs = std::filesystem;

// The settings folder refers to the fresh engine and so must be declared after it. Its constructor
// already points the store at this test's own folder.
class SettingsStore : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
    test::SettingsFolder settings{fresh};
};

// Drops the file type bits and keeps the permissions. The struct starts zeroed, so a path that
// cannot be examined gives 0, which matches none of the expected modes.
mode_t ModeOf(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 0777;
}

TEST_F(SettingsStore, TypedValuesAreVisibleAtOnceAndSurviveARestartAfterSave) {
    Settings::SetInt("AgreeTerms", 1);
    // This is the smallest int, written as a subtraction because 2147483648 does not fit an int
    // and so cannot simply be negated.
    Settings::SetInt("TimeOfPause", -2147483647 - 1);
    Settings::SetFloat("sma", 0.75f);
    // One third has no exact binary form, so the exact comparison below would expose digits lost
    // on the way through the file.
    Settings::SetFloat("cmsensity", 1.0f / 3.0f);
    Settings::SetString("uReg", "eu-west");
    Settings::SetString("utf8", "Привет \xF0\x9F\x98\x80");

    // The same checks run before the save and after the restart, first against memory and then
    // against the file.
    auto expectAll = [] {
        EXPECT_EQ(Settings::GetInt("AgreeTerms"), 1);
        EXPECT_EQ(Settings::GetInt("TimeOfPause"), -2147483647 - 1);
        EXPECT_EQ(Settings::GetFloat("sma"), 0.75f);
        EXPECT_EQ(Settings::GetFloat("cmsensity"), 1.0f / 3.0f);
        EXPECT_EQ(Settings::GetString("uReg"), "eu-west");
        EXPECT_EQ(Settings::GetString("utf8"), "Привет \xF0\x9F\x98\x80");
    };
    expectAll();
    ASSERT_TRUE(Settings::Save());
    settings.Restart();
    expectAll();
}

TEST_F(SettingsStore, AbsentKeysAndKeysOfAnotherTypeGiveTheDefault) {
    EXPECT_EQ(Settings::GetInt("missing", -1), -1);
    EXPECT_EQ(Settings::GetFloat("missing", 2.5f), 2.5f);
    EXPECT_EQ(Settings::GetString("missing", "fallback"), "fallback");

    Settings::SetString("qli", "3");
    Settings::SetInt("smute", 1);
    // The text "3" is not converted: a value answers only to the type it was set with, though
    // HasKey sees it under any type.
    EXPECT_EQ(Settings::GetInt("qli", 7), 7);
    EXPECT_EQ(Settings::GetFloat("qli", 7.0f), 7.0f);
    EXPECT_EQ(Settings::GetString("smute", "d"), "d");
    EXPECT_TRUE(Settings::HasKey("qli"));

    // A later set of another type replaces the value and its type.
    Settings::SetInt("qli", 4);
    EXPECT_EQ(Settings::GetInt("qli"), 4);
    EXPECT_EQ(Settings::GetString("qli", "gone"), "gone");
}

TEST_F(SettingsStore, AnEmptyTextIsPresentAndStaysPresentAcrossARestart) {
    Settings::SetString("regtoken", "");
    EXPECT_TRUE(Settings::HasKey("regtoken"));
    EXPECT_FALSE(Settings::HasKey("regPlayerId"));
    // An empty text is a value of its own, so the default is not returned for it, neither now nor
    // after the restart.
    EXPECT_EQ(Settings::GetString("regtoken", "default"), "");
    ASSERT_TRUE(Settings::Save());
    settings.Restart();
    EXPECT_TRUE(Settings::HasKey("regtoken"));
    EXPECT_EQ(Settings::GetString("regtoken", "default"), "");
    EXPECT_FALSE(Settings::HasKey("regPlayerId"));
}

TEST_F(SettingsStore, DeletionsReachTheFileAtSave) {
    Settings::SetInt("GameHUDConstructorJsonDataKey_1", 1);
    Settings::SetInt("GameHUDConstructorJsonDataKey_2", 2);
    ASSERT_TRUE(Settings::Save());
    // One of two saved keys is removed, so the file must lose that row and keep the other.
    Settings::DeleteKey("GameHUDConstructorJsonDataKey_1");
    EXPECT_FALSE(Settings::HasKey("GameHUDConstructorJsonDataKey_1"));
    ASSERT_TRUE(Settings::Save());
    settings.Restart();
    EXPECT_FALSE(Settings::HasKey("GameHUDConstructorJsonDataKey_1"));
    EXPECT_EQ(Settings::GetInt("GameHUDConstructorJsonDataKey_2"), 2);

    // The clearing and the new value go out in the same save. The clearing has to take effect
    // first, or "after" would be lost with the old rows.
    Settings::DeleteAll();
    Settings::SetInt("after", 3);
    EXPECT_FALSE(Settings::HasKey("GameHUDConstructorJsonDataKey_2"));
    ASSERT_TRUE(Settings::Save());
    settings.Restart();
    EXPECT_FALSE(Settings::HasKey("GameHUDConstructorJsonDataKey_2"));
    EXPECT_EQ(Settings::GetInt("after"), 3);
}

TEST_F(SettingsStore, ChangesAfterTheLastSaveAreLostWhenTheProcessDies) {
    Settings::SetInt("QuestValue_1", 10);
    ASSERT_TRUE(Settings::Save());
    Settings::SetInt("QuestValue_1", 11);
    Settings::SetInt("QuestValue_2", 5);
    // Deletions wait for a save just as sets do, so the restart brings back the saved 10 even
    // though memory was already empty.
    Settings::DeleteAll();
    settings.Restart();
    EXPECT_EQ(Settings::GetInt("QuestValue_1"), 10);
    EXPECT_FALSE(Settings::HasKey("QuestValue_2"));
}

TEST_F(SettingsStore, TheFileIsOwnerOnlyInAnOwnerOnlyFolder) {
    Settings::SetString("uReg", "x");
    ASSERT_TRUE(Settings::Save());
    EXPECT_EQ(Settings::FilePath(), settings.folder() / "settings.db");
    // The folder mode 0700 and the file mode 0600 give group and others no access at all.
    EXPECT_EQ(ModeOf(settings.folder()), 0700u);
    EXPECT_EQ(ModeOf(Settings::FilePath()), 0600u);
}

TEST_F(SettingsStore, TheDefaultFolderIsThePersistentDataFolder) {
    // The fixture has already chosen a folder; resetting forgets that choice, so the store falls
    // back to the device's data path.
    engine::Statics::ResetAll();
    engine::Device::SetPersistentDataPath(settings.temp / "install");
    EXPECT_EQ(Settings::Folder(), settings.temp / "install");
    Settings::SetInt("k", 1);
    ASSERT_TRUE(Settings::Save());
    EXPECT_TRUE(fs::exists(settings.temp / "install" / "settings.db"));
}

TEST_F(SettingsStore, ACorruptFileIsMovedAsideAndTheStoreStartsEmpty) {
    fs::create_directories(settings.folder());
    // A SQLite file starts with a fixed header text, which 4096 equal bytes cannot match. The
    // stream below lives in its own block, so the bytes are on disk before the first read.
    const std::string garbage(4096, '\x5a');
    { std::ofstream(settings.folder() / "settings.db", std::ios::binary) << garbage; }
    EXPECT_FALSE(Settings::HasKey("anything"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "moved aside"));

    int moved = 0;
    for (const auto& entry : fs::directory_iterator(settings.folder())) {
        // The moved file gets a varying ending, so it is matched by its prefix. Its content must
        // be unchanged, which keeps the damaged data available for recovery.
        if (entry.path().filename().string().starts_with("settings.db.corrupt-")) {
            ++moved;
            EXPECT_EQ(engine::files::ReadWholeFile(entry.path()), garbage);
        }
    }
    EXPECT_EQ(moved, 1);

    Settings::SetInt("AgreeTerms", 1);
    ASSERT_TRUE(Settings::Save());
    settings.Restart();
    EXPECT_EQ(Settings::GetInt("AgreeTerms"), 1);
}

TEST_F(SettingsStore, AFileOfAnotherSchemaIsMovedAsideToo) {
    fs::create_directories(settings.folder());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((settings.folder() / "settings.db").c_str(), &db), SQLITE_OK);
    // This is a valid database with a table of the expected name but other columns, so it opens
    // without trouble and has to be recognised by its schema.
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE kv (a); INSERT INTO kv VALUES (1);", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    EXPECT_FALSE(Settings::HasKey("a"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "moved aside"));
    Settings::SetString("x", "y");
    ASSERT_TRUE(Settings::Save());
    settings.Restart();
    EXPECT_EQ(Settings::GetString("x"), "y");
}

TEST_F(SettingsStore, AValueOfSeveralMegabytesRoundTrips) {
    std::string big(6 * 1024 * 1024, '\0');
    // Since 131 is odd, any 256 neighbouring positions hold all 256 byte values: the sequence
    // begins 0, 131, 6. Zero bytes and invalid UTF-8 therefore have to survive as well.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>((i * 131) % 256);
    Settings::SetString("DataPrefsCacheIO_Shop", big);
    EXPECT_EQ(Settings::GetString("DataPrefsCacheIO_Shop"), big);
    ASSERT_TRUE(Settings::Save());
    settings.Restart();
    EXPECT_EQ(Settings::GetString("DataPrefsCacheIO_Shop"), big);
}

TEST_F(SettingsStore, ANaNFloatDoesNotStopTheSaveAndReadsBackWithItsBits) {
    // SQLite keeps no NaN in a REAL column: stored as one, the value became
    // NULL, the row was refused and every later Save failed.
    const float nan = std::bit_cast<float>(0xFFFFFFF9u);
    Settings::SetFloat("sma", nan);
    // Infinity, unlike NaN, does fit a REAL column, so it is checked next to it for coming back
    // unchanged.
    Settings::SetFloat("inf", std::numeric_limits<float>::infinity());
    Settings::SetString("uReg", "EU");
    ASSERT_TRUE(Settings::Save());
    settings.Restart();
    // A NaN never equals itself, so the bits are compared instead; they also show that the payload
    // was kept.
    EXPECT_EQ(std::bit_cast<uint32_t>(Settings::GetFloat("sma")), 0xFFFFFFF9u);
    EXPECT_EQ(Settings::GetFloat("inf"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(Settings::GetString("uReg"), "EU");
    // Overwritten with a number, the row is a plain REAL again.
    Settings::SetFloat("sma", 0.5f);
    ASSERT_TRUE(Settings::Save());
    settings.Restart();
    EXPECT_EQ(Settings::GetFloat("sma"), 0.5f);
}

TEST_F(SettingsStore, ChangingTheFolderSavesPendingChangesToTheOldOne) {
    Settings::SetInt("where", 1);
    // Switching folders first writes the pending value to the old folder. The new one starts
    // without it, and switching back finds it again.
    Settings::SetFolder(settings.temp / "other");
    EXPECT_FALSE(Settings::HasKey("where"));
    Settings::SetFolder(settings.folder());
    EXPECT_EQ(Settings::GetInt("where"), 1);
}

TEST_F(SettingsStore, ValuesSurviveARestartOfTheProcess) {
    // The empty argument after uReg is passed on as an empty text, so this also checks that an
    // empty value written by another process stays present.
    const int status = settings.RunChild({"int", "FirstTimeLaunch", "1700000000", "float", "sma",
                                          "0.25", "string", "uReg", "", "save"});
    // RunChild returns a raw wait status, so the way the child ended has to be checked before its
    // exit code means anything. The child returns 2 for bad arguments and 3 for a failed save.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // Drops whatever this process holds in memory, so the values the child wrote are read from the
    // file.
    settings.Restart();
    EXPECT_EQ(Settings::GetInt("FirstTimeLaunch"), 1700000000);
    EXPECT_EQ(Settings::GetFloat("sma"), 0.25f);
    EXPECT_TRUE(Settings::HasKey("uReg"));
    EXPECT_EQ(Settings::GetString("uReg", "none"), "");
}

TEST_F(SettingsStore, AKilledProcessLosesOnlyWhatWasSetAfterItsLastSave) {
    // The save stands between the two values of TimeOfPause, so 100 reaches the file, while 200
    // and the level key exist only in the child's memory.
    const int status = settings.RunChild({"int", "TimeOfPause", "100", "save", "int", "TimeOfPause",
                                          "200", "int", "MAX_ALLOW_LEVEL2", "4", "kill"});
    // SIGKILL cannot be caught and runs no exit handlers, so the child gets no chance to write its
    // pending changes.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    settings.Restart();
    EXPECT_EQ(Settings::GetInt("TimeOfPause"), 100);
    EXPECT_FALSE(Settings::HasKey("MAX_ALLOW_LEVEL2"));
}

TEST_F(SettingsStore, QuittingNormallyWritesPendingChanges) {
    // No save command is given; the child just returns from main, and both its plain and its
    // protected value must be written on the way out.
    const int status = settings.RunChild({"int", "AgreeTerms", "1", "secret", "regtoken", "t0k"});
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    settings.Restart();
    EXPECT_EQ(Settings::GetInt("AgreeTerms"), 1);
    EXPECT_EQ(engine::ProtectedSettings::GetString("regtoken"), "t0k");
}

// Quitting writes both stores, what components set in their quit hook
// included, so a process killed after its quit notice keeps them.
TEST_F(SettingsStore, TheQuitNoticeWritesBothStores) {
    // Lets one component play both roles: it can ask to quit from within a frame, and it sets a
    // value at the last moment, in its quit hook.
    struct QuitWriter : engine::Component {
        bool quitFromUpdate = false;
        void Update() override {
            if (quitFromUpdate)
                engine::Application::Quit();
        }
        // This value is set while quitting is under way, so it reaches the file only if the stores
        // are written after the quit hooks have run.
        void OnApplicationQuit() override { Settings::SetInt("TimeOfQuit", 7); }
    };
    // Quitting is tried both ways, since a request made inside Update arrives in the middle of a
    // frame and a direct call does not.
    for (const bool fromFrame : {false, true}) {
        SCOPED_TRACE(fromFrame ? "quit from a frame" : "quit between frames");
        settings.Restart();
        // Both stores are emptied and saved, so the second round cannot pass on values the first
        // one left in the files.
        Settings::DeleteAll();
        engine::ProtectedSettings::DeleteAll();
        ASSERT_TRUE(Settings::Save());
        ASSERT_TRUE(engine::ProtectedSettings::Save());
        // Declared before the runtime that holds a pointer to it, so the clock outlives the
        // runtime.
        engine::ManualClock clock;
        engine::Runtime runtime(&clock);
        auto* writer = engine::GameObject::Create("writer")->AddComponent<QuitWriter>();
        writer->quitFromUpdate = fromFrame;
        Settings::SetInt("AgreeTerms", 1);
        engine::ProtectedSettings::SetString("regtoken", "t0k");
        if (fromFrame) {
            // The component asks to quit during Update, so frames must run for the request to be
            // made and carried out.
            runtime.RunFrames(2);
        } else {
            runtime.Quit();
        }
        // Without this check, a quit that never happened would show up below only as missing
        // values.
        ASSERT_TRUE(runtime.quitting());
        settings.Restart();  // killed: nothing after the quit notice is written
        EXPECT_EQ(Settings::GetInt("AgreeTerms"), 1);
        EXPECT_EQ(Settings::GetInt("TimeOfQuit"), 7);
        EXPECT_EQ(engine::ProtectedSettings::GetString("regtoken"), "t0k");
    }
}

}  // namespace
