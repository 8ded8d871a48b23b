/*
 * Checks how assets under a data folder are found: plain files give texts and bytes,
 * `_assets.json` manifests describe textures and audio clips, and prefabs are builder functions
 * registered from code. Tests write their files before the first lookup, because the folder is
 * indexed once and later files stay unseen until a refresh. Background requests finish when the
 * PollIO phase is run, which the tests do by hand. Failures show as empty results, with captured
 * warnings for refused paths and bad manifests.
 */
#include "engine/resources/resources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/frame_hooks.h"
#include "engine/core/log.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/data_folder.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::AssetType;
using engine::Resources;
namespace fs = std::filesystem;

// GoogleTest builds a new fixture object per test, so no test shares these three members with
// another. They are constructed in declaration order and destroyed in reverse, which puts the
// engine state in place before the log capture and the data folder.
class ResourcesTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
    test::DataFolder data;

    // Runs the hooks of this one phase directly, without a runtime or frame loop, so a test
    // decides exactly when pending requests may finish.
    static void PollIO() { engine::FrameHooks::Run(engine::FramePhase::PollIO); }
};

// Stands in for objects the core builds; only compared, never used.
engine::GameObject* FakeObject(int i) {
    // Static storage keeps the addresses the same between calls, so FakeObject(1) equals a later
    // FakeObject(1) and differs from FakeObject(2). The index must stay within 0 to 3.
    static char storage[4];
    return reinterpret_cast<engine::GameObject*>(&storage[i]);
}

TEST_F(ResourcesTest, PathsMatchInAnyLetterCaseAndKeepTheirOwnNames) {
    // Where the file system tells letter case apart, GUI and Gui are two separate folders, yet one
    // spelling has to reach the assets in both.
    data.Write("GUI/Prefabs/Items/list.txt", "one");
    data.Write("Gui/Icons/_assets.json",
               R"({"textures": {"errorIcon": {"width": 64, "height": 32}}})");
    data.Write("Sounds/UI Sounds/_assets.json", R"({"audio": {"Click": {"length": 0.25}}})");

    // The spellings vary letter case, double a slash, add a "." step and use backslashes. All must
    // reach the same file, and path() must report the spelling on disk without the extension, not
    // the one asked for.
    for (const char* path : {"GUI/Prefabs/Items/list", "gui/prefabs/items/LIST",
                             "Gui/Prefabs//Items/./list", "Gui\\Prefabs\\Items\\list"}) {
        auto text = Resources::LoadText(path);
        ASSERT_TRUE(text) << path;
        EXPECT_EQ(text->text(), "one");
        EXPECT_EQ(text->name(), "list");
        EXPECT_EQ(text->path(), "GUI/Prefabs/Items/list");
    }
    // A manifest asset is addressed by the manifest's folder plus its entry key, so key errorIcon
    // in Gui/Icons/_assets.json answers to Gui/Icons/errorIcon although no such file exists.
    for (const char* path : {"GUI/Icons/errorIcon", "gui/icons/ERRORICON"}) {
        auto texture = Resources::LoadTexture(path);
        ASSERT_TRUE(texture) << path;
        EXPECT_EQ(texture->name(), "errorIcon");
        EXPECT_EQ(texture->width(), 64);
        EXPECT_EQ(texture->height(), 32);
    }
    auto clip = Resources::LoadAudioClip("sounds/ui sounds/click");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name(), "Click");
    EXPECT_FLOAT_EQ(clip->length(), 0.25f);
    EXPECT_FALSE(Resources::LoadTexture("GUI/Icons/missing"));
    EXPECT_FALSE(Resources::LoadText("GUI/Icons/errorIcon"));  // a texture, not a text
}

// Sounds and icons are asked for by name on every frame: once a clip or
// texture was loaded, or found missing, asking again allocates nothing.
TEST_F(ResourcesTest, AskingAgainForALoadedOrMissingAssetAllocatesNothing) {
    data.Write("Sounds/_assets.json", R"({"audio": {"MOVE_Run": {"length": 0.5}}})");
    data.Write("Gui/_assets.json", R"({"textures": {"Crosshair": {"width": 8, "height": 8}}})");
    struct Case {
        const char* path;
        bool audio, found;
    };
    // The long names do not fit a small-string buffer, so copying one into a temporary string
    // would show up in the count. The backslash row checks that matching a differently spelled
    // path needs no heap memory either.
    const Case cases[] = {
        {"Sounds/MOVE_Run", true, true},
        {"sounds\\move_run", true, true},
        {"Sounds/A_Sound_Name_Longer_Than_Any_Inline_Buffer", true, false},
        {"Gui/Crosshair", false, true},
        {"Gui/Some/Missing/Texture/With/A/Long/Path", false, false},
    };
    // The returned handle is dropped before the lambda returns, so the test itself keeps no asset
    // alive between the two rounds.
    const auto ask = [](const Case& c) {
        return c.audio ? static_cast<bool>(Resources::LoadAudioClip(c.path))
                       : static_cast<bool>(Resources::LoadTexture(c.path));
    };
    // All rows are asked once before any counting starts. A wrong result stops the test here,
    // since the counts below mean nothing unless each row was answered before.
    for (const Case& c : cases)
        ASSERT_EQ(ask(c), c.found) << c.path;  // the first load may allocate
    for (const Case& c : cases) {
        // The count also spans the EXPECT_EQ around the call. A failing comparison may allocate
        // for its message, so a wrong result can show up as a non-zero count too.
        const int64_t before = test::AllocationCount();
        EXPECT_EQ(ask(c), c.found) << c.path;
        EXPECT_EQ(test::AllocationCount() - before, 0) << c.path;
    }
}

TEST_F(ResourcesTest, TextIsReadWholeOrByLinesWithEmptyLinesKept) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    // A line break ends a line rather than separating two, so "a\n" is one line and "a\n\n" is "a"
    // plus an empty one. In "a\r\nb\rc\n\r\nd" the pair \r\n counts as one break and a lone \r as
    // another; after c come two breaks, \n and \r\n, which leave one empty line before d.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"\n", {""}},
        {"a\n\nb\n", {"a", "", "b"}},
        {"a\n\n", {"a", ""}},
        {"a\r\nb\rc\n\r\nd", {"a", "b", "c", "", "d"}},
        {"Characters/Fighter_me\n\nCharacters/Enemy_Fighter_locomotion",
         {"Characters/Fighter_me", "", "Characters/Enemy_Fighter_locomotion"}},
        {"id\tplatform\r\n", {"id\tplatform"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine::SplitLines(c.text), c.lines) << '"' << c.text << '"';
    }
    data.Write("Characters/_pool_wrapper.txt", "A\n\nB\n");
    EXPECT_EQ(Resources::LoadLines("characters/_pool_wrapper"),
              (std::vector<std::string>{"A", "", "B"}));
    // LoadText leaves the line breaks as they are in the file; splitting is done for LoadLines
    // alone.
    EXPECT_EQ(Resources::LoadText("Characters/_pool_wrapper")->text(), "A\n\nB\n");
    // A missing text gives a false result, which callers can tell apart from the empty list of an
    // empty text.
    EXPECT_FALSE(Resources::LoadLines("Characters/none"));
}

TEST_F(ResourcesTest, BinaryAssetsKeepEveryByte) {
    // The 256 values include zero, both line break characters and bytes above 127, so stopping at
    // a zero or converting line ends would change the size or the content.
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes.push_back(static_cast<char>(i));
    data.Write("Maps/heights.bytes", bytes);
    auto loaded = Resources::LoadBytes("Maps/heights");
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->size(), 256u);
    // Comparing with i holds up to 255 because the elements read as unsigned; a signed byte would
    // turn 128 into -128.
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ((*loaded)[i], i);
}

TEST_F(ResourcesTest, PathsThatCouldLeaveTheDataFolderAreRefused) {
    data.Write("inside.txt", "in");
    // The file outside really exists, so an empty result below cannot be explained by a missing
    // target.
    std::ofstream(data.temp / "outside.txt") << "secret";
    fs::create_symlink(data.temp / "outside.txt", data.path() / "linked.txt");
    fs::create_symlink(data.path() / "inside.txt", data.path() / "alias.txt");

    // The paths climb out directly, climb after a step down, start at a root or name a drive. The
    // last three, "", "./" and "inside/..", come down to the data folder itself, which names no
    // asset, and are refused as well.
    for (const char* path : {"../outside", "a/../../outside", "..", "/etc/passwd", "\\..\\outside",
                             "C:/outside", "", "./", "inside/.."}) {
        // Cleared for each path, so the warning found below was logged for this path and not for
        // an earlier one.
        log.Clear();
        EXPECT_FALSE(Resources::LoadText(path)) << path;
        EXPECT_FALSE(Resources::Exists(path)) << path;
        // A refused path gives no request at all, whereas a well-formed path to a missing asset
        // gives a request that finishes empty.
        EXPECT_EQ(Resources::LoadAsync(path), nullptr) << path;
        EXPECT_FALSE(Resources::RegisterPrefab(path, [] { return FakeObject(0); })) << path;
        EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "refused")) << path;
    }
    // The link's own path is well formed, so the refusal has to come from where the link leads.
    // The alias to a file inside the folder still loads.
    EXPECT_FALSE(Resources::LoadText("linked")) << "a link out of the data folder";
    ASSERT_TRUE(Resources::LoadText("alias"));
    EXPECT_EQ(Resources::LoadText("alias")->text(), "in");
}

TEST_F(ResourcesTest, PrefabsAreBuildersRegisteredByPath) {
    int builds = 0;
    // The builder captures a local by reference and must not run after the test returns; it is
    // replaced and then unregistered further down.
    EXPECT_TRUE(Resources::RegisterPrefab("Gui/Prefabs/Popups/PromptPopup", [&] {
        ++builds;
        return FakeObject(1);
    }));
    EXPECT_TRUE(Resources::HasPrefab("GUI/prefabs/popups/promptpopup"));
    EXPECT_FALSE(Resources::HasPrefab("Gui/Prefabs/Popups/Other"));
    EXPECT_EQ(builds, 0);
    // Prefabs are not cached: each load runs the builder, so two loads make two builds, while
    // registering and HasPrefab make none.
    EXPECT_EQ(Resources::LoadPrefab("gui/Prefabs/Popups/PromptPopup"), FakeObject(1));
    EXPECT_EQ(Resources::LoadPrefab("Gui/Prefabs/Popups/PromptPopup"), FakeObject(1));
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(Resources::LoadPrefab("Gui/Prefabs/Popups/Other"), nullptr);
    EXPECT_TRUE(Resources::Exists("Gui/Prefabs/Popups/PromptPopup", AssetType::Prefab));
    EXPECT_FALSE(Resources::Exists("Gui/Prefabs/Popups/PromptPopup", AssetType::Text));

    // Registering the same path in another letter case replaces the first builder instead of
    // adding a second entry.
    Resources::RegisterPrefab("GUI/PREFABS/POPUPS/PROMPTPOPUP", [] { return FakeObject(2); });
    EXPECT_EQ(Resources::LoadPrefab("Gui/Prefabs/Popups/PromptPopup"), FakeObject(2));
    Resources::UnregisterPrefab("gui/prefabs/popups/promptpopup");
    EXPECT_FALSE(Resources::HasPrefab("Gui/Prefabs/Popups/PromptPopup"));
}

TEST_F(ResourcesTest, TexturesStayCachedUntilUnloadedAndHandlesOutliveTheUnload) {
    data.Write("Gui/Icons/Maps/_assets.json",
               R"({"textures": {"harbour": {"width": 128, "height": 64}}})");
    auto first = Resources::LoadTexture("Gui/Icons/Maps/harbour");
    ASSERT_TRUE(first);
    EXPECT_EQ(Resources::LoadTexture("gui/icons/maps/harbour"), first);
    Resources::UnloadAsset(first);
    // The handle keeps its texture usable after the cache has let go of it.
    EXPECT_EQ(first->width(), 128);
    auto again = Resources::LoadTexture("Gui/Icons/Maps/harbour");
    ASSERT_TRUE(again);
    // While first is still held, its object keeps its address, so a difference here means a newly
    // loaded texture and not a reused one.
    EXPECT_NE(again, first);
    EXPECT_EQ(again->height(), 64);
}

TEST_F(ResourcesTest, AnUnreadableManifestIsSkippedWithAWarning) {
    // A manifest that cannot be parsed costs only its own entries; the one in the folder below is
    // still read.
    data.Write("Gui/_assets.json", "{not json");
    data.Write("Gui/Other/_assets.json", R"({"textures": {"ok": {"width": 1, "height": 2}}})");
    EXPECT_FALSE(Resources::Exists("Gui/anything"));
    EXPECT_TRUE(Resources::Exists("Gui/Other/ok", AssetType::Texture));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "manifest"));
}

// Entries stand alone: a mistyped one is skipped, naming the file and key.
TEST_F(ResourcesTest, AMistypedManifestEntryIsSkippedWithAWarning) {
    // The width 3000000000 is a whole number but exceeds 2147483647, the largest 32-bit signed
    // integer, so it is reported as out of range and not as a wrong type.
    data.Write("Gui/_assets.json", R"({
        "textures": {"wide": {"width": "wide", "height": 2}, "ok": {"width": 1, "height": 2},
                     "huge": {"width": 3000000000, "height": 1}},
        "audio": {"long": {"length": "long"}, "short": {"length": 0.5}}})");
    // A section of the wrong type is dropped alone: the audio section of the same file still
    // loads, and its whole number 1 is accepted as a length.
    data.Write("Gui/Odd/_assets.json", R"({"textures": [], "audio": {"beep": {"length": 1}}})");
    EXPECT_TRUE(Resources::Exists("Gui/ok", AssetType::Texture));
    EXPECT_TRUE(Resources::Exists("Gui/short", AssetType::AudioClip));
    EXPECT_TRUE(Resources::Exists("Gui/Odd/beep", AssetType::AudioClip));
    for (const char* name : {"Gui/wide", "Gui/huge", "Gui/long"})
        EXPECT_FALSE(Resources::Exists(name)) << name;
    const std::string file = (data.path() / "Gui/_assets.json").string();
    // The dotted key gives section, entry and member, so a warning leads straight to the value to
    // correct.
    for (const char* why : {"\"textures.wide.width\" is a text, not a whole number",
                            "\"textures.huge.width\" is out of the range",
                            "\"audio.long.length\" is a text, not a number"})
        EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, file + ": " + why)) << why;
    EXPECT_TRUE(
        log.Contains(engine::LogLevel::Warning, (data.path() / "Gui/Odd/_assets.json").string() +
                                                    ": \"textures\" is a list, not an object"));
}

// Numbers no member can hold (found by fuzzing) are skipped like wrong types.
TEST_F(ResourcesTest, AManifestEntryWithAnOutOfRangeMemberIsSkipped) {
    // 1e20 is beyond 64-bit integers, 1.5 is not whole, 4294967295 is beyond 32-bit signed
    // integers, and 1e300 is beyond a float's maximum of about 3.4e38. A null height counts as not
    // given and reads as 0.
    data.Write("Gui/_assets.json", R"({"textures": {
        "big": {"width": 1e20, "height": 2},
        "half": {"width": 1.5},
        "tall": {"width": 3.0, "height": 4294967295},
        "ok": {"width": 8, "height": null}},
      "audio": {"huge": {"length": 1e300}, "click": {"length": 2}}})");
    for (const char* entry : {"big", "half", "tall", "huge"})
        EXPECT_FALSE(Resources::Exists(std::string("Gui/") + entry)) << entry;
    auto ok = Resources::LoadTexture("Gui/ok");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->width(), 8);
    EXPECT_EQ(ok->height(), 0);
    auto click = Resources::LoadAudioClip("Gui/click");
    ASSERT_TRUE(click);
    EXPECT_EQ(click->length(), 2.0f);
}

TEST_F(ResourcesTest, TheFolderIsIndexedOnceUntilRefreshed) {
    data.Write("a.txt", "a");
    // This first lookup builds the index, so b.txt, written after it, stays unknown until Refresh.
    EXPECT_TRUE(Resources::Exists("a"));
    data.Write("b.txt", "b");
    EXPECT_FALSE(Resources::Exists("b"));
    Resources::Refresh();
    EXPECT_TRUE(Resources::Exists("b"));
}

TEST_F(ResourcesTest, ListPathsGivesEverythingUnderAFolder) {
    data.Write("Weapons/DataAssets/Custom/b.json", "{}");
    data.Write("Weapons/DataAssets/Custom/Deep/a.txt", "");
    data.Write("Weapons/DataAssets/WeaponsDataAsset.json", "{}");
    data.Write("Weapons/DataAssetsOther/x.txt", "");
    // An entry without members still makes a texture, so "t" is listed; the manifest file itself
    // is not.
    data.Write("Weapons/DataAssets/Custom/_assets.json", R"({"textures": {"t": {}}})");
    Resources::RegisterPrefab("Weapons/DataAssets/Custom/p", [] { return FakeObject(0); });

    // Files, prefabs and manifest entries come back in one sorted list without extensions.
    // Capitals sort before small letters, so Deep/a precedes b.
    EXPECT_EQ(
        Resources::ListPaths("weapons/dataassets/custom"),
        (std::vector<std::string>{"Weapons/DataAssets/Custom/Deep/a", "Weapons/DataAssets/Custom/b",
                                  "Weapons/DataAssets/Custom/p", "Weapons/DataAssets/Custom/t"}));
    EXPECT_EQ(Resources::ListPaths("Weapons/DataAssets/Custom", AssetType::Texture),
              (std::vector<std::string>{"Weapons/DataAssets/Custom/t"}));
}

TEST_F(ResourcesTest, BackgroundRequestsFinishInALaterPollOfTheFrame) {
    data.Write("WeaponConfig/config.json", R"({"w": 1})");
    auto request = Resources::LoadAsync("weaponconfig/CONFIG");
    ASSERT_TRUE(request);
    int completions = 0;
    request->completed += [&](engine::AsyncOperation&) { ++completions; };
    // LoadAsync only queues the work, which leaves the caller time to add a completion handler
    // before the next poll.
    EXPECT_FALSE(request->isDone());
    EXPECT_EQ(Resources::PendingRequests(), 1u);

    PollIO();
    EXPECT_TRUE(request->isDone());
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(request->error().empty());
    ASSERT_TRUE(request->As<engine::TextAsset>());
    EXPECT_EQ(request->As<engine::TextAsset>()->text(), R"({"w": 1})");
    // The name is spelled as on disk, although the request asked for CONFIG.
    EXPECT_EQ(request->name(), "config");
    // Asking a finished request for a type it did not load gives nothing instead of a wrongly
    // typed asset.
    EXPECT_FALSE(request->As<engine::Texture>());
}

TEST_F(ResourcesTest, AMissingOrMistypedAssetFinishesEmptyWithoutError) {
    data.Write("Gui/Icons/_assets.json",
               R"({"textures": {"errorIcon": {"width": 1, "height": 1}}})");
    auto missing = Resources::LoadAsync("Gui/Icons/none");
    // The asset exists, but as a texture; asked for as a clip, it ends exactly like a missing one.
    auto mistyped = Resources::LoadAsync("Gui/Icons/errorIcon", AssetType::AudioClip);
    PollIO();
    for (const auto& r : {missing, mistyped}) {
        EXPECT_TRUE(r->isDone());
        EXPECT_FALSE(r->found());
        EXPECT_EQ(r->asset(), nullptr);
        // Absence is not an error, so callers have to check found() and cannot rely on error().
        EXPECT_TRUE(r->error().empty());
    }
}

TEST_F(ResourcesTest, PrefabRequestsBuildWhenTheyFinishAndRequestsFromHandlersWait) {
    int builds = 0;
    Resources::RegisterPrefab("Characters/Enemy_Fighter_locomotion", [&] {
        ++builds;
        return FakeObject(3);
    });
    auto request = Resources::LoadAsync("characters/enemy_fighter_locomotion");
    std::shared_ptr<engine::ResourceRequest> second;
    // The handler runs inside PollIO, and the request it makes waits for the next poll. If it
    // finished in the same one, a handler that keeps asking could keep that poll from ending.
    request->completed += [&](engine::AsyncOperation&) {
        second = Resources::LoadAsync("Characters/Enemy_Fighter_locomotion", AssetType::Prefab);
    };
    EXPECT_EQ(builds, 0);
    PollIO();
    // The builder ran once, during the poll, for the first request; the second is still waiting
    // and has built nothing.
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(request->prefab(), FakeObject(3));
    EXPECT_EQ(request->name(), "Enemy_Fighter_locomotion");
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->isDone());
    PollIO();
    EXPECT_TRUE(second->isDone());
    EXPECT_EQ(second->prefab(), FakeObject(3));
}

TEST_F(ResourcesTest, TheDataFolderComesFromTheEnvironment) {
    // Dropping the class-level state first makes the folder get worked out anew, now from the
    // environment variable.
    engine::Statics::ResetAll();
    ::setenv("SHOOTER_DATA_DIR", data.path().c_str(), 1);
    EXPECT_EQ(Resources::DataFolder(), data.path());
}

}  // namespace
