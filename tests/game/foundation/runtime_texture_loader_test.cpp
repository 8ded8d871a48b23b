/*
 * Checks a component that finds its renderer's material, loads textures by name and puts them into
 * the material's main, alpha and normal slots. The fixture describes three textures in a JSON file
 * in a temporary folder, and a helper builds an object with a renderer and a configured loader.
 * Loading takes frames, so each test runs a few before it looks at the material. The last test
 * covers the switch that suppresses loading during a battle.
 */
#include "game/foundation/runtime_texture_loader.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/render/renderer.h"
#include "engine/resources/resources.h"
#include "game/foundation/configuration.h"
#include "game/foundation/service_hooks.h"
#include "tests/support/fresh_engine.h"

namespace {

class RuntimeTextureLoaderTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    RuntimeTextureLoaderTest() {
        // The three textures differ in width, 64, 32 and 16, so a width alone tells which one
        // landed in a slot.
        std::filesystem::create_directories(data.path() / "Textures");
        std::ofstream(data.path() / "Textures/_assets.json")
            << R"({"textures": {"camo": {"width": 64, "height": 64},
                                "camo_alpha": {"width": 32, "height": 32},
                                "camo_normal": {"width": 16, "height": 16}}})";
        engine::Resources::SetDataFolder(data.path());
    }

    // A renderer with three materials and a loader that starts next frame.
    RuntimeTextureLoader* Make(int32_t materialID, std::string main, std::string alpha = {},
                               std::string normal = {}) {
        engine::GameObject* go = engine::GameObject::Create("Crate");
        auto* renderer = go->AddComponent<engine::MeshRenderer>();
        // Materials are appended, so a test that calls this helper again clears the list first;
        // otherwise the new renderer would receive the old ones too. The renderer shares these
        // pointers, which lets tests inspect materials[0] directly.
        for (const char* name : {"own", "second", "third"})
            materials.push_back(std::make_shared<engine::Material>(name));
        renderer->SetMaterials(materials);
        auto* loader = go->AddComponent<RuntimeTextureLoader>();
        // The fields are filled in after the component is added but before the next frame, when
        // the loader reads them.
        loader->Folder = "Textures/";
        loader->materialID = materialID;
        loader->TextureID = std::move(main);
        loader->AlphaID = std::move(alpha);
        loader->NormalID = std::move(normal);
        return loader;
    }

    int Width(const engine::MaterialPtr& m, const char* property) const {
        auto t = m->GetTexture(property);
        // An empty slot gives 0, which none of the described textures has as its width.
        return t ? t->width() : 0;
    }

    test::TempFolder data;
    std::vector<engine::MaterialPtr> materials;
};

TEST_F(RuntimeTextureLoaderTest, TheMaterialIdPicksTheRenderersMaterial) {
    struct Case {
        int32_t id;
        const char* material;
    };
    // Ids count from 1, and 0 also means the first material: 0 and 1 give "own", 2 gives "second".
    for (const Case& c : {Case{0, "own"}, Case{1, "own"}, Case{2, "second"}, Case{3, "third"}}) {
        materials.clear();
        RuntimeTextureLoader* loader = Make(c.id, "camo");
        runtime.RunFrames(3);
        ASSERT_TRUE(loader->material) << c.id;
        EXPECT_EQ(loader->material->name(), c.material) << c.id;
        EXPECT_EQ(Width(loader->material, "_MainTex"), 64) << c.id;
    }
}

TEST_F(RuntimeTextureLoaderTest, OnlyTheNamedTexturesAreLoaded) {
    RuntimeTextureLoader* main = Make(0, "camo");
    // The pointer is copied because the list is cleared further down, while this material is still
    // to be checked.
    auto mainMaterial = materials[0];
    runtime.RunFrames(3);
    EXPECT_EQ(Width(mainMaterial, "_MainTex"), 64);
    EXPECT_FALSE(mainMaterial->HasTexture("_AlphaTex"));
    EXPECT_FALSE(mainMaterial->HasTexture("_BumpMap"));
    (void)main;

    materials.clear();
    Make(0, "", "camo_alpha", "camo_normal");
    auto other = materials[0];
    auto kept = std::make_shared<engine::Texture>("kept", "kept", 8, 8);
    // A texture already in the slot separates "not requested" from "loaded nothing": an empty id
    // leaves it there, whereas a missing resource clears it.
    other->SetTexture("_MainTex", kept);
    runtime.RunFrames(3);
    EXPECT_EQ(other->GetTexture("_MainTex"), kept) << "no request for an empty id";
    EXPECT_EQ(Width(other, "_AlphaTex"), 32);
    EXPECT_EQ(Width(other, "_BumpMap"), 16);

    materials.clear();
    Make(0, "missing");
    auto missing = materials[0];
    missing->SetTexture("_MainTex", kept);
    runtime.RunFrames(3);
    EXPECT_FALSE(missing->HasTexture("_MainTex")) << "a missing resource leaves no texture";
}

TEST_F(RuntimeTextureLoaderTest, ABattleOnADeviceWithoutRuntimeTexturesLoadsNothing) {
    struct Case {
        bool runtimeTextures;
        bool battle;
        bool loads;
    };
    // Only the pairing of disabled runtime textures with a running battle blocks loading. Either
    // condition alone still loads, as the second and third cases show.
    const Case cases[] = {{false, true, false}, {false, false, true}, {true, true, true}};
    for (const Case& c : cases) {
        Configuration::SetEnableRuntimeTextures(c.runtimeTextures);
        // The hook outlives this loop pass, so it captures the flag by value, not by reference to
        // the case. It must be set before the frames run in which the loader decides.
        ServiceHooks::battleRunning = [battle = c.battle] { return battle; };
        materials.clear();
        Make(0, "camo");
        auto material = materials[0];
        runtime.RunFrames(3);
        EXPECT_EQ(material->HasTexture("_MainTex"), c.loads)
            << "runtime textures " << c.runtimeTextures << ", battle " << c.battle;
    }
}

}  // namespace
