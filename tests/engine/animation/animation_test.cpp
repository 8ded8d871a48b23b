/*
 * Checks the Animation component: playing, fading, queueing, clip events, layer weights and
 * copying. Most tests build a model or a bare object, set up its states and then move time in one
 * of two ways. Advance moves a single component by an exact step, while the runtime with its
 * manual clock runs whole frames, tasks included. Results are read from the states, from
 * EffectiveWeight at a bone, or from receivers that log the events delivered to their object.
 */
#include "engine/animation/animation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/animation_assets.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/task.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::Animation;
using engine::AnimationBlendMode;
using engine::AnimationClip;
using engine::AnimationEvent;
using engine::AnimationState;
using engine::QueueMode;
using engine::WrapMode;

// Records every clip event that reaches its object, with the game time.
struct EventLog : engine::Component, engine::AnimationEventReceiver {
    struct Entry {
        std::string function;
        std::string state;
        float value;
        double at;
    };
    // In order of arrival, which the reload test compares with the expected chain.
    std::vector<Entry> entries;
    // The time stored is the game time of the frame that delivers the event, not the event's place
    // in the clip, so it can lie up to a frame after the exact moment.
    void OnAnimationEvent(const AnimationEvent& e, AnimationState& s) override {
        entries.push_back({e.functionName, s.name(), e.floatParameter, engine::Time::time()});
    }
    // Matches the full state name, so a queued copy, named "Idle - Queued Clone" for instance, is
    // counted apart from "Idle".
    int Count(const std::string& state) const {
        int n = 0;
        for (const auto& e : entries)
            n += e.state == state;
        return n;
    }
};

class AnimationTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    // Must come before the runtime, which is given its address.
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};

    // Uses EXPECT because a fatal assertion cannot stand in a function that returns a value; a
    // model that cannot be built gives null.
    Animation* Model(const char* path) {
        engine::GameObject* o = engine::AnimationAssets::BuildModel(path);
        EXPECT_NE(o, nullptr);
        // Its first frame: a model playing automatically starts its clip.
        runtime.Step();
        return o ? o->GetComponent<Animation>() : nullptr;
    }
};

TEST_F(AnimationTest, StatesByNameAndTheClipsTheSoldierNeeds) {
    Animation* a = Model("Animation/Models/Soldier");
    ASSERT_NE(a, nullptr);
    // Looking up an unknown name gives null and does not create a state.
    EXPECT_EQ((*a)["NoSuchClip"], nullptr);
    std::vector<std::string> names;
    for (size_t i = 0; i < a->stateCount(); ++i)
        names.push_back(a->GetStateAt(i)->clip()->name());
    for (const char* needed : {"Run2",
                               "StrafeRunLeft2",
                               "StrafeRunRight2",
                               "RunBackwards",
                               "Walk",
                               "StrafeLeftWalk",
                               "StrafeRightWalk",
                               "WalkBackwards",
                               "CroachWalk",
                               "CroachStrafeLeftWalk",
                               "CroachStrafeRightWalk",
                               "CroachWalkBackwards",
                               "CroachIdle",
                               "Zombie_Run",
                               "Zombie_RunStrafeLeft",
                               "Zombie_RunStrafeRight",
                               "Zombie_RunBackwards",
                               "Zombie_Idle",
                               "Zombie_Jump",
                               "Idle",
                               "Jump",
                               "IdleMenu",
                               "Bat_Bend",
                               "Bat_Shot",
                               "Katana_Shot",
                               "Grenade_Shot",
                               "Zombie_Shot",
                               "Shotgun_Reload",
                               "Taunt1",
                               "Taunt3",
                               "Taunt9"})
        EXPECT_NE(std::find(names.begin(), names.end(), needed), names.end()) << needed;
    // Every clip has one state and nothing else is listed, as no queued copies exist yet.
    EXPECT_EQ(a->GetClipCount(), names.size());
}

TEST_F(AnimationTest, AOnceStateStopsAndRewindsAtItsEnd) {
    Animation* a = Model("Animation/Models/Soldier");
    AnimationState* jump = (*a)["Jump"];
    // Set on the state, so the test does not depend on the wrap mode the clip came with.
    jump->SetWrapMode(WrapMode::Once);
    a->Play("Jump");
    EXPECT_TRUE(a->IsPlaying("Jump"));
    const double end = engine::Time::time() + jump->length();
    ASSERT_TRUE(runtime.RunUntil([&] { return !a->IsPlaying("Jump"); }, 5));
    EXPECT_GE(engine::Time::time() + 1e-4, end);
    // The state is rewound and disabled, not held on its last pose.
    EXPECT_EQ(jump->time(), 0);
    EXPECT_FALSE(jump->enabled());
}

TEST_F(AnimationTest, CrossFadeFadesTheLayerOverAndStopsWhatFadedOut) {
    Animation* a = Model("Animation/Models/Soldier");
    a->Play("Idle");
    a->CrossFade("Run2", 0.3f);
    // Half of the 0.3 s fade: 0.15 / 0.3 = 0.5, with the old state giving up what the new one
    // gains.
    a->Advance(0.15f);
    EXPECT_NEAR((*a)["Run2"]->weight(), 0.5f, 1e-4);
    EXPECT_NEAR((*a)["Idle"]->weight(), 0.5f, 1e-4);
    // Brings the total to 0.35 s, past the end of the fade, so the weight has to stop at 1 and the
    // old state is stopped.
    a->Advance(0.2f);
    EXPECT_FLOAT_EQ((*a)["Run2"]->weight(), 1.0f);
    EXPECT_FALSE(a->IsPlaying("Idle"));
    EXPECT_TRUE(a->IsPlaying("Run2"));
}

TEST_F(AnimationTest, AFadeAskedEveryFrameEndsInItsOwnLength) {
    // As the body animator asks: the same cross-fade or blend on every frame.
    struct Case {
        const char* name;
        bool crossFade;
    };
    // Repeating the request must carry on the running fade. If each call began a new 0.3 s fade
    // from the present weight, a frame would cover 1/18 of what is left, and 60 frames would reach
    // only about 0.97.
    for (const Case& c : {Case{"cross-fade", true}, Case{"blend", false}}) {
        SCOPED_TRACE(c.name);
        Animation* a = Model("Animation/Models/Soldier");
        a->Play("Idle");
        const float frame = 1.0f / 60.0f;
        int frames = 0;
        // The limit of one second ends the loop even when the weight never gets to 1; the frame
        // count below then fails.
        for (; frames < 60; ++frames) {
            if (c.crossFade)
                a->CrossFade("Run2", 0.3f);
            else
                a->Blend("Run2", 1, 0.3f);
            // Looked at before advancing, so the count is the number of steps taken: 0.3 s at 60
            // frames a second is 18.
            if ((*a)["Run2"]->weight() >= 1)
                break;
            a->Advance(frame);
        }
        EXPECT_LE(frames, 19);  // 0.3 s of frames, and one for rounding
        // Blend leaves the other states of the layer alone, so the idle state is checked for the
        // cross-fade only.
        if (!c.crossFade)
            continue;
        // What faded out is stopped, not left at a sliver of weight.
        EXPECT_FALSE(a->IsPlaying("Idle"));
        EXPECT_EQ((*a)["Idle"]->weight(), 0);
    }
}

TEST_F(AnimationTest, AQueuedCrossFadeEndsGoesAwayAndCallsBack) {
    Animation* a = Model("Animation/Models/Soldier");
    a->Play("Idle");
    // The layer, wrap mode and speed are set on the original before queueing, because the copy
    // takes them from it.
    AnimationState* shot = (*a)["Bat_Shot"];
    shot->SetLayer(1);
    shot->SetWrapMode(WrapMode::Once);
    shot->SetSpeed(2);
    AnimationState* copy = a->CrossFadeQueued("Bat_Shot", 0.1f, QueueMode::PlayNow);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isQueuedCopy());
    EXPECT_NE(copy, shot);
    // The original's name also answers for its queued copy.
    EXPECT_TRUE(a->IsPlaying("Bat_Shot"));
    // Becomes empty when the copy is destroyed. The raw pointer does not, so it is not used after
    // the run below.
    engine::Ref<AnimationState> handle(copy);

    bool called = false;
    double calledAt = 0;
    struct Host : engine::Component {};
    Host* host = a->gameObject()->AddComponent<Host>();
    // The lambda captures nothing and gets everything as parameters, because a coroutine keeps its
    // parameters in its own frame, while captures would be lost with the temporary lambda. The two
    // references point at locals of the test, which outlive the task.
    host->StartTask([](Animation* anim, engine::Ref<AnimationState> state, bool& done,
                       double& at) -> engine::Task {
        // Waits for as long as the animation still holds the copy, so the task goes on once the
        // finished copy has been removed.
        co_await engine::While([&] { return anim->Contains(state.Get()); });
        done = true;
        at = engine::Time::time();
    }(a, handle, called, calledAt));

    // The state runs at speed 2, so it takes half its length.
    const double end = engine::Time::time() + shot->length() / 2;
    ASSERT_TRUE(runtime.RunUntil([&] { return called; }, 5));
    EXPECT_GE(calledAt + 1e-4, end);
    // Allows three frames for the removal of the copy and the waking of the task.
    EXPECT_LT(calledAt, end + 3.0 / 60);
    EXPECT_FALSE(handle);  // the copy is gone
    EXPECT_FALSE(a->IsPlaying("Bat_Shot"));
    EXPECT_TRUE(a->IsPlaying("Idle"));  // another layer, untouched
}

// The cartridge-wise reload: start, one cartridge clip per cartridge, end,
// then the idle loop, each starting where the one before ended, whatever
// the frame length.
TEST_F(AnimationTest, TheReloadChainPlaysOneCartridgeClipPerCartridgeThenIdle) {
    // The chain lasts (0.3 + 3 * 0.4 + 0.3) / 1.4925, about 1.206 s. At 0.25 s a frame spans clip
    // borders, and the 5 s frame covers the whole chain in one step.
    for (const double frame : {1.0 / 60, 0.25, 5.0}) {
        SCOPED_TRACE(frame);
        engine::Statics::ResetAll();
        // Built directly and not through Model, whose frame would start the automatic clip before
        // the events and speeds are in place.
        engine::GameObject* o = engine::AnimationAssets::BuildModel("Animation/Models/Weapon");
        Animation* a = o->GetComponent<Animation>();
        EventLog* log = o->AddComponent<EventLog>();
        const float speed = 1.4925f;
        for (const char* name : {"ReloadStart", "ReloadAmmo", "ReloadEnd", "Idle"}) {
            AnimationClip* clip = a->GetClip(name);
            // Clips are shared between models, so a later pass may find the event already there;
            // adding it again would log every start twice.
            if (!clip->HasEventAt(0))
                clip->AddEvent({0, "Began", 0, 0, {}, {}});
        }
        // Must precede the queueing, as the copies take their speed from these states. Idle keeps
        // its own speed.
        for (const char* name : {"ReloadStart", "ReloadAmmo", "ReloadEnd"})
            (*a)[name]->SetSpeed(speed);
        (*a)["Idle"]->SetWrapMode(WrapMode::Loop);
        a->PlayQueued("ReloadStart");
        for (int i = 0; i < 3; ++i)
            a->PlayQueued("ReloadAmmo");
        a->PlayQueued("ReloadEnd");
        a->PlayQueued("Idle");
        const double start = engine::Time::time();
        const double idleAt = start + (0.3 + 3 * 0.4 + 0.3) / speed;
        // The event at time 0 of the idle copy marks the moment the chain has run through.
        ASSERT_TRUE(
            runtime.RunUntil([&] { return log->Count("Idle - Queued Clone") > 0; }, 30, frame));
        std::vector<std::string> order;
        for (const auto& e : log->entries)
            order.push_back(e.state);
        EXPECT_EQ(order, (std::vector<std::string>{
                             "ReloadStart - Queued Clone", "ReloadAmmo - Queued Clone",
                             "ReloadAmmo - Queued Clone", "ReloadAmmo - Queued Clone",
                             "ReloadEnd - Queued Clone", "Idle - Queued Clone"}));
        // The start is logged with the time of the frame that passes it, so it may be up to one
        // frame late but not early.
        EXPECT_GE(log->entries.back().at + 1e-3, idleAt);
        EXPECT_LT(log->entries.back().at, idleAt + frame + 1e-3);
        EXPECT_TRUE(a->IsPlaying("Idle"));
        EXPECT_FALSE(a->IsPlaying("ReloadAmmo"));
        engine::DestroyImmediate(o);
    }
}

TEST_F(AnimationTest, AnExplicitPlayDropsWhatWaitedOnItsLayer) {
    Animation* a = Model("Animation/Models/Weapon");
    a->PlayQueued("ReloadStart");
    AnimationState* waiting = a->PlayQueued("ReloadAmmo");
    // Waits because the first queued clip is already playing on this layer.
    EXPECT_TRUE(waiting->isWaitingInQueue());
    a->Play("Reset");
    // The pointer is only handed over for a lookup from here on and must not be dereferenced,
    // since the dropped state may be gone.
    EXPECT_FALSE(a->Contains(waiting));
    // Long enough for the dropped clip to have started, had it still been in the queue.
    a->Advance(5);
    EXPECT_FALSE(a->IsPlaying("ReloadAmmo"));
}

// What waits behind a looping state starts at the end of the loop's pass,
// cross-fading in over the fade it was queued with.
TEST_F(AnimationTest, AQueueBehindALoopStartsAtTheEndOfItsPass) {
    Animation* a = Model("Animation/Models/Weapon");
    AnimationState* idle = (*a)["Idle"];
    idle->SetWrapMode(WrapMode::Loop);
    a->Play("Idle");
    a->Advance(0.4f);
    AnimationState* shot = a->CrossFadeQueued("Shot", 0.1f);
    // Now 0.9 s into the loop, still inside its first pass, so the queued shot has to wait.
    a->Advance(0.5f);
    EXPECT_TRUE(shot->isWaitingInQueue());
    EXPECT_TRUE(a->IsPlaying("Idle"));
    a->Advance(0.15f);  // the pass ended 0.05 s into this step
    EXPECT_FALSE(shot->isWaitingInQueue());
    EXPECT_FALSE(a->IsPlaying("Idle"));
    // The shot gets the part of the step that lies beyond the end of the pass, 0.05 s, and not a
    // late start at the next step. Its fade has run equally long: 0.05 / 0.1 = 0.5.
    EXPECT_NEAR(shot->time(), 0.05f, 1e-4);
    EXPECT_NEAR(shot->weight(), 0.5f, 1e-4);
}

// A clip event reaches every receiver on the playing object with its number
// and object arguments, and nothing reaches other objects.
TEST_F(AnimationTest, ClipEventsReachEveryReceiverOfTheObjectWithTheirArguments) {
    struct Broadcaster : engine::Component, engine::AnimationEventReceiver {
        std::vector<float> times;
        engine::Object* sender = nullptr;
        void OnAnimationEvent(const AnimationEvent& e, AnimationState&) override {
            // Other function names are ignored, so the list holds the number arguments of the
            // broadcast events alone.
            if (e.functionName == "Broadcast") {
                times.push_back(e.floatParameter);
                sender = e.objectReferenceParameter.Get();
            }
        }
    };
    engine::GameObject* o = engine::GameObject::Create("model");
    engine::GameObject* other = engine::GameObject::Create("other");
    Animation* a = o->AddComponent<Animation>();
    auto* first = o->AddComponent<Broadcaster>();
    auto* second = o->AddComponent<Broadcaster>();
    auto* elsewhere = other->AddComponent<Broadcaster>();
    auto clip = std::make_shared<AnimationClip>("Shot", 0.5f, WrapMode::Once);
    // Added later event first; delivery must follow the clip's time, giving 0.1 and then 0.3. Both
    // events name the first receiver as their object, so the second receiver has to see that one
    // and not itself.
    clip->AddEvent({0.3f, "Broadcast", 0.3f, 0, {}, first});
    clip->AddEvent({0.1f, "Broadcast", 0.1f, 0, {}, first});
    a->AddClip(clip);
    a->Play("Shot");
    // A single step over the whole 0.5 s clip still has to deliver both events.
    a->Advance(1.0f);
    for (const Broadcaster* b : {first, second}) {
        EXPECT_EQ(b->times, (std::vector<float>{0.1f, 0.3f}));
        EXPECT_EQ(b->sender, first);
    }
    EXPECT_TRUE(elsewhere->times.empty());
}

struct PassCase {
    const char* name;
    // Handed to Advance one after the other, in seconds.
    std::vector<float> steps;
    int events;
};

// A looping one-second clip with an event at 0.25 s: once per pass, also
// when one step spans several passes; a once clip fires its end event once.
TEST_F(AnimationTest, EventsFireOncePerPass) {
    // A step covers its start but not its end. Steps of 0.25, 1 and 1 stop at 0.25, 1.25 and 2.25:
    // the second step fires the event at 0.25, the third the one at 1.25, and the one at 2.25 is
    // still due, which makes 2. A single step of 2.5 passes 0.25, 1.25 and 2.25, which makes 3.
    const PassCase cases[] = {
        {"small steps over three passes", std::vector<float>(300, 0.01f), 3},
        {"one step over two and a half passes", {2.5f}, 3},
        {"steps ending on the event", {0.25f, 1.0f, 1.0f}, 2},
        {"one step short of it", {0.2f}, 0},
    };
    for (const PassCase& c : cases) {
        SCOPED_TRACE(c.name);
        engine::GameObject* o = engine::GameObject::Create("model");
        Animation* a = o->AddComponent<Animation>();
        EventLog* log = o->AddComponent<EventLog>();
        auto loop = std::make_shared<AnimationClip>("Loop", 1.0f, WrapMode::Loop);
        loop->AddEvent({0.25f, "Broadcast", 0.25f, 0, {}, {}});
        a->AddClip(loop);
        a->Play("Loop");
        for (float s : c.steps)
            a->Advance(s);
        EXPECT_EQ(log->Count("Loop"), c.events);
        for (const auto& e : log->entries) {
            EXPECT_EQ(e.function, "Broadcast");
            EXPECT_EQ(e.value, 0.25f);
        }
        engine::DestroyImmediate(o);
    }
    engine::GameObject* o = engine::GameObject::Create("model");
    Animation* a = o->AddComponent<Animation>();
    EventLog* log = o->AddComponent<EventLog>();
    auto once = std::make_shared<AnimationClip>("Once", 0.5f, WrapMode::Once);
    // Lies exactly on the clip's end, which a playing once clip must still deliver. The second
    // step of 0.3 s runs over the end and fires it; the third finds the state stopped.
    once->AddEvent({0.5f, "End", 0, 0, {}, {}});
    a->AddClip(once);
    a->Play("Once");
    a->Advance(0.3f);
    a->Advance(0.3f);
    a->Advance(0.3f);
    EXPECT_EQ(log->Count("Once"), 1);
}

// Weights at bones: the bend pose on layer 1 owns the spine (with its
// children) or only the neck and head; an additive reload adds on top.
TEST_F(AnimationTest, LayersMixingBonesAndAdditiveStatesShareTheWeight) {
    Animation* a = Model("Animation/Models/Soldier");
    engine::Transform* root = a->transform();
    const std::string spine = "Bip01/Bip01 Pelvis/Bip01 Spine/Bip01 Spine1";
    engine::Transform* spine1 = root->Find(spine);
    engine::Transform* neck = root->Find(spine + "/Bip01 Spine2/Bip01 Spine3/Bip01 Neck");
    engine::Transform* head =
        root->Find(spine + "/Bip01 Spine2/Bip01 Spine3/Bip01 Neck/Bip01 Head");
    engine::Transform* arm = root->Find(spine + "/Bip01 Spine2/Bip01 Spine3/Bip01 L Clavicle");
    engine::Transform* thigh = root->Find("Bip01/Bip01 Pelvis/Bip01 L Thigh");
    ASSERT_TRUE(spine1 && neck && head && arm && thigh);

    AnimationState* run = (*a)["Run2"];
    AnimationState* rifle = (*a)["Rifle_Bend"];
    AnimationState* bat = (*a)["Bat_Bend"];
    AnimationState* reload = (*a)["Rifle_Reload"];
    // The flag says whether the bones below count too: the rifle pose and the reload reach
    // everything under the spine, the bat pose just the two bones named.
    rifle->AddMixingTransform(spine1, true);
    bat->AddMixingTransform(neck, false);
    bat->AddMixingTransform(head, false);
    reload->AddMixingTransform(spine1, true);
    for (AnimationState* s : {rifle, bat, reload})
        s->SetLayer(1);
    // An additive state adds on top and takes no weight away from the layers below.
    reload->SetBlendMode(AnimationBlendMode::Additive);
    a->Play("Run2");
    // A fade of 0 sets the weight at once, so no time has to pass before the checks.
    a->Blend("Rifle_Bend", 0.75f, 0);
    a->Blend("Rifle_Reload", 0.5f, 0);

    struct Case {
        const char* name;
        const AnimationState* state;
        const engine::Transform* bone;
        float weight;
    };
    // Layer 1 takes its share first and layer 0 gets the rest: at the spine and arm the rifle pose
    // has 0.75, leaving the run 1 - 0.75 = 0.25. The thigh is outside the mask, so the run keeps 1
    // there. The reload's 0.5 does not lower the run's share.
    const Case cases[] = {
        {"run keeps the legs", run, thigh, 1.0f},
        {"run keeps what the pose leaves of the spine", run, spine1, 0.25f},
        {"run keeps what the pose leaves of an arm", run, arm, 0.25f},
        {"the spine pose reaches the arm below the spine", rifle, arm, 0.75f},
        {"the spine pose does not reach the legs", rifle, thigh, 0.0f},
        {"the additive reload adds its own weight", reload, spine1, 0.5f},
        {"the additive reload is masked too", reload, thigh, 0.0f},
        {"a state not playing has none", bat, head, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(a->EffectiveWeight(*c.state, c.bone), c.weight, 1e-5) << c.name;

    // Two poses on one layer over one bone share what is there.
    a->Blend("Rifle_Bend", 1.0f, 0);
    a->Blend("Bat_Bend", 1.0f, 0);
    // The weights on the layer add up to 2 and are scaled down to 1, so each pose gets 1 / 2. The
    // layer is then full and nothing is left for the run below.
    EXPECT_NEAR(a->EffectiveWeight(*rifle, head), 0.5f, 1e-5);
    EXPECT_NEAR(a->EffectiveWeight(*bat, head), 0.5f, 1e-5);
    EXPECT_NEAR(a->EffectiveWeight(*run, head), 0.0f, 1e-5);
    EXPECT_NEAR(a->EffectiveWeight(*bat, arm), 0.0f, 1e-5);
}

TEST_F(AnimationTest, APoseHeldAtSpeedZeroKeepsItsTimeAndAnInactiveModelDoesNotMove) {
    Animation* a = Model("Animation/Models/Soldier");
    AnimationState* bend = (*a)["Bat_Bend"];
    // Speed 0 freezes the state's own time, while the fade still runs on game time: after 0.5 s
    // the weight is full, yet the pose has not moved from 0.96.
    bend->SetSpeed(0);
    bend->SetTime(0.96f);
    a->CrossFade("Bat_Bend", 0.2f);
    runtime.RunFor(0.5);
    EXPECT_FLOAT_EQ(bend->time(), 0.96f);
    EXPECT_FLOAT_EQ(bend->weight(), 1.0f);

    a->Play("Run2");
    // Switched off before any frame has run, so the time must still be exactly 0 after half a
    // second.
    a->gameObject()->SetActive(false);
    runtime.RunFor(0.5);
    EXPECT_EQ((*a)["Run2"]->time(), 0);
    a->gameObject()->SetActive(true);
    runtime.RunFor(0.25);
    EXPECT_GT((*a)["Run2"]->time(), 0.2f);
}

TEST_F(AnimationTest, ACopiedModelHasStatesOfItsOwnOverTheSameClips) {
    Animation* a = Model("Animation/Models/Soldier");
    // The mask is set before copying, so the copy has to bring it along.
    engine::Transform* spine1 = a->transform()->Find("Bip01/Bip01 Pelvis/Bip01 Spine/Bip01 Spine1");
    (*a)["Rifle_Bend"]->AddMixingTransform(spine1, true);
    engine::GameObject* copy = engine::Instantiate(a->gameObject());
    Animation* b = copy->GetComponent<Animation>();
    ASSERT_NE(b, nullptr);
    // The clips are shared by pointer, while the states belong to each model, so playing on one
    // leaves the other still.
    EXPECT_EQ(b->GetClip("Run2"), a->GetClip("Run2"));
    EXPECT_NE((*b)["Run2"], (*a)["Run2"]);
    b->Play("Run2");
    EXPECT_FALSE(a->IsPlaying("Run2"));
    engine::Transform* copiedSpine =
        copy->transform()->Find("Bip01/Bip01 Pelvis/Bip01 Spine/Bip01 Spine1");
    // The copied mask must point at the bone of the copy. Had it kept the original's bone, the
    // pose would affect nothing on the new model.
    EXPECT_TRUE((*b)["Rifle_Bend"]->AffectsBone(copiedSpine));
    EXPECT_FALSE((*b)["Rifle_Bend"]->AffectsBone(spine1));
}

}  // namespace
