/*
 * Runs bundle loads against the local asset host and checks how they are retried, cached, refused
 * and shared between askers. A test usually writes a bundle folder or queues web faults, starts a
 * load, then lets Drive step frames until a callback has been counted or an asking component has
 * removed itself. The results are read from three places: the recorded answer, the number of
 * requests the host logged, and game time. Faults have to be queued before the load starts, since
 * the host hands them out as requests arrive.
 */
#include "game/foundation/asset_loader.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "backend/web_api/web_faults.h"
#include "engine/core/game_object.h"
#include "engine/core/scenes.h"
#include "engine/device/private_files.h"
#include "engine/render/renderer.h"
#include "engine/resources/bundle_pack.h"
#include "game/foundation/load_manager.h"
#include "game/foundation/runtime_texture_loader.h"
#include "game/foundation/texture_loader.h"
#include "tests/game/foundation/bundle_host_fixture.h"

namespace {

using backend::WebFault;

// What a renderer's bundle answers were; kept by the test, because the
// loader removes itself once answered.
struct Answers {
    // A count and not a flag, so that a second answer to the same asker would show.
    int count = 0;
    bool lastSuccess = false;
};

// A renderer whose bundle answer the test can see.
struct AskingLoader : RuntimeTextureLoader {
    // May stay null, in which case the answer is passed on without being recorded.
    Answers* answers = nullptr;
    void OnTextureLoaded(bool success, const std::shared_ptr<engine::AssetBundle>& bundle,
                         AssetLoaderParameters& parameters) override {
        if (answers) {
            ++answers->count;
            answers->lastSuccess = success;
        }
        // The base still has to run: it puts the texture on the material and removes the
        // component, which the tests wait for.
        RuntimeTextureLoader::OnTextureLoaded(success, bundle, parameters);
    }
};

class AssetLoaderTest : public test::BundleHostTest {
protected:
    struct Outcome {
        // Counts calls of the finish callback, so a test can tell one answer from several.
        int finishes = 0;
        bool success = false;
        // Game time of the answer, comparable with a time taken before Start.
        double at = 0;
    };
    // Starts a load whose callback writes into `outcome`. The callback holds a reference, so the
    // Outcome must live until the load has finished or the test ends its frames. The returned
    // loader gives access to the attempt number and the bundle.
    std::shared_ptr<AssetLoader> Start(const std::string& file, Outcome& outcome,
                                       bool cached = false) {
        auto loader = std::make_shared<AssetLoader>(LoadManager::getLoadingURL(file));
        loader->LoadAssetBundle(
            std::make_shared<AssetLoaderCallback>(
                AssetLoaderParameters{},
                [&outcome](bool ok, std::shared_ptr<engine::AssetBundle>, AssetLoaderParameters&) {
                    ++outcome.finishes;
                    outcome.success = ok;
                    outcome.at = engine::Time::time();
                }),
            cached, 1);
        return loader;
    }

    // Builds a cube with an AskingLoader on it and gives it the cube's first material, the one the
    // texture will be set on. `answers` must outlive the component when it is given.
    AskingLoader* Asker(const std::string& name, Answers* answers = nullptr) {
        auto* go = engine::CreatePrimitive(engine::PrimitiveType::Cube);
        go->SetName(name);
        auto* asker = go->AddComponent<AskingLoader>();
        asker->answers = answers;
        asker->material = go->GetComponent<engine::Renderer>()->materials().front();
        return asker;
    }
};

// Seven tries have six waits between them, so the failure is due 6 x 2 = 12 s after the start. The
// upper bound of 14 s rules out a seventh wait.
TEST_F(AssetLoaderTest, ABundleThatKeepsFailingIsTriedSevenTimesTwoSecondsApart) {
    WriteTextureBundle("harbour");
    backend.local.Api().Faults().Add("bundles", "harbour.bundle", WebFault::Status(500),
                                     backend::WebFaults::kAlways);
    Outcome outcome;
    const double begin = engine::Time::time();
    auto loader = Start("harbour.bundle", outcome);
    ASSERT_TRUE(Drive([&] { return outcome.finishes > 0; }, 60.0));
    // Five more seconds would leave room for two further tries, so an eighth fetch or a second
    // callback would be caught.
    runtime.RunFor(5.0);
    EXPECT_EQ(outcome.finishes, 1);
    EXPECT_FALSE(outcome.success);
    EXPECT_EQ(Fetches("harbour.bundle"), 7u);
    EXPECT_GE(outcome.at - begin, 12.0) << "six waits of 2 s";
    EXPECT_LT(outcome.at - begin, 14.0);
    // Giving up sets the failed state only; a loader that failed does not count as done.
    EXPECT_TRUE(loader->HasFailed());
    EXPECT_FALSE(loader->IsDone());
}

TEST_F(AssetLoaderTest, ACutOrChangedBundleIsFetchedAgainAndNeverUsed) {
    WriteTextureBundle("harbour");
    std::string error;
    std::string pack = engine::PackBundleFolder(data.path() / "bundles/harbour", &error);
    ASSERT_FALSE(pack.empty()) << error;
    std::string changed = pack;
    // Flipping one bit keeps the length intact, so only the checksum can reveal the change.
    changed.back() ^= 1;
    // Faults for one file are used up in the order they were added: the first request gets the
    // pack without its last 5 bytes, the second the changed pack, and the third the real bundle.
    backend.local.Api().Faults().Add("bundles", "harbour.bundle",
                                     WebFault::Body(pack.substr(0, pack.size() - 5)));
    backend.local.Api().Faults().Add("bundles", "harbour.bundle", WebFault::Body(changed));
    Outcome outcome;
    auto loader = Start("harbour.bundle", outcome);
    ASSERT_TRUE(Drive([&] { return outcome.finishes > 0; }));
    EXPECT_TRUE(outcome.success);
    // Attempts count from 0, so the third fetch is attempt 2.
    EXPECT_EQ(loader->attempt(), 2);
    EXPECT_EQ(Fetches("harbour.bundle"), 3u);
    ASSERT_TRUE(loader->AssetBundle());
    EXPECT_TRUE(log.Contains("bundle cut short"));
    EXPECT_TRUE(log.Contains("bundle checksum differs"));
}

TEST_F(AssetLoaderTest, ACachedBundleIsTakenFromDiskUntilItIsDamaged) {
    WriteTextureBundle("camo_a");
    Outcome first;
    auto loader = Start("camo_a.bundle", first, true);
    ASSERT_TRUE(Drive([&] { return first.finishes > 0; }));
    ASSERT_TRUE(first.success);
    loader->Dispose();
    // The cache file is named after the bundle and the version passed to the load, here 1.
    const auto cached = engine::AssetBundles::CacheFolder() / "camo_a.v1";
    ASSERT_TRUE(std::filesystem::exists(cached));

    Outcome second;
    loader = Start("camo_a.bundle", second, true);
    ASSERT_TRUE(Drive([&] { return second.finishes > 0; }));
    EXPECT_TRUE(second.success);
    EXPECT_EQ(Fetches("camo_a.bundle"), 1u) << "the second load came from the cache";
    loader->Dispose();

    // The temporary stream closes at the end of this statement, so the damaged text is on disk
    // before the next load looks at it.
    std::ofstream(cached, std::ios::binary | std::ios::trunc) << "shooter-bundle 1 9";
    Outcome third;
    loader = Start("camo_a.bundle", third, true);
    ASSERT_TRUE(Drive([&] { return third.finishes > 0; }));
    EXPECT_TRUE(third.success);
    // One fetch from the first load and one because the damaged copy was turned down.
    EXPECT_EQ(Fetches("camo_a.bundle"), 2u);
    // The check returns an error text, so empty means that the pack is whole.
    EXPECT_TRUE(engine::CheckBundlePack(*engine::files::ReadWholeFile(cached)).empty())
        << "the fresh download replaced the damaged copy";
}

TEST_F(AssetLoaderTest, NamesThatCouldLeaveTheirFoldersAreRefusedWithoutAFetch) {
    // The second name is the percent-encoded form of "../settings", so a check of the raw text
    // alone would miss it.
    for (const char* location :
         {"https://127.0.0.1:1/bundles/..", "https://127.0.0.1:1/bundles/%2e%2e%2fsettings",
          "https://127.0.0.1:1/bundles/.hidden"}) {
        auto request = engine::AssetBundles::LoadFromCacheOrDownload(location, 1);
        ASSERT_TRUE(Drive([&] { return request->isDone(); }, 2.0)) << location;
        EXPECT_TRUE(request->Failed()) << location;
    }
    EXPECT_EQ(backend.local.Web().Requests().Count(), 0u);
}

TEST_F(AssetLoaderTest, EveryObjectAskingForATextureIsAnsweredFromOneTransfer) {
    WriteTextureBundle("camo_b", 512);
    AskingLoader* first = Asker("first");
    AskingLoader* second = Asker("second");
    // The raw pointers dangle once the components remove themselves; a Ref turns false instead,
    // which is what Drive waits for.
    engine::Ref<AskingLoader> firstRef(first), secondRef(second);
    // The materials are taken now because the askers are gone by the time the textures are
    // checked.
    auto firstMaterial = first->material;
    auto secondMaterial = second->material;
    // The name is asked for as "Camo_B" but fetched as "camo_b.bundle", so the loader lower-cases
    // it.
    TextureLoader::Instance()->LoadTexture("Camo_B", first, {});
    TextureLoader::Instance()->LoadTexture("Camo_B", second, {}, true);
    ASSERT_TRUE(Drive([&] { return !firstRef && !secondRef; }))
        << "both answered, after which each removes itself";
    ASSERT_TRUE(firstMaterial->HasTexture("_MainTex"));
    EXPECT_EQ(firstMaterial->GetTexture("_MainTex")->width(), 512);
    EXPECT_TRUE(secondMaterial->HasTexture("_MainTex"));
    EXPECT_EQ(Fetches("camo_b.bundle"), 1u);

    // Once the bundle is here a request is answered at once.
    Answers lateAnswers;
    AskingLoader* late = Asker("late", &lateAnswers);
    TextureLoader::Instance()->LoadTexture("Camo_B", late, {});
    // No frame has run since the request, so the answer must have come from inside LoadTexture.
    EXPECT_EQ(lateAnswers.count, 1);
    EXPECT_TRUE(lateAnswers.lastSuccess);
    EXPECT_EQ(Fetches("camo_b.bundle"), 1u);
}

TEST_F(AssetLoaderTest, AnAnswerOutlivesASceneChangeAndAFailedTextureLoadsAgainLater) {
    engine::Scenes::Register("Next", [] {});
    // Seven faults use up all seven tries of one load, so the first request fails for good and the
    // next one meets no fault.
    backend.local.Api().Faults().Add("bundles", "camo_c.bundle", WebFault::Status(404), 7);
    Answers answers;
    AskingLoader* asker = Asker("asker", &answers);
    // The asker has to survive the scene change, or there would be nobody left to answer.
    engine::DontDestroyOnLoad(asker->gameObject());
    TextureLoader::Instance()->LoadTexture("camo_c", asker, {});
    // Gives the load a frame in the old scene before the change.
    runtime.Step();
    engine::Scenes::Load("Next");  // the driver's object is kept
    ASSERT_TRUE(Drive([&] { return answers.count == 1; }));
    EXPECT_FALSE(answers.lastSuccess);

    WriteTextureBundle("camo_c");
    AskingLoader* again = Asker("again");
    engine::Ref<AskingLoader> againRef(again);
    auto material = again->material;
    TextureLoader::Instance()->LoadTexture("camo_c", again, {});
    ASSERT_TRUE(Drive([&] { return !againRef; }));
    EXPECT_TRUE(material->HasTexture("_MainTex"));
    // Seven failed fetches and one that succeeded: the earlier failure is not remembered as an
    // answer.
    EXPECT_EQ(Fetches("camo_c.bundle"), 8u);
}

}  // namespace
