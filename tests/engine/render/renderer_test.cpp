/*
 * Creates primitives and materials and checks who owns what. A primitive comes with a mesh
 * renderer and one material, and a cloned object gets a material of its own that still points to
 * the same texture. Materials are also tested alone, without the engine fixture, as plain values
 * holding floats and a shader name.
 */
#include "engine/render/renderer.h"

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "tests/support/fresh_engine.h"

namespace {

class RendererTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
};

TEST_F(RendererTest, APrimitiveShowsItsMeshWithOneMaterial) {
    for (auto type : {engine::PrimitiveType::Capsule, engine::PrimitiveType::Cube}) {
        engine::GameObject* go = engine::CreatePrimitive(type);
        EXPECT_EQ(go->name(), engine::PrimitiveTypeName(type));
        auto* renderer = go->GetComponent<engine::MeshRenderer>();
        ASSERT_NE(renderer, nullptr);
        // The mesh goes by the same name as the primitive type, as does the object.
        EXPECT_EQ(renderer->mesh(), engine::PrimitiveTypeName(type));
        EXPECT_EQ(renderer->materials().size(), 1u);
        EXPECT_NE(renderer->material(), nullptr);
    }
}

TEST_F(RendererTest, ACopyChangesItsOwnMaterialsOnly) {
    engine::GameObject* original = engine::CreatePrimitive(engine::PrimitiveType::Cube);
    auto texture = std::make_shared<engine::Texture>("camo", "camo", 4, 4);
    // The lookup asks for the base Renderer and finds the MeshRenderer that the primitive carries.
    original->GetComponent<engine::Renderer>()->material()->SetTexture("_MainTex", texture);
    engine::GameObject* copy = engine::Instantiate(original);
    engine::Material* copied = copy->GetComponent<engine::Renderer>()->material();
    // Pointer equality shows that the texture is shared, although the material around it was
    // copied.
    EXPECT_EQ(copied->GetTexture("_MainTex"), texture);
    // Setting null removes the entry, and only in the copy; the original still has its texture.
    copied->SetTexture("_MainTex", nullptr);
    EXPECT_FALSE(copied->HasTexture("_MainTex"));
    EXPECT_TRUE(original->GetComponent<engine::Renderer>()->material()->HasTexture("_MainTex"));
}

}  // namespace

namespace {

TEST(MaterialFloats, FloatsAndTheShaderAreKeptForTheGameToRead) {
    engine::Material m("weapon_view", "Mobile/Diffuse");
    EXPECT_FALSE(m.HasProperty("_Outline"));
    // A float that was never set reads as 0, so HasProperty is what tells it from a stored zero.
    EXPECT_EQ(m.GetFloat("_Outline"), 0.0f);
    m.SetFloat("_Outline", 0.004f);
    m.SetFloat("_Outline", 0.002f);
    EXPECT_TRUE(m.HasProperty("_Outline"));
    EXPECT_FLOAT_EQ(m.GetFloat("_Outline"), 0.002f);
    // Changing the shader renames it and leaves the floats as they were.
    m.SetShader("Custom/WeaponView");
    EXPECT_EQ(m.shader(), "Custom/WeaponView");
    EXPECT_FLOAT_EQ(m.GetFloat("_Outline"), 0.002f);
    const engine::Material copy(m);
    // The change comes after the copy was made, so the copy must still hold 0.002.
    m.SetFloat("_Outline", 1);
    EXPECT_FLOAT_EQ(copy.GetFloat("_Outline"), 0.002f);
}

}  // namespace
