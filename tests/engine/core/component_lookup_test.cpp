/*
 * Checks which component a lookup by type returns, for exact types, base types, interfaces and
 * removed components. Every component added through Add carries its place in the object as a
 * number, and ValueOf turns a lookup's result back into that number, so expectations are plain
 * integers. A table of cases covers the single lookup; separate tests cover lists, walks up and
 * down the tree, and instantiated copies. Reading the number through the found pointer also shows
 * that the pointer was adjusted correctly for the interface.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::Component;
using engine::GameObject;

// Interfaces outside the component tree, so a lookup by them has to move the
// pointer: Back lies after Component in its implementers, Front before it.
struct Back {
    virtual ~Back() = default;
    virtual int BackValue() const = 0;
};
struct Front {
    virtual ~Front() = default;
    virtual int FrontValue() const = 0;
};

struct Base : Component {
    int value = 0;
};
struct Derived : Base {};
// The chain Leaf, Derived, Base gives lookups a type with two bases above it, and final marks a
// type that nothing can derive from.
struct Leaf final : Derived {};
struct Unrelated : Component {
    int value = 0;
};
// Component is the first base and Back the second, so a Back pointer to this object differs from
// its Component pointer. WithFront reverses the order.
struct WithBack : Component, Back {
    int value = 0;
    int BackValue() const override { return value; }
};
struct WithFront : Front, Component {
    int value = 0;
    int FrontValue() const override { return value; }
};

// Each component gets its place in the object as its value, so a hit read
// through the found pointer names the component it came from.
template <class T>
T* Add(GameObject* o) {
    T* c = o->AddComponent<T>();
    // The count already includes the new component and leaves out the transform, so the first one
    // added gets 1. Its index for GetComponentAt is one less than its value.
    c->value = static_cast<int>(o->componentCount());
    return c;
}

// The value behind a lookup's result: 0 for the transform, -1 for none, 99
// for a component a lookup by Component found.
template <class T>
int ValueOf(T* found, const GameObject* o) {
    if (!found)
        return -1;
    // The cast compiles only for types derived from Component. Back and Front are not, so the
    // branch is dropped for them.
    if constexpr (std::is_base_of_v<Component, T>) {
        if (static_cast<Component*>(found) == o->transform())
            return 0;
    }
    // Chosen at compile time from the type asked for, not from the object found: a Leaf found
    // through Base gives its value, the same Leaf found through Component gives 99.
    if constexpr (std::is_same_v<T, Back>)
        return found->BackValue();
    else if constexpr (std::is_same_v<T, Front>)
        return found->FrontValue();
    else if constexpr (std::is_base_of_v<Base, T> || std::is_same_v<T, Unrelated>)
        return found->value;
    else
        return 99;  // some component other than the transform
}

// One row of the table: build fills an empty object, find runs one lookup on it and reduces the
// result to a number.
struct LookupCase {
    std::string name;
    std::function<void(GameObject*)> build;
    std::function<int(GameObject*)> find;
    int expected;  // the found component's value (its place), 0 transform, -1 none
};

// Wraps a lookup by T in a common signature, so that lookups of different types fit in one table.
template <class T>
std::function<int(GameObject*)> First() {
    return [](GameObject* o) { return ValueOf(o->GetComponent<T>(), o); };
}

class ComponentLookupTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
};

TEST_F(ComponentLookupTest, FindsTheFirstComponentThatIsOfTheType) {
    auto leafThenBase = [](GameObject* o) {
        Add<Unrelated>(o);
        Add<Leaf>(o);
        Add<Base>(o);
    };
    auto interfaces = [](GameObject* o) {
        Add<Unrelated>(o);
        Add<WithFront>(o);
        Add<WithBack>(o);
    };
    // Both are added before the first is destroyed, so the survivor keeps the value 2. A result of
    // 1 would mean that the removed component was still found.
    auto removedFirst = [](GameObject* o) {
        Add<Derived>(o);
        Add<Derived>(o);
        engine::DestroyImmediate(o->GetComponentAt(0));
    };
    const std::vector<LookupCase> cases = {
        {"exact type", leafThenBase, First<Unrelated>(), 1},
        {"exact final type", leafThenBase, First<Leaf>(), 2},
        {"base finds a derived type first", leafThenBase, First<Base>(), 2},
        {"middle base finds the leaf", leafThenBase, First<Derived>(), 2},
        {"a base is not a derived type", [](GameObject* o) { Add<Base>(o); }, First<Derived>(), -1},
        {"unrelated type", leafThenBase, First<WithBack>(), -1},
        {"Component finds the transform", leafThenBase, First<Component>(), 0},
        {"Transform", leafThenBase, First<engine::Transform>(), 0},
        {"interface after Component", interfaces, First<Back>(), 3},
        {"interface before Component", interfaces, First<Front>(), 2},
        {"interface nobody has", leafThenBase, First<Back>(), -1},
        {"several of one type: the first",
         [](GameObject* o) {
             Add<Unrelated>(o);
             Add<Unrelated>(o);
         },
         First<Unrelated>(), 1},
        {"removed component is skipped", removedFirst, First<Derived>(), 2},
        {"only a removed one: none",
         [](GameObject* o) {
             Add<Leaf>(o);
             engine::DestroyImmediate(o->GetComponentAt(0));
         },
         First<Base>(), -1},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Twice on each of two objects: the first lookup of a type learns
        // what the later ones read.
        for (int round = 0; round < 2; ++round) {
            // A new object per round: the second round meets the same types on an object that has
            // not been searched before.
            GameObject* o = GameObject::Create(c.name);
            c.build(o);
            EXPECT_EQ(c.find(o), c.expected) << "round " << round;
            EXPECT_EQ(c.find(o), c.expected) << "round " << round << ", again";
        }
    }
}

TEST_F(ComponentLookupTest, ListsAndTreeWalksSeeTheSameTypes) {
    // The root holds WithBack 1 and Leaf 2, the child Unrelated 1, Base 2 and WithBack 3.
    // Numbering starts again on each object, so equal values can come from different objects.
    GameObject* root = GameObject::Create("root");
    Add<WithBack>(root);
    Add<Leaf>(root);
    GameObject* child = GameObject::Create("child", root->transform());
    Add<Unrelated>(child);
    Add<Base>(child);
    Add<WithBack>(child);

    auto values = [](const auto& found, const GameObject* o) {
        std::vector<int> out;
        for (auto* f : found)
            out.push_back(ValueOf(f, o));
        return out;
    };
    EXPECT_EQ(values(root->GetComponents<Base>(), root), (std::vector<int>{2}));
    EXPECT_EQ(values(child->GetComponents<Component>(), child), (std::vector<int>{0, 99, 99, 99}));
    EXPECT_EQ(values(root->GetComponentsInChildren<Back>(), root), (std::vector<int>{1, 3}));
    // The first 2 is the root's Leaf, the second the child's Base: the walk lists an object before
    // its children.
    EXPECT_EQ(values(root->GetComponentsInChildren<Base>(), root), (std::vector<int>{2, 2}));
    // The child's own Base is not a Derived, so the search goes up and finds the root's Leaf.
    EXPECT_EQ(ValueOf(child->GetComponentInParent<Derived>(), root), 2);
    // The only Leaf sits on the parent, and a downward search does not look there.
    EXPECT_EQ(child->GetComponentInChildren<Leaf>(), nullptr);
    EXPECT_EQ(ValueOf(root->GetComponentInChildren<Unrelated>(), child), 1);
    EXPECT_EQ(values(engine::FindObjectsOfType<Back>(), root), (std::vector<int>{1, 3}));
    EXPECT_EQ(engine::FindObjectsOfType<Derived>().size(), 1u);
}

TEST_F(ComponentLookupTest, CopiesAreFoundByTheirOriginalsTypes) {
    GameObject* o = GameObject::Create("o");
    Add<Unrelated>(o);
    Add<WithBack>(o);
    Add<Leaf>(o);
    GameObject* copy = engine::Instantiate(o);
    ASSERT_NE(copy, nullptr);
    // The values are not assigned again for the copy; they come along from the originals, so the
    // places still match.
    EXPECT_EQ(ValueOf(copy->GetComponent<Back>(), copy), 2);
    EXPECT_EQ(ValueOf(copy->GetComponent<Base>(), copy), 3);
    EXPECT_EQ(copy->GetComponent<Front>(), nullptr);
    // Index 1 is the second component, the WithBack. The dynamic_cast gives the correctly moved
    // pointer to compare with.
    EXPECT_EQ(copy->GetComponent<Back>(), dynamic_cast<Back*>(copy->GetComponentAt(1)));
}

}  // namespace
