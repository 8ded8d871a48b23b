// Feeds any text to the controller, clip-set and model readers. Each reads
// or fails with engine::json::Error, never anything else. A controller that
// reads is run for a few steps with every trigger set and every bool
// flipped; a clip set that reads is played, queued and stepped across large
// and small steps, so the players' loops end on any data.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/animation/animation.h"
#include "engine/animation/animation_assets.h"
#include "engine/animation/animator.h"
#include "engine/animation/clip_reader.h"
#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/statics.h"
#include "engine/json/json_read.h"
#include "engine/resources/resources.h"
#include "fuzz/fuzz_check.h"

namespace {

void RunController(const engine::AnimatorControllerPtr& controller) {
    engine::GameObject* o = engine::GameObject::Create("rig");
    auto* animator = o->AddComponent<engine::Animator>();
    animator->SetRuntimeAnimatorController(controller);
    for (const float dt : {0.0f, 0.016f, 0.5f, 3.0f, 1e6f}) {
        for (const auto& p : controller->parameters()) {
            if (p.type == engine::AnimatorControllerParameterType::Trigger)
                animator->SetTrigger(p.name);
            else if (p.type == engine::AnimatorControllerParameterType::Bool)
                animator->SetBool(p.name, !animator->GetBool(p.name));
            else if (p.type == engine::AnimatorControllerParameterType::Float)
                animator->SetFloat(p.name, dt);
        }
        animator->Update(dt);
        for (int32_t l = 0; l < animator->layerCount(); ++l)
            FUZZ_CHECK(animator->GetCurrentAnimatorStateInfo(l).state != nullptr);
    }
    engine::DestroyImmediate(o);
}

void RunClips(const std::vector<engine::AnimationClipPtr>& clips) {
    engine::GameObject* o = engine::GameObject::Create("model");
    auto* a = o->AddComponent<engine::Animation>();
    for (const auto& c : clips)
        a->AddClip(c);
    for (size_t i = 0; i < clips.size() && i < 16; ++i) {
        const std::string& name = clips[i]->name();
        if (i % 3 == 0)
            a->CrossFade(name, 0.1f);
        else
            a->PlayQueued(name);
        a->CrossFadeQueued(name, 0.2f, engine::QueueMode::PlayNow);
    }
    for (const float dt : {0.0f, 0.016f, 0.7f, 50.0f, 1e7f})
        a->Advance(dt);
    for (size_t i = 0; i < a->stateCount(); ++i) {
        const engine::AnimationState* s = a->GetStateAt(i);
        FUZZ_CHECK(s->weight() >= 0 && s->weight() <= 1);
    }
    engine::DestroyImmediate(o);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetEnabled(false);
    // The models' clip sets and controllers come from the project's data.
    engine::Resources::SetDataFolder(SHOOTER_DATA_DIR);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    static engine::ManualClock clock;
    static engine::Runtime runtime(&clock);
    try {
        RunController(engine::AnimatorController::FromJsonText(text, "fuzz"));
    } catch (const engine::json::Error&) {
    }
    try {
        RunClips(engine::ReadClipSet(text, "fuzz"));
    } catch (const engine::json::Error&) {
    }
    try {
        if (engine::GameObject* model = engine::AnimationAssets::BuildModelFromText(text, "fuzz"))
            engine::DestroyImmediate(model);
    } catch (const engine::json::Error&) {
    }
    runtime.Step();
    return 0;
}
