/*
 * Packs bundle folders into a single string and checks, reads and refuses such packs. A pack is a
 * header line with form number, body size and SHA-256 checksum, followed by a JSON manifest in
 * which text files have been replaced by their content. CheckBundlePack looks at the header
 * against the body, and ReadPack goes on to build a bundle from the manifest. The mapping from
 * asset locations to web addresses is tested here as well.
 */
#include "engine/resources/bundle_pack.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/resources/asset_bundle.h"
#include "tests/support/data_folder.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::CheckBundlePack;

class BundlePackTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
    test::DataFolder data;
};

TEST_F(BundlePackTest, AFolderPacksWithItsTextFilesInline) {
    data.Write("bundles/notes/bundle.json",
               R"({"version": 3, "assets": [{"name": "a", "type": "text", "file": "a.txt"}]})");
    data.Write("bundles/notes/a.txt", "line one\nline two\n");
    std::string error;
    const std::string pack = engine::PackBundleFolder(data.path() / "bundles/notes", &error);
    ASSERT_FALSE(pack.empty()) << error;
    // A view owns no bytes, so the pack has to stay alive while the body is read.
    std::string_view body;
    EXPECT_EQ(CheckBundlePack(pack, &body), "");
    // In this raw literal \n is two characters, the JSON escape, as it stands in the packed
    // manifest.
    EXPECT_NE(body.find(R"("text":"line one\nline two\n")"), std::string_view::npos) << body;
    // The file reference is replaced by the text, not kept beside it.
    EXPECT_EQ(body.find("a.txt"), std::string_view::npos);
    EXPECT_TRUE(pack.starts_with("shooter-bundle 1 " + std::to_string(body.size()) + " "));
}

TEST_F(BundlePackTest, AFolderWhoseFilesLeaveItCannotBePacked) {
    // The path ../../secret.txt from bundles/evil leads to this very file. It exists, so the
    // refusal is due to its place and not to a missing file.
    data.Write("secret.txt", "do not serve");
    data.Write("bundles/evil/bundle.json",
               R"({"assets": [{"name": "a", "type": "text", "file": "../../secret.txt"}]})");
    data.Write("bundles/gone/bundle.json",
               R"({"assets": [{"name": "a", "type": "text", "file": "missing.txt"}]})");
    // The last folder does not exist at all. Each failure returns an empty pack and fills in the
    // error.
    for (const char* folder : {"bundles/evil", "bundles/gone", "bundles/none"}) {
        std::string error;
        EXPECT_EQ(engine::PackBundleFolder(data.path() / folder, &error), "") << folder;
        EXPECT_FALSE(error.empty()) << folder;
    }
}

TEST_F(BundlePackTest, OnlyAWholeUnchangedPackPasses) {
    // The body is 14 bytes long, the size written by hand into the headers below.
    const std::string body = R"({"assets": []})";
    const std::string pack = engine::PackBundleBody(body);
    const std::string hex = engine::Sha256Hex(body);
    struct Case {
        std::string pack;
        const char* fault;
    };
    std::string flipped = pack;
    // Replacing the last brace keeps the length right, so the checksum alone can notice.
    flipped.back() = ']';
    // The hand-made headers differ from a good one in a single field, so each row reaches its own
    // check. The 99999999999 is beyond 32 bits and must be reported as too large, not wrapped to a
    // smaller size or called cut short.
    const Case cases[] = {
        {pack, ""},
        {pack.substr(0, pack.size() - 1), "cut short"},
        {pack + " ", "longer than its header"},
        {flipped, "checksum differs"},
        {"", "no bundle header"},
        {"shooter-bundle 2 14 " + hex + "\n" + body, "not a bundle of a known form"},
        {"shooter-bundle 1 x " + hex + "\n" + body, "no bundle size"},
        {"shooter-bundle 1 14 abc\n" + body, "no bundle checksum"},
        {"shooter-bundle 1 99999999999 " + hex + "\n" + body, "too large"},
        {std::string(200, 'a') + "\n", "no bundle header"},
    };
    for (const Case& c : cases) {
        const std::string fault = CheckBundlePack(c.pack);
        // The good pack needs an exact comparison, since searching for an empty text succeeds in
        // any message.
        if (*c.fault == '\0')
            EXPECT_EQ(fault, "");
        else
            EXPECT_NE(fault.find(c.fault), std::string::npos) << c.fault << " got: " << fault;
    }
    EXPECT_EQ(hex, engine::Sha256Hex(body));
    EXPECT_EQ(engine::Sha256Hex(""),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST_F(BundlePackTest, PackagedAssetLocationsGoToTheAssetHostWhenOneIsSet) {
    struct Case {
        const char* location;
        const char* web;
    };
    // With no host set, a packaged location has no web address, while a full https address is
    // passed through.
    const Case without[] = {
        {"jar:file:///app.apk!/assets/harbour.bundle", ""},
        {"https://cdn.example/x/harbour.bundle", "https://cdn.example/x/harbour.bundle"},
        {"harbour", ""},
    };
    for (const Case& c : without)
        EXPECT_EQ(engine::AssetBundles::WebAddressOf(c.location), c.web) << c.location;
    // The setting is global, so the rows above had to be checked before this call.
    engine::AssetBundles::SetPackagedAssetsUrl("https://host:9/bundles/");
    // The last part of the location is appended to the host's address. Packaged means an assets
    // folder inside a jar or a StreamingAssets folder; a plain file path and a bare name still
    // give no address.
    const Case with[] = {
        {"jar:file:///app.apk!/assets/harbour.bundle", "https://host:9/bundles/harbour.bundle"},
        {"file:///data/StreamingAssets/camo_1.bundle", "https://host:9/bundles/camo_1.bundle"},
        {"file:///data/harbour.bundle", ""},
        {"harbour", ""},
    };
    for (const Case& c : with)
        EXPECT_EQ(engine::AssetBundles::WebAddressOf(c.location), c.web) << c.location;
}

}  // namespace

namespace {

TEST_F(BundlePackTest, APackIsReadWithoutLoadingIt) {
    data.Write("bundles/camo/bundle.json",
               R"({"assets": [{"name": "camo", "type": "texture", "width": 32, "height": 16},
                         {"name": "notes", "type": "text", "file": "n.txt"}], "scenes": ["yard"]})");
    data.Write("bundles/camo/n.txt", "hello");
    std::string error;
    // Packing puts the content of n.txt into the manifest, so the pack can be read without the
    // folder.
    const std::string pack = engine::PackBundleFolder(data.path() / "bundles/camo", &error);
    // Reading gives the same kind of bundle as a load, but does not enter it in the list of loaded
    // bundles, so it would not block a later load of that name.
    auto bundle = engine::AssetBundles::ReadPack(pack, "camo.bundle", &error);
    ASSERT_TRUE(bundle) << error;
    ASSERT_EQ(bundle->LoadAllAssets().size(), 2u);
    auto texture = std::dynamic_pointer_cast<const engine::Texture>(bundle->FirstAsset());
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width(), 32);
    auto notes = std::dynamic_pointer_cast<const engine::TextAsset>(bundle->LoadAsset("notes"));
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->text(), "hello");
    EXPECT_EQ(bundle->GetAllScenePaths(), std::vector<std::string>{"yard"});
    EXPECT_TRUE(engine::AssetBundles::LoadedBundles().empty());

    // A manifest that names a file is refused: a pack carries its texts.
    const std::string named = engine::PackBundleBody(
        R"({"assets": [{"name": "n", "type": "text", "file": "../../etc/passwd"}]})");
    // PackBundleBody writes a matching header around any body, so this pack passes the size and
    // checksum checks and is refused for what its manifest says.
    EXPECT_FALSE(engine::AssetBundles::ReadPack(named, "x", &error));
    EXPECT_NE(error.find("no usable file"), std::string::npos) << error;
    // The manifest must be an object, so a list is refused although it is valid JSON; below, a
    // number as an asset's name is refused as well.
    EXPECT_FALSE(engine::AssetBundles::ReadPack(engine::PackBundleBody("[1, 2]"), "x", &error));
    EXPECT_FALSE(engine::AssetBundles::ReadPack(
        engine::PackBundleBody(R"({"assets": [{"name": 7}]})"), "x", &error));
}

}  // namespace
