// A battle plays a sound per shot and per hit: a clip already cached must
// play without another resource lookup.

#include <benchmark/benchmark.h>

#include <memory>

#include "engine/audio/audio_record.h"
#include "engine/audio/audio_source.h"
#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "game/fx/sound_manager.h"

namespace {

void BM_PlayCachedClip(benchmark::State& state) {
    engine::ManualClock clock;
    engine::Runtime runtime(&clock);
    SoundManager* player = SoundManager::Instance();
    auto* source = engine::GameObject::Create("gun")->AddComponent<engine::AudioSource>();
    auto clip = std::make_shared<engine::AudioClip>("shot", "shot", 0.2f);
    int n = 0;
    for (auto _ : state) {
        player->Play(source, clip, AudioPlayMode::Play);
        if (++n % 1024 == 0)
            engine::AudioRecord::Clear();
    }
}
BENCHMARK(BM_PlayCachedClip);

}  // namespace

BENCHMARK_MAIN();
