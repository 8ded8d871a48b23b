/*
 * Checks how WorkOnMgun finds the points a weapon fires from. It receives the model through `mgun`
 * and writes its findings back into `mgun`, `left` and `right`. A WeaponTarget mark is preferred,
 * then a "Target" under the model's first child, then the two containers of a double-barrelled
 * weapon; if none is found, the three stay as they were.
 */
#include "game/weapons/model/weapon_gun_points.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "game/soldier/weapon_views/weapon_view_controller.h"
#include "game/weapons/model/combat_enhancer.h"
#include "tests/support/fresh_engine.h"

namespace {

engine::Transform* Child(engine::Transform* parent, const std::string& name) {
    return engine::GameObject::Create(name, parent)->transform();
}

class WeaponGunPointsTest : public ::testing::Test {
protected:
    void SetUp() override {
        soldier = engine::GameObject::Create("Soldier");
        model = Child(soldier->transform(), "Minigun");
    }
    // `mgun` is both input and output, so each test sets it to the model first. The name "Gatling"
    // differs from the model's "Minigun", so the model itself cannot pass for a container.
    void Work() { WeaponGunPoints::WorkOnMgun(soldier, "Gatling", mgun, left, right); }

    test::FreshEngine fresh;
    engine::GameObject* soldier = nullptr;
    engine::Transform* model = nullptr;
    engine::Transform* mgun = nullptr;
    engine::Transform* left = nullptr;
    engine::Transform* right = nullptr;
};

TEST_F(WeaponGunPointsTest, AMarkedGunPointWinsOverTheFirstChild) {
    // A decoy: the first child has a valid "Target", which would be chosen if the mark did not
    // come first.
    Child(Child(model, "Body"), "Target");
    engine::Transform* marked = Child(Child(model, "Barrel"), "Tip");
    marked->gameObject()->AddComponent<WeaponTarget>();
    mgun = model;
    Work();
    EXPECT_EQ(mgun, marked);
    EXPECT_EQ(left, marked);
    EXPECT_EQ(right, nullptr);
}

TEST_F(WeaponGunPointsTest, TheFirstChildsTargetIsTheGunPoint) {
    engine::Transform* body = Child(model, "Body");
    engine::Transform* target = Child(body, "Target");
    mgun = model;
    Work();
    // `mgun` moves on from the model to its first child, while `left` gets the target below it.
    EXPECT_EQ(mgun, body);
    EXPECT_EQ(left, target);
    EXPECT_EQ(right, nullptr);
}

TEST_F(WeaponGunPointsTest, ATwoBarrelWeaponTakesTheTargetsOfItsTwoContainers) {
    Child(model, "Body");  // no gun point of its own
    engine::Transform* hands = Child(soldier->transform(), "Hands");
    // The container names are the weapon's name plus L or R, and WeaponLook is the mark that makes
    // them count.
    engine::Transform* l = Child(hands, "GatlingL");
    engine::Transform* r = Child(hands, "GatlingR");
    l->gameObject()->AddComponent<WeaponLook>();
    r->gameObject()->AddComponent<WeaponLook>();
    r->gameObject()->SetActive(false);  // inactive containers count too
    engine::Transform* lt = Child(l, "Target");
    engine::Transform* rt = Child(r, "Target");
    // An object of the name without the container mark is not one.
    Child(soldier->transform(), "GatlingX")->gameObject()->SetName("GatlingL");
    EXPECT_EQ(WeaponGunPoints::GetWeaponTransformByName(soldier->transform(), "GatlingR"), r);
    mgun = model;
    Work();
    EXPECT_EQ(left, lt);
    EXPECT_EQ(right, rt);
}

TEST_F(WeaponGunPointsTest, AMissingOrEmptyModelLeavesEverythingAlone) {
    // `mgun` is still null here; the second call passes a model without children.
    Work();
    EXPECT_EQ(mgun, nullptr);
    mgun = model;
    Work();
    EXPECT_EQ(mgun, model);
    EXPECT_EQ(left, nullptr);
    EXPECT_EQ(right, nullptr);
    EXPECT_EQ(WeaponGunPoints::GetWeaponTransformByName(nullptr, "Gatling"), nullptr);
}

}  // namespace
