/*
 * Writes bundle folders into a test data folder, loads them through AssetBundles and checks the
 * request and the bundle it yields. Loading is asynchronous: LoadAsync hands back a request, and
 * each run of the PollIO phase moves it on until it holds either a bundle or an error. Loaded
 * bundles are kept in a global list that blocks a second load, so tests that load the same one
 * again must unload it first.
 */
#include "engine/resources/asset_bundle.h"

#include <gtest/gtest.h>

#include "engine/core/frame_hooks.h"
#include "engine/core/log.h"
#include "tests/support/data_folder.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::AssetBundles;
using engine::AssetType;

class AssetBundleTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
    test::DataFolder data;

    // The folder name has a capital on purpose: the tests ask for it in other cases. The second
    // bundle has an empty manifest, with no assets and no version.
    AssetBundleTest() {
        data.Write("bundles/Harbour/bundle.json", R"({
            "version": 2,
            "assets": [
                {"name": "harbour_tex", "type": "texture", "width": 512, "height": 256},
                {"name": "notes", "type": "text", "file": "notes.txt"},
                {"name": "horn", "type": "audio", "length": 1.5}],
            "scenes": ["harbour"]})");
        data.Write("bundles/Harbour/notes.txt", "quay");
        data.Write("bundles/empty/bundle.json", "{}");
    }

    // Runs just the phase that advances loads, without a whole runtime.
    static void PollIO() { engine::FrameHooks::Run(engine::FramePhase::PollIO); }

    // Polls until the load is over; the number of polls it took.
    static int Finish(engine::AssetBundleRequest& r) {
        int polls = 0;
        // The limit turns a load that never ends into a failed test instead of a hang.
        while (!r.isDone() && polls < 100) {
            PollIO();
            ++polls;
        }
        return polls;
    }
};

TEST_F(AssetBundleTest, ABundleLoadsOneAssetPerFrameWithProgress) {
    // The name is given in lower case and still finds the folder, whose own spelling is what the
    // bundle reports.
    auto request = AssetBundles::LoadAsync("harbour", 2);
    EXPECT_FALSE(request->isDone());
    EXPECT_FLOAT_EQ(request->progress(), 0.0f);
    PollIO();
    // With three assets and one loaded per poll, the first poll gives 1/3 and the second 2/3; the
    // third finishes the load.
    EXPECT_NEAR(request->progress(), 1.0f / 3.0f, 1e-6);
    PollIO();
    EXPECT_NEAR(request->progress(), 2.0f / 3.0f, 1e-6);
    EXPECT_FALSE(request->isDone());
    PollIO();
    ASSERT_TRUE(request->isDone());
    ASSERT_TRUE(request->error().empty()) << request->error();

    auto bundle = request->bundle();
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->name(), "Harbour");
    EXPECT_EQ(bundle->version(), 2);
    // The text file alone has 4 bytes, so the size must cover more than that.
    EXPECT_GT(bundle->size(), 4u);
    EXPECT_EQ(bundle->GetAllAssetNames(),
              (std::vector<std::string>{"harbour_tex", "notes", "horn"}));
    EXPECT_EQ(bundle->GetAllScenePaths(), std::vector<std::string>{"harbour"});
    auto all = bundle->LoadAllAssets();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], bundle->FirstAsset());
    auto texture = std::dynamic_pointer_cast<const engine::Texture>(bundle->FirstAsset());
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width(), 512);
    // Asset names are also matched without regard to case.
    auto notes = std::dynamic_pointer_cast<const engine::TextAsset>(
        bundle->LoadAsset("NOTES", AssetType::Text));
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->text(), "quay");
    // The name exists but as a text, and asking for another type finds nothing.
    EXPECT_FALSE(bundle->LoadAsset("notes", AssetType::Texture));
    EXPECT_EQ(AssetBundles::LoadedBundles(), std::vector<std::string>{"Harbour"});
}

TEST_F(AssetBundleTest, LocationsNameTheirBundleByTheLastPart) {
    // The scheme, the folders and the .bundle ending are ignored, so all three name the same
    // folder.
    for (const char* location : {"file:///opt/app/StreamingAssets/harbour.bundle",
                                 "jar:file:///x.apk!/assets/HARBOUR", "Harbour.bundle"}) {
        auto request = AssetBundles::LoadAsync(location);
        Finish(*request);
        ASSERT_TRUE(request->bundle()) << location << ": " << request->error();
        // Without this the next location would be refused as already loaded.
        request->bundle()->Unload(false);
    }
}

TEST_F(AssetBundleTest, FailedLoadsReportTheirErrorOnALaterFrame) {
    struct Case {
        const char* location;
        int32_t version;
        const char* error;
    };
    data.Write("bundles/broken/bundle.json", "[");
    // The manifest is well formed, but a.txt is not written, so the load fails on the asset's
    // file.
    data.Write("bundles/lacking/bundle.json",
               R"({"assets": [{"name": "a", "type": "text", "file": "a.txt"}]})");
    data.Write("bundles/odd/bundle.json", R"({"assets": [{"name": "a", "type": "mesh"}]})");
    data.Write("bundles/typed/bundle.json", R"({"version": "2"})");
    data.Write("bundles/wide/bundle.json",
               R"({"assets": [{"name": "t", "type": "texture", "width": "wide"}]})");
    data.Write("bundles/staged/bundle.json", R"({"scenes": "harbour"})");
    data.Write("bundles/nameless/bundle.json", R"({"assets": [{"name": 5, "type": "text"}]})");
    // Each row expects part of a message. A manifest without a version counts as version 1, which
    // is why the empty bundle fails a request for 2. Errors about a value's type give the path to
    // it, such as assets[0].width.
    const Case cases[] = {
        {"nowhere", 0, "asset bundle \"nowhere\" not found"},
        {"../data", 0, "not found"},
        {"harbour", 3, "has version 2, not the requested 3"},
        {"empty", 2, "has version 1, not the requested 2"},
        {"broken", 0, "unreadable bundle.json"},
        {"lacking", 0, "the file of the asset \"a\" is missing"},
        {"odd", 0, "unknown type \"mesh\""},
        {"typed", 0, "typed/bundle.json: \"version\" is a text, not a whole number"},
        {"wide", 0, "wide/bundle.json: \"assets[0].width\" is a text, not a whole number"},
        {"staged", 0, "staged/bundle.json: \"scenes\" is a text, not a list"},
        {"nameless", 0, "nameless/bundle.json: \"assets[0].name\" is a whole number, not a text"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so an earlier error cannot satisfy the log check below.
        log.Clear();
        auto request = AssetBundles::LoadAsync(c.location, c.version);
        // Even a bundle that does not exist fails on a poll and not inside LoadAsync, so a caller
        // has time to take hold of the request.
        EXPECT_FALSE(request->isDone());
        Finish(*request);
        EXPECT_TRUE(request->Failed()) << c.location;
        EXPECT_EQ(request->bundle(), nullptr);
        EXPECT_NE(request->error().find(c.error), std::string::npos)
            << c.location << ": " << request->error();
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, c.error)) << c.location;
    }
    EXPECT_TRUE(AssetBundles::LoadedBundles().empty());
}

TEST_F(AssetBundleTest, ALoadedBundleCannotLoadAgainUntilUnloaded) {
    auto first = AssetBundles::LoadAsync("harbour");
    // Both requests are made before either has loaded, so the clash has to be found while loading,
    // and across different spellings.
    auto second = AssetBundles::LoadAsync("Harbour");
    Finish(*first);
    Finish(*second);
    ASSERT_TRUE(first->bundle());
    EXPECT_NE(second->error().find("already"), std::string::npos) << second->error();

    first->bundle()->Unload(false);
    auto third = AssetBundles::LoadAsync("harbour");
    // Three polls, one per asset: after unloading, the bundle is loaded afresh.
    EXPECT_EQ(Finish(*third), 3);
    EXPECT_TRUE(third->bundle());
}

TEST_F(AssetBundleTest, UnloadingWithTheObjectsUnloadsEveryAssetTakenFromIt) {
    auto keep = AssetBundles::LoadAsync("harbour");
    Finish(*keep);
    auto texture = keep->bundle()->FirstAsset();
    // With false the bundle itself is unloaded, while assets already taken from it stay usable.
    keep->bundle()->Unload(false);
    EXPECT_TRUE(texture->IsLoaded());
    EXPECT_FALSE(keep->bundle()->IsLoaded());

    auto drop = AssetBundles::LoadAsync("harbour");
    Finish(*drop);
    // These shared pointers keep the asset objects alive, so that their state can still be asked
    // after the unload.
    auto assets = drop->bundle()->LoadAllAssets();
    drop->bundle()->Unload(true);
    for (const auto& a : assets)
        EXPECT_FALSE(a->IsLoaded()) << a->name();
    // The bundle object outlives its unload too, and then answers with nothing.
    EXPECT_TRUE(drop->bundle()->LoadAllAssets().empty());
    EXPECT_EQ(drop->bundle()->FirstAsset(), nullptr);
}

TEST_F(AssetBundleTest, AnEmptyBundleFinishesOnTheFirstFrame) {
    auto request = AssetBundles::LoadAsync("empty");
    // With no assets there is nothing to wait for, yet completion still comes with a poll.
    EXPECT_EQ(Finish(*request), 1);
    ASSERT_TRUE(request->bundle());
    EXPECT_EQ(request->bundle()->FirstAsset(), nullptr);
}

}  // namespace
