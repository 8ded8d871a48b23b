/*
 * Pins down the order and timing of component hooks through creation, scene loads, activation,
 * destruction, pause, quit and instantiation. Recorder components append each hook to one shared
 * list; a test steps the runtime frame by frame, takes the list and compares it with the expected
 * sequence. Small components defined inside the tests trigger the harder cases from within their
 * own Update. Since taking the list also empties it, a test usually runs a frame and discards the
 * setup calls before the part it checks.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scenes.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::GameObject;
using engine::Ref;

// Shared by the recorders and by the tests' own components and callbacks, so their entries
// interleave in true calling order.
std::vector<std::string> g_calls;

// Records every hook as "<object>.<Hook>".
class Recorder : public engine::Component {
public:
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnApplicationPause(bool p) override { Note(p ? "Pause" : "Resume"); }
    void OnApplicationQuit() override { Note("Quit"); }

private:
    // Puts the object's name before the hook, so one list can hold the calls of several objects.
    void Note(const char* hook) { g_calls.push_back(name() + "." + hook); }
};

class LifecycleTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};

    // The list is global and outlives a test, so leftovers of the previous one are dropped here.
    LifecycleTest() { g_calls.clear(); }
    // Returns the calls since the last take and leaves the list empty, so each expectation covers
    // just the steps in between.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(g_calls);
        return out;
    }
    // Only the calls of one hook, to keep expectations short.
    static std::vector<std::string> Only(const std::vector<std::string>& calls,
                                         std::string_view hook) {
        // Compares the part after the first dot: "a1.Start" matches "Start". In an entry without a
        // dot, find returns npos, adding 1 wraps to 0, and the whole text is compared.
        std::vector<std::string> out;
        for (const auto& c : calls)
            if (c.substr(c.find('.') + 1) == hook)
                out.push_back(c);
        return out;
    }
};

using Calls = std::vector<std::string>;

TEST_F(LifecycleTest, HookOrderAcrossTwoSceneLoads) {
    engine::Scenes::Register("A", [] {
        GameObject::Create("keeper")->AddComponent<Recorder>();
        // Keeps this object through the later load of B. Its hooks then show up in both scenes,
        // but Awake and Start only once.
        engine::DontDestroyOnLoad(GameObject::Find("keeper"));
        GameObject::Create("a1")->AddComponent<Recorder>();
    });
    engine::Scenes::Register("B", [] {
        GameObject::Create("b1")->AddComponent<Recorder>();
        GameObject::Create("b2")->AddComponent<Recorder>();
    });

    std::vector<std::string> loaded, unloaded;
    // Also writes to the call list, which fixes the notice's place: after every object of the new
    // scene has had Awake and OnEnable.
    engine::Scenes::sceneLoaded() += [&](const engine::Scene& s) {
        loaded.push_back(s.name);
        g_calls.push_back("loaded " + s.name);
    };
    engine::Scenes::sceneUnloaded() += [&](const engine::Scene& s) { unloaded.push_back(s.name); };

    engine::Scenes::Load("A");
    EXPECT_TRUE(Take().empty()) << "a load takes effect at the end of the frame";
    runtime.Step();
    // The scene is built whole before anything wakes.
    EXPECT_EQ(Take(),
              (Calls{"keeper.Awake", "keeper.OnEnable", "a1.Awake", "a1.OnEnable", "loaded A"}));
    EXPECT_EQ(engine::Scenes::ActiveSceneName(), "A");

    // The first full frame of the scene goes phase by phase, not object by object: every Start,
    // then every Update, then every LateUpdate.
    runtime.Step();
    EXPECT_EQ(Take(), (Calls{"keeper.Start", "a1.Start", "keeper.Update", "a1.Update",
                             "keeper.LateUpdate", "a1.LateUpdate"}));

    engine::Scenes::Load("B");
    // The old scene still gets its whole frame. Only then is a1 disabled and destroyed, and after
    // that the objects of B wake.
    runtime.Step();
    EXPECT_EQ(Take(), (Calls{"keeper.Update", "a1.Update", "keeper.LateUpdate", "a1.LateUpdate",
                             "a1.OnDisable", "a1.OnDestroy", "b1.Awake", "b1.OnEnable", "b2.Awake",
                             "b2.OnEnable", "loaded B"}));
    runtime.Step();
    EXPECT_EQ(Only(Take(), "Start"), (Calls{"b1.Start", "b2.Start"}));
    EXPECT_NE(GameObject::Find("keeper"), nullptr);
    EXPECT_EQ(GameObject::Find("a1"), nullptr);
    EXPECT_EQ(loaded, (std::vector<std::string>{"A", "B"}));
    // One entry for each of the two loads. A comes last, so loading A had already raised an unload
    // before it.
    EXPECT_EQ(unloaded.size(), 2u);
    EXPECT_EQ(unloaded.back(), "A");
    // Persistent objects are found by type next to the scene's.
    EXPECT_EQ(engine::FindObjectsOfType<Recorder>().size(), 3u);
}

TEST_F(LifecycleTest, CreatedDuringFrameWakesAtOnceAndStartsNextFrame) {
    struct Spawner : engine::Component {
        // Limits the spawning to one frame; otherwise each step would add another object and its
        // calls.
        bool done = false;
        void Update() override {
            if (done)
                return;
            done = true;
            GameObject::Create("late")->AddComponent<Recorder>();
            g_calls.push_back("spawned");
        }
    };
    GameObject::Create("spawner")->AddComponent<Spawner>();
    // Awake and OnEnable come before "spawned", so they ran inside AddComponent. The new object
    // gets neither Start nor Update in this frame.
    runtime.Step();
    EXPECT_EQ(Take(), (Calls{"late.Awake", "late.OnEnable", "spawned"}));
    runtime.Step();
    EXPECT_EQ(Take(), (Calls{"late.Start", "late.Update", "late.LateUpdate"}));
}

TEST_F(LifecycleTest, EnableDisableAndActivation) {
    GameObject* parent = GameObject::Create("p");
    GameObject* child = GameObject::Create("c", parent->transform());
    auto* rec = child->AddComponent<Recorder>();
    // Lets Awake, OnEnable and Start happen now, so that the calls checked below come from the
    // switches alone.
    runtime.Step();
    Take();

    rec->SetEnabled(false);
    rec->SetEnabled(true);
    EXPECT_EQ(Take(), (Calls{"c.OnDisable", "c.OnEnable"}));

    // Only the parent's flag changes. The child stays active by its own flag but not in the
    // hierarchy, and that is enough to disable its component.
    parent->SetActive(false);
    EXPECT_TRUE(child->activeSelf());
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_EQ(Take(), (Calls{"c.OnDisable"}));
    runtime.Step();
    EXPECT_TRUE(Take().empty()) << "no Update on an inactive object";
    // Turning a component off and on while its object is inactive raises nothing.
    rec->SetEnabled(false);
    rec->SetEnabled(true);
    EXPECT_TRUE(Take().empty());

    // Reactivation raises OnEnable alone; Awake does not come a second time.
    parent->SetActive(true);
    EXPECT_EQ(Take(), (Calls{"c.OnEnable"}));

    // A component added to an inactive object wakes only when it is activated.
    GameObject* off = GameObject::Create("off");
    off->SetActive(false);
    off->AddComponent<Recorder>();
    EXPECT_TRUE(Take().empty());
    off->SetActive(true);
    EXPECT_EQ(Take(), (Calls{"off.Awake", "off.OnEnable"}));
}

TEST_F(LifecycleTest, DestroyAtEndOfFrameEmptiesRefs) {
    struct SelfDestroyer : engine::Component {
        // Armed after a first ordinary frame, so that the startup calls can be taken away before
        // the destruction is watched.
        bool armed = false;
        void Update() override {
            if (!armed)
                return;
            // The destruction waits for the end of the frame, so the object still counts as alive
            // on the next line and its LateUpdate still runs.
            engine::Destroy(gameObject());
            g_calls.push_back(gameObject()->IsAlive() ? "alive in frame" : "gone in frame");
        }
    };
    GameObject* o = GameObject::Create("doomed");
    o->AddComponent<Recorder>();
    auto* destroyer = o->AddComponent<SelfDestroyer>();
    // References to the object and to one of its components. Both must turn empty when the object
    // goes, without being cleared by the test.
    Ref<GameObject> ref = o;
    Ref<Recorder> recRef = o->GetComponent<Recorder>();
    runtime.Step();
    Take();
    destroyer->armed = true;
    runtime.Step();
    const Calls calls = Take();
    EXPECT_EQ(calls, (Calls{"doomed.Update", "alive in frame", "doomed.LateUpdate",
                            "doomed.OnDisable", "doomed.OnDestroy"}));
    EXPECT_FALSE(ref);
    // Tells a reference whose object was destroyed from one that was never set.
    EXPECT_TRUE(ref.WasDestroyed());
    EXPECT_FALSE(recRef);
    EXPECT_EQ(GameObject::Find("doomed"), nullptr);
}

TEST_F(LifecycleTest, DestroyImmediateInsideOwnCallback) {
    struct Immediate : engine::Component {
        bool armed = false;
        void Update() override {
            if (!armed)
                return;
            // Fetched before the destruction, so the check afterwards does not have to ask the
            // component for its object.
            GameObject* self = gameObject();
            engine::DestroyImmediate(self);
            // Still safe to touch: memory lives until the end of the frame.
            g_calls.push_back(self->IsAlive() ? "alive" : "gone");
        }
    };
    GameObject* o = GameObject::Create("x");
    GameObject::Create("child", o->transform())->AddComponent<Recorder>();
    // Added after the child's Recorder, so in the armed frame child.Update is logged before this
    // component destroys the tree.
    auto* immediate = o->AddComponent<Immediate>();
    runtime.Step();
    Take();
    immediate->armed = true;
    runtime.Step();
    // The child's OnDisable and OnDestroy come before "gone", so they ran inside DestroyImmediate
    // and not at the end of the frame.
    EXPECT_EQ(Take(), (Calls{"child.Update", "child.OnDisable", "child.OnDestroy", "gone"}));
    runtime.Step();
    EXPECT_TRUE(Take().empty());
}

TEST_F(LifecycleTest, ExceptionInOneUpdateDoesNotStopOthers) {
    struct Thrower : engine::Component {
        void Update() override { throw std::runtime_error("boom"); }
    };
    GameObject::Create("first")->AddComponent<Recorder>();
    // Placed between two recorders: "last" gets its Update only if the exception is caught for
    // each component and not around the whole pass.
    GameObject::Create("bad")->AddComponent<Thrower>();
    GameObject::Create("last")->AddComponent<Recorder>();
    runtime.Step();
    // The second frame shows that the throwing component is neither removed nor disabled: it
    // throws and is logged again.
    runtime.Step();
    EXPECT_EQ(Only(Take(), "Update"),
              (Calls{"first.Update", "last.Update", "first.Update", "last.Update"}));
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 2u);  // one per frame
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Uncaught exception in"));
    EXPECT_TRUE(log.Contains("Thrower.Update on \"bad\": boom"));
}

TEST_F(LifecycleTest, PauseAndQuitReachEnabledComponents) {
    GameObject::Create("r")->AddComponent<Recorder>();
    // Drops the calls made on creation. No frame has run yet, so the notices below reach a
    // component that has not had Start.
    Take();
    runtime.Pause(true);
    runtime.Pause(true);  // no change, no notice
    runtime.Pause(false);
    runtime.Quit();
    // A second quit raises nothing, so the list holds a single Quit.
    runtime.Quit();
    EXPECT_EQ(Take(), (Calls{"r.Pause", "r.Resume", "r.Quit"}));
}

TEST_F(LifecycleTest, FindByNamePathTagAndType) {
    GameObject* root = GameObject::Create("UI");
    GameObject* panel = GameObject::Create("Panel", root->transform());
    GameObject* button = GameObject::Create("Button", panel->transform());
    button->SetTag("Player");
    button->AddComponent<Recorder>();
    GameObject* hidden = GameObject::Create("Hidden", panel->transform());
    hidden->AddComponent<Recorder>();
    // Hidden keeps its Recorder but is inactive, so the searches below differ by whether they take
    // inactive objects.
    hidden->SetActive(false);

    EXPECT_EQ(GameObject::Find("Button"), button);
    EXPECT_EQ(GameObject::Find("UI/Panel/Button"), button);
    EXPECT_EQ(GameObject::Find("Panel/Button"), nullptr) << "a path starts at a root";
    EXPECT_EQ(GameObject::Find("Hidden"), nullptr) << "Find skips inactive objects";
    // Unlike the global search, the one on a transform takes a path relative to itself and also
    // reaches inactive children.
    EXPECT_EQ(root->transform()->Find("Panel/Hidden")->gameObject(), hidden);
    EXPECT_EQ(GameObject::FindWithTag("Player"), button);

    EXPECT_EQ(root->GetComponentsInChildren<Recorder>().size(), 1u);
    auto all = root->GetComponentsInChildren<Recorder>(true);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->gameObject(), button);  // hierarchy order
    EXPECT_EQ(all[1]->gameObject(), hidden);
    EXPECT_EQ(engine::FindObjectsOfType<Recorder>().size(), 1u);
    // The argument adds inactive objects: 1 recorder without it, 2 with it.
    EXPECT_EQ(engine::FindObjectsOfType<Recorder>(true).size(), 2u);
    // The search upward starts at the object itself, so the button's own transform is the answer
    // and not the panel's.
    EXPECT_EQ(button->GetComponentInParent<engine::Transform>(), button->transform());
}

TEST_F(LifecycleTest, InstantiateCopiesTreeAndRemapsReferences) {
    struct Holder : engine::Component {
        int value = 0;
        Ref<GameObject> target;
        bool awakeSawChild = false;
        // Looks for the child at the moment of waking, which tells whether the copied tree was
        // already complete.
        void Awake() override { awakeSawChild = transform()->Find("Child") != nullptr; }
        // The copied reference still names the original's child. The map turns it into the
        // matching object of the new tree.
        void OnCloned(const engine::CloneMap& map) override { target = map.Map(target.Get()); }
    };
    GameObject* original = GameObject::Create("Template");
    GameObject* child = GameObject::Create("Child", original->transform());
    child->transform()->SetLocalPosition({1, 2, 3});
    auto* holder = original->AddComponent<Holder>();
    holder->value = 7;
    holder->target = child;
    child->AddComponent<Recorder>();
    Take();

    // Given a component, it copies the whole object with its children and returns the copy of that
    // component.
    Holder* copy = engine::Instantiate(holder);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->gameObject()->name(), "Template(Clone)");
    EXPECT_EQ(copy->value, 7);
    EXPECT_TRUE(copy->awakeSawChild) << "copies wake once the whole tree exists";
    GameObject* copiedChild = copy->transform()->Find("Child")->gameObject();
    EXPECT_NE(copiedChild, child);
    EXPECT_EQ(copy->target.Get(), copiedChild);
    EXPECT_EQ(copiedChild->transform()->localPosition(), glm::vec3(1, 2, 3));
    // Holder writes nothing to the list, and no frame has run since the copy, so only the child's
    // Awake and OnEnable appear.
    EXPECT_EQ(Take(), (Calls{"Child.Awake", "Child.OnEnable"}));
}

TEST_F(LifecycleTest, FrameHooksRunHoweverTheTypeComesByThem) {
    // A type leaves a hook's per-frame list only when its hook is the base
    // one; an override in a middle class or a private one still runs.
    int updates = 0, lateUpdates = 0, fixedUpdates = 0;
    struct Counting : engine::Component {
        // Points to a counter in the test. A copy carries the same pointer, so originals and
        // copies add to one total.
        int* updates = nullptr;
        void Update() override { ++*updates; }
    };
    struct Inherits : Counting {};
    class Private : public engine::Component {
    public:
        int* late = nullptr;
        int* fixed = nullptr;

    private:
        // Private here, yet still an override: a virtual call through the base class depends on
        // the access given there.
        void LateUpdate() override { ++*late; }
        void FixedUpdate() override { ++*fixed; }
    };
    struct Plain : engine::Component {};
    GameObject* o = GameObject::Create("o");
    o->AddComponent<Counting>()->updates = &updates;
    o->AddComponent<Inherits>()->updates = &updates;
    auto* p = o->AddComponent<Private>();
    p->late = &lateUpdates;
    p->fixed = &fixedUpdates;
    o->AddComponent<Plain>();
    engine::Instantiate(o);  // copies run theirs too
    // Each frame lasts 0.02 s, and the expected totals amount to one fixed update per frame.
    runtime.RunFrames(3, 0.02);
    // Two components with an Update (Counting and Inherits) on two objects over 3 frames make 12.
    // The other hooks have one component per object, so 6 each.
    EXPECT_EQ(updates, 2 * 2 * 3);
    EXPECT_EQ(lateUpdates, 2 * 3);
    EXPECT_EQ(fixedUpdates, 2 * 3);
}

}  // namespace
