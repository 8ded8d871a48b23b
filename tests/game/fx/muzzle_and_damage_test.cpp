// The muzzle-mesh draw, muzzle particles, the weapon flamer, particle
// scaling and the floating damage numbers.

#include <set>

#include "engine/core/runtime.h"
#include "engine/render/text_mesh.h"
#include "game/fx/damage_info.h"
#include "game/fx/fx_hooks.h"
#include "game/fx/muzzle_and_flame.h"
#include "tests/game/fx/fx_fixture.h"

namespace {

// The cases step the fixture's runtime by hand, so the delays are measured in engine time and not
// in real time.
class MuzzleTest : public test::FxFixture {};

// Each activation of the mesh makes one draw, so the test switches it on and off until all four
// children have come up. A single activation could only prove that some child is shown, not that
// the whole range can be reached.
TEST_F(MuzzleTest, AMuzzleMeshDrawsEveryChildOfItsRangeAndOnlyThose) {
    MuzzleEffectRange range;
    // The hook hands out the address of a local, so the mesh works on the same range object that
    // the test inspects below. It is replaced further down, before the case without a range.
    FxHooks::muzzleEffectRange = [&] { return &range; };
    engine::GameObject* gun = engine::GameObject::Create("Gun");
    gun->SetLayer(8);
    engine::GameObject* mesh = engine::GameObject::Create("Muzzle", gun->transform());
    for (int i = 0; i < 4; ++i)
        engine::GameObject::Create("Flash" + std::to_string(i), mesh->transform());
    // The component is added while its object is off, so the first activation, and with it the
    // first draw, happens inside the loop.
    mesh->SetActive(false);
    mesh->AddComponent<MuzzleEffectMesh>();
    std::set<int> seen;
    // Returns the index of the one child that is switched on, or -1 if none is. It reads each
    // child's own flag and not its state in the hierarchy, so it also works while the mesh itself
    // is inactive.
    auto shown = [&] {
        int on = -1, count = 0;
        for (size_t i = 0; i < 4; ++i)
            if (mesh->transform()->GetChild(i)->gameObject()->activeSelf()) {
                on = static_cast<int>(i);
                ++count;
            }
        EXPECT_EQ(count, 1);
        return on;
    };
    ASSERT_TRUE(runtime.RunUntil(
        [&] {
            mesh->SetActive(true);
            const int on = shown();
            seen.insert(on);
            engine::GameObject* child =
                mesh->transform()->GetChild(static_cast<size_t>(on))->gameObject();
            // Only the gun is given layer 8 explicitly, yet the drawn flash must carry it.
            EXPECT_EQ(child->layer(), 8);
            // Without switching off here, the next pass would not be a fresh activation and no new
            // child would be drawn.
            mesh->SetActive(false);
            return seen.size() == 4;
        },
        30));
    // The set is ordered, so four distinct values with 0 as the smallest and 3 as the largest can
    // only be 0, 1, 2 and 3.
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), 3) << "the last child can be drawn";
    EXPECT_EQ(range.MuzzleEffectsCount, 4);
    EXPECT_EQ(range.MuzzleEffectLast, 3);

    // A mesh with fewer children than the shared range shows nothing.
    engine::GameObject* small = engine::GameObject::Create("Small", gun->transform());
    engine::GameObject::Create("Only", small->transform());
    small->SetActive(false);
    small->AddComponent<MuzzleEffectMesh>();
    // A draw of 0 suits the single child and logs no error, so the mesh is toggled until an index
    // from 1 to 3 comes up.
    ASSERT_TRUE(runtime.RunUntil(
        [&] {
            small->SetActive(true);
            small->SetActive(false);
            return log.Contains(engine::LogLevel::Error, "muzzle effect index");
        },
        30));

    // Without a shot controller nothing changes.
    FxHooks::muzzleEffectRange = [] { return static_cast<MuzzleEffectRange*>(nullptr); };
    // The mesh is off at this point, but the child from the last draw still has its flag set.
    // Activating without a range must leave that same child chosen.
    const int before = shown();
    mesh->SetActive(true);
    EXPECT_EQ(shown(), before);
}

TEST_F(MuzzleTest, MuzzleParticlesStayInTheWorldAfterTheirDelay) {
    engine::GameObject* gun = engine::GameObject::Create("Gun");
    engine::GameObject* smoke = engine::GameObject::Create("Smoke", gun->transform());
    auto* particle = smoke->AddComponent<MuzzleEffectParticle>();
    smoke->transform()->SetLocalPosition({0, 0, 1});
    const double start = engine::Time::time();
    ASSERT_TRUE(runtime.RunUntil([&] { return particle->reparented; }, 2));
    EXPECT_GE(engine::Time::time() - start, 0.2 - 1e-6);
    EXPECT_EQ(smoke->transform()->parent(), nullptr);
    // The gun stays at its default position, so the local z of 1 is also the world z, and leaving
    // the parent must not move the smoke.
    EXPECT_FLOAT_EQ(smoke->transform()->position().z, 1.0f);
}

TEST_F(MuzzleTest, AFlamerBurnsWhileFiredAndGoesOffAfterItsLastShot) {
    engine::GameObject* gun = engine::GameObject::Create("Flamer");
    auto* a =
        engine::GameObject::Create("A", gun->transform())->AddComponent<engine::ParticleSystem>();
    Flamer* flamer = gun->AddComponent<Flamer>();
    runtime.Step();
    EXPECT_FALSE(a->emissionEnabled()) << "off when enabled";
    EffectPlayer shooter;
    shooter.Object = gun;
    EffectShot shot;
    shot.Type = WeaponType::FLAMER;
    EffectWeapon weapon;
    const double start = engine::Time::time();
    manager->FlamerEffect(shot, &shooter, &weapon);
    EXPECT_TRUE(a->emissionEnabled());
    EXPECT_TRUE(a->isPlaying());
    ASSERT_TRUE(runtime.RunUntil([&] { return !a->emissionEnabled(); }, 2));
    // This is only the lower bound: emission has to last at least 0.289 s after the shot. The
    // limit given to RunUntil covers the other side.
    EXPECT_GE(engine::Time::time() - start, 0.3 - 0.011);
    // The second shot lights the flame again so that the reset has something to put out. No step
    // runs between the reset and the check, so the timeout cannot be what stopped it.
    manager->FlamerEffect(shot, &shooter, &weapon);
    manager->FlamerEffect(LaunchModes::BLOW, &shooter);
    EXPECT_FALSE(a->emissionEnabled()) << "a weapon reset";
    EXPECT_EQ(flamer->Flamers().size(), 1u);
}

TEST_F(MuzzleTest, ScalingMovesChildSystemsButNotTheRootAndSyncsFromDefaults) {
    engine::GameObject* root = engine::GameObject::Create("Root");
    root->transform()->SetLocalPosition({1, 1, 1});
    auto* ps = root->AddComponent<engine::ParticleSystem>();
    engine::ParticleSystem* kids[2];
    for (int i = 0; i < 2; ++i) {
        engine::GameObject* c = engine::GameObject::Create("Child", root->transform());
        c->transform()->SetLocalPosition({0, static_cast<float>(i + 1), 0});
        kids[i] = c->AddComponent<engine::ParticleSystem>();
    }
    ps->SetShapeRadius(2);
    engine::MinMaxCurve size(0.5f);
    size.mode = engine::MinMaxCurveMode::Curve;
    size.curveMax = engine::AnimationCurve({{0, 1}, {1, 2}});
    ps->SetStartSizeCurve(size);
    // One factor reaches the whole tree: the root's shape radius goes from 2 to 6, the children's
    // heights from 1 and 2 to 3 and 6, and the curve's constants from 0.5 to 1.5.
    ParticleScaler::Scale(ps, 3, true);
    // The curve's constants scale with the system; its keys are the author's.
    EXPECT_FLOAT_EQ(ps->startSizeCurve().constantMin, 1.5f);
    EXPECT_FLOAT_EQ(ps->startSizeCurve().constantMax, 1.5f);
    EXPECT_EQ(ps->startSizeCurve().curveMax, size.curveMax);
    EXPECT_EQ(root->transform()->localPosition(), glm::vec3(1, 1, 1));
    EXPECT_FLOAT_EQ(kids[0]->transform()->localPosition().y, 3);
    EXPECT_FLOAT_EQ(kids[1]->transform()->localPosition().y, 6);
    EXPECT_FLOAT_EQ(ps->startSize(), 3);
    EXPECT_FLOAT_EQ(ps->shapeRadius(), 6);
    EXPECT_FLOAT_EQ(kids[0]->startSpeed(), 15);
    ParticleScalerOptions noShape;
    noShape.shape = false;
    // The first scaling left this child's radius at 3. With shape switched off in the options a
    // factor of 2 must keep it there, where it would otherwise become 6.
    ParticleScaler::ScaleSystem(kids[1], 2, false, noShape);
    EXPECT_FLOAT_EQ(kids[1]->shapeRadius(), 3);

    auto* sync = root->AddComponent<ParticleScaleSynchronizer>();
    // The defaults are taken after the scaling above, so the root's start size of 3 and curve
    // constant of 1.5 are the base values from here on. The count of 3 is the root and its two
    // children.
    sync->Reset();
    EXPECT_EQ(sync->count(), 3u);
    root->transform()->SetLocalScale({1, 2, 3});  // mean 2
    runtime.Step();
    // The base size 3 times the mean scale 2 gives 6. The second step sees the same scale and must
    // give 6 again, where multiplying the current value would give 12.
    EXPECT_FLOAT_EQ(ps->startSize(), 6);
    runtime.Step();
    EXPECT_FLOAT_EQ(ps->startSize(), 6) << "from the defaults, not compounded";
    EXPECT_FLOAT_EQ(ps->startSizeCurve().constantMax, 3.0f);
}

// Called directly, the curve function scales the key values as well, unlike the start size of a
// whole system above, whose keys stay as they were.
TEST(ParticleScalerTest, AMinMaxCurveScalesItsMultiplierConstantsAndBothCurvesKeys) {
    engine::MinMaxCurve c;
    c.constantMin = 1;
    c.constantMax = 2;
    c.curveMultiplier = 0.5f;
    c.curveMin = engine::AnimationCurve({{0, 1}, {1, -1}});
    c.curveMax = engine::AnimationCurve({{0.5f, 4}});
    const engine::MinMaxCurve s = ParticleScaler::ScaleMinMaxCurve(c, 2);
    EXPECT_FLOAT_EQ(s.curveMultiplier, 1);
    EXPECT_FLOAT_EQ(s.constantMin, 2);
    EXPECT_FLOAT_EQ(s.constantMax, 4);
    EXPECT_EQ(s.curveMin, engine::AnimationCurve({{0, 2}, {1, -2}}));
    EXPECT_EQ(s.curveMax, engine::AnimationCurve({{0.5f, 8}}));
    EXPECT_EQ(s.curveMin.keys()[1].time, 1.0f) << "times stay";
}

// Registers a template for the damage number, with its text on a child object. The grey of 0.5 is
// the colour that ordinary hits are expected to show.
class DamageInfoTest : public test::FxFixture {
protected:
    DamageInfoTest() {
        Effect("DamageInfo", [](engine::GameObject* o) {
            o->AddComponent<WeaponsEffectsPool::ReturnToPoolAfterSeconds>();
            o->AddComponent<DamageInfo>();
            engine::GameObject* text = engine::GameObject::Create("Text", o->transform());
            text->AddComponent<engine::TextMesh>();
            auto material = std::make_shared<engine::Material>();
            material->SetColor("_Color", {0.5f, 0.5f, 0.5f, 1});
            text->AddComponent<engine::MeshRenderer>()->SetMaterial(material);
        });
        // Counts the billboard calls, which must come to one for each number shown.
        FxHooks::invertBillboard = [this](engine::GameObject*) { ++inverted; };
        target = engine::GameObject::Create("Target")->transform();
        target->SetPosition({1, 2, 3});
    }
    int inverted = 0;
    engine::Transform* target = nullptr;
};

TEST_F(DamageInfoTest, ANumberShowsMinusTheDamageAboveTheTargetInItsColour) {
    struct Case {
        int32_t damage;
        bool crit;
        int32_t zone;
        const char* text;
        glm::vec4 colour;
    } cases[] = {
        {30, false, 1, "-30", {0.5f, 0.5f, 0.5f, 1}},
        {-30, true, 1, "-30", DamageInfo::kCritColor},
        {0, false, DamageInfo::kZoneEngine, "0", DamageInfo::kZoneColor},
        {7, false, DamageInfo::kZoneCabin, "-7", DamageInfo::kZoneColor},
        // Reused after a coloured hit, an ordinary hit shows the template's colour.
        {12, false, 2, "-12", {0.5f, 0.5f, 0.5f, 1}},
    };
    WeaponsEffectsPool::BasePoolObject* last = nullptr;
    for (const Case& c : cases) {
        // The sign of the damage does not matter, as 30 and -30 both read "-30", and zero is
        // written without a minus. The number stands 5 units above the target, so y goes from 2 to
        // 7.
        DamageInfo* info = DamageInfo::ShotDamage(c.damage, target, c.crit, c.zone);
        ASSERT_NE(info, nullptr);
        if (last) {
            EXPECT_EQ(info->GetComponent<WeaponsEffectsPool::BasePoolObject>(), last) << "reused";
        }
        EXPECT_EQ(info->textMesh()->text(), c.text);
        EXPECT_EQ(info->TextMeshRenderer()->material()->GetColor("_Color"), c.colour) << c.text;
        EXPECT_EQ(info->transform()->position(), glm::vec3(1, 7, 3));
        last = info->GetComponent<WeaponsEffectsPool::BasePoolObject>();
        // Returning the object before the next case forces its reuse, which is how the last case
        // can show that the colour of the zone hit before it does not linger.
        last->ResetAndReturnToPool();
    }
    EXPECT_EQ(inverted, 5);
    EXPECT_EQ(DamageInfo::ShotDamage(5, nullptr, false, 0), nullptr);
}

TEST_F(DamageInfoTest, NumbersOnOneTargetGetIndependentYaws) {
    std::set<float> yaws;
    for (int i = 0; i < 8; ++i) {
        DamageInfo* info = DamageInfo::ShotDamage(10, target, false, 0);
        float yaw = info->transform()->localEulerAngles().y;
        // Brings angles of 180 and above into the negative half, so 270 becomes -90 and 180
        // becomes -180. That is why the upper bound is exclusive.
        if (yaw >= 180)
            yaw -= 360;
        EXPECT_GE(yaw, -180.0f);
        EXPECT_LT(yaw, 180.0f);
        yaws.insert(yaw);
    }
    // Two draws may coincide, so the test asks for more than one distinct yaw and not for eight.
    EXPECT_GT(yaws.size(), 1u);
}

}  // namespace
