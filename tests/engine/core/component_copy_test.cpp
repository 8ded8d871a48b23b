/*
 * Checks copying, merging, resetting and searching of components whose members are listed in a
 * registration table. The fixture registers three small component types and builds a template
 * object whose Gunner links to a Sight on a child. The tests then tell three ways of carrying
 * members apart: a plain copy takes values and keeps links, a merge rebuilds linked children but
 * leaves plain values behind, and a copy with links takes values and creates a linked child only
 * where the target lacks one. The registration has to come before any of these calls.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/clock.h"
#include "engine/core/component_copy.h"
#include "engine/core/component_members.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::Component;
using engine::GameObject;
namespace cc = engine::component_copy;

struct Sight : Component {
    float range = 0;
};
struct Gunner : Component {
    int rounds = 0;
    std::string label;
    // Two links of the same type let a test point both at one child and see that it is copied
    // once.
    engine::Ref<Sight> sight;
    engine::Ref<Sight> spare;
    int Level() const { return level_; }
    void SetLevel(int v) { level_ = v; }
    // Not registered as a field. The table reaches it through Level and SetLevel, so a copied
    // level shows that the accessors were used.
    int level_ = 0;
};
struct Body : Component {
    float height = 0;
};
// Never registered, so there is no member table to copy it by and the copy returns null.
struct Untabled : Component {};

class ComponentCopyTest : public ::testing::Test {
protected:
    // The fixture's members, though declared further down, are initialized before this body runs,
    // so the types are registered with the fresh engine and runtime already in place.
    ComponentCopyTest() {
        engine::ComponentMembers::Register<Sight>("Sight").Field("range", &Sight::range);
        engine::ComponentMembers::Register<Gunner>("Gunner")
            .Field("rounds", &Gunner::rounds)
            .Field("label", &Gunner::label)
            .Link("sight", &Gunner::sight)
            .Link("spare", &Gunner::spare)
            .Property("Level", &Gunner::Level, &Gunner::SetLevel);
        // The collider mark is what moves Body ahead of Gunner in GetAllComponents, although
        // Gunner is added first.
        engine::ComponentMembers::Register<Body>("Body").Field("height", &Body::height).Collider();
    }

    // A template: Gunner and Body on the root; a sight on a child "Scope".
    GameObject* Template(const std::string& name) {
        GameObject* root = GameObject::Create(name);
        auto* gunner = root->AddComponent<Gunner>();
        root->AddComponent<Body>()->height = 2;
        GameObject* scope = GameObject::Create("Scope", root->transform());
        auto* sight = scope->AddComponent<Sight>();
        sight->range = 40;
        gunner->rounds = 30;
        gunner->label = "universal";
        gunner->sight = sight;
        gunner->SetLevel(3);
        return root;
    }

    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
};

TEST_F(ComponentCopyTest, CopyCarriesFieldsPropertiesAndLinks) {
    GameObject* from = Template("From");
    GameObject* to = GameObject::Create("To");
    auto* copy = static_cast<Gunner*>(cc::CopyComponentTo(*from->GetComponent<Gunner>(), *to));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->rounds, 30);
    EXPECT_EQ(copy->label, "universal");
    EXPECT_EQ(copy->Level(), 3);
    // A plain copy keeps the link as it is: to the original's child.
    EXPECT_EQ(copy->sight.Get(), from->GetComponent<Gunner>()->sight.Get());
    // The component is added to the source only for this call; the null result is the expected
    // answer for a type without a table.
    EXPECT_EQ(cc::CopyComponentTo(*from->AddComponent<Untabled>(), *to), nullptr);
}

TEST_F(ComponentCopyTest, MergeCopiesLinkedChildOnceAndNoPlainValues) {
    GameObject* source = Template("Universal");
    Gunner* sourceGunner = source->GetComponent<Gunner>();
    // If each link made its own copy, the target would end up with two children. The test expects
    // one child, with both links on the same Sight.
    sourceGunner->spare = sourceGunner->sight;  // a second link to the same child
    GameObject* target = GameObject::Create("Enemy");
    // The target already has a Body of height 5 while the source's is 2. The 5 must survive the
    // merge.
    target->AddComponent<Body>()->height = 5;

    cc::MergeObject(*target, *source);

    auto* merged = target->GetComponent<Gunner>();
    ASSERT_NE(merged, nullptr);
    engine::Transform* scope = target->transform()->Find("Scope");
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(target->transform()->childCount(), 1u);
    EXPECT_EQ(merged->sight.Get(), scope->gameObject()->GetComponent<Sight>());
    EXPECT_EQ(merged->spare.Get(), merged->sight.Get());
    // The copied child is a whole copy; the merged components' plain values
    // are not carried.
    EXPECT_EQ(merged->sight->range, 40);
    EXPECT_EQ(merged->rounds, 0);
    EXPECT_EQ(merged->Level(), 0);
    EXPECT_EQ(target->GetComponent<Body>()->height, 5);
    EXPECT_EQ(target->name(), "Enemy(merged from Universal)");
}

// Here the linked Sight sits on the source root itself and not on a child, so there is no child to
// copy. The target does get a Sight of its own, yet the merged link still points to the source's.
TEST_F(ComponentCopyTest, MergeKeepsLinksToTheSourceRoot) {
    GameObject* source = GameObject::Create("Universal");
    auto* gunner = source->AddComponent<Gunner>();
    auto* own = source->AddComponent<Sight>();
    gunner->sight = own;
    GameObject* target = GameObject::Create("Enemy");
    cc::MergeObject(*target, *source);
    EXPECT_EQ(target->GetComponent<Gunner>()->sight.Get(), own);
    EXPECT_NE(target->GetComponent<Sight>(), nullptr);
}

TEST_F(ComponentCopyTest, CopyWithLinksCopiesOnlyMissingObjects) {
    GameObject* from = Template("From");
    // This local hides the fixture's member of the same name for the rest of the test.
    GameObject* fresh = GameObject::Create("Fresh");
    auto* a = fresh->AddComponent<Gunner>();
    cc::CopyComponentWithLinks(*from->GetComponent<Gunner>(), *a);
    ASSERT_NE(fresh->transform()->Find("Scope"), nullptr);
    EXPECT_EQ(a->sight.Get(),
              fresh->transform()->Find("Scope")->gameObject()->GetComponent<Sight>());
    EXPECT_EQ(a->rounds, 30);

    GameObject* withScope = GameObject::Create("WithScope");
    // A bare child with the right name and no Sight on it. The name alone counts as present: no
    // second Scope is made, and the link stays with the original's Sight.
    GameObject::Create("Scope", withScope->transform());
    auto* b = withScope->AddComponent<Gunner>();
    cc::CopyComponentWithLinks(*from->GetComponent<Gunner>(), *b);
    EXPECT_EQ(b->sight.Get(), from->GetComponent<Gunner>()->sight.Get());
    EXPECT_EQ(withScope->transform()->childCount(), 1u);
}

TEST_F(ComponentCopyTest, FindInTransformTakesTheLaterMatch) {
    GameObject* root = GameObject::Create("Root");
    GameObject* first = GameObject::Create("A", root->transform());
    // This Hand lies deeper but under the first child, so the walk meets it before the Hand added
    // directly to the root. The later match overwrites the earlier one.
    GameObject* deep = GameObject::Create("Hand", first->transform());
    GameObject* later = GameObject::Create("Hand", root->transform());
    engine::Transform* found = nullptr;
    cc::FindInTransform(*root->transform(), "Hand", found);
    EXPECT_EQ(found, later->transform());
    EXPECT_NE(found, deep->transform());
    // Starts at a real transform rather than null, to show that a failed search leaves the output
    // argument as it was.
    engine::Transform* none = root->transform();
    cc::FindInTransform(*root->transform(), "Nobody", none);
    EXPECT_EQ(none, root->transform());
}

TEST_F(ComponentCopyTest, CollidersComeFirstAndStateSwitchesAll) {
    GameObject* root = Template("Root");
    const auto all = cc::GetAllComponents(*root, true);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_NE(dynamic_cast<Body*>(all[0]), nullptr);
    // Switches off the components on the root; the Sight on the child keeps its enabled state.
    cc::ComponentsState(*root, false, false);
    EXPECT_FALSE(root->GetComponent<Gunner>()->enabled());
    EXPECT_FALSE(root->GetComponent<Body>()->enabled());
    EXPECT_TRUE(root->transform()->Find("Scope")->gameObject()->GetComponent<Sight>()->enabled());
}

TEST_F(ComponentCopyTest, ResetEmptiesAndLoadRestores) {
    GameObject* root = Template("Root");
    auto* gunner = root->GetComponent<Gunner>();
    // Remembered now because the reset empties the link, and the load must bring back this very
    // object.
    Sight* sight = gunner->sight.Get();
    cc::ResetComponent(*gunner);
    EXPECT_EQ(gunner->rounds, 0);
    EXPECT_EQ(gunner->label, "");
    EXPECT_EQ(gunner->sight.Get(), nullptr);
    EXPECT_EQ(gunner->Level(), 0);
    // The load takes back what the reset saved and uses it up, so the saved configuration is empty
    // afterwards.
    cc::LoadComponent(*gunner);
    EXPECT_EQ(gunner->rounds, 30);
    EXPECT_EQ(gunner->label, "universal");
    EXPECT_EQ(gunner->sight.Get(), sight);
    EXPECT_EQ(gunner->Level(), 3);
    EXPECT_TRUE(cc::SavedConfiguration().empty());

    // The filter picks the members to reset: only rounds passes it, so label keeps its text.
    cc::ResetComponent(*gunner,
                       [](const engine::ComponentMember& m) { return m.name == "rounds"; });
    EXPECT_EQ(gunner->rounds, 0);
    EXPECT_EQ(gunner->label, "universal");
}

}  // namespace
