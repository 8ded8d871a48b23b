// The shot record's wire table, both ways: a machine-gun shot with two player
// targets written as it leaves, and the server's echo with damage and the
// critical flag read back, as every shot of a battle does once each way.
// Counter: `bytes` is the encoded size of the outgoing table.

#include <benchmark/benchmark.h>

#include "engine/core/log.h"
#include "engine/realtime/codec.h"
#include "game/battle/shot.h"
#include "game/net/realtime/zarvo_codes.h"

namespace {

namespace rt = engine::realtime;

Shot TwoTargetShot() {
    Shot shot({12.5f, 1.2f, -40.0f}, {0.3f, 0.1f, -0.9f}, 4);
    for (int32_t actor : {3, 7}) {
        ShotTarget t;
        t.TargetID = actor;
        t.TargetType = ShotTargetType::PLAYER;
        t.HitZone = actor == 3 ? PlayerHitZone::CABIN : PlayerHitZone::BASE;
        t.ItemTimeStamp = -1;
        shot.AddTarget(t);
    }
    return shot;
}

void BM_ShotToTable(benchmark::State& state) {
    engine::Log::SetEnabled(false);
    const Shot shot = TwoTargetShot();
    for (auto _ : state) {
        rt::Table t = shot.ToHashtable();
        benchmark::DoNotOptimize(t);
    }
    state.counters["bytes"] = static_cast<double>(rt::EncodedSize(rt::Value(shot.ToHashtable())));
}
BENCHMARK(BM_ShotToTable);

void BM_ShotEchoFromTable(benchmark::State& state) {
    engine::Log::SetEnabled(false);
    rt::Table echo = TwoTargetShot().ToHashtable();
    rt::ObjectArray& targets = echo.Find(ZarvoParameterKeys::Targets)->As<rt::ObjectArray>();
    for (rt::Value& target : targets) {
        target.As<rt::Table>().Set(ZarvoParameterKeys::HealthDamage, int16_t{18});
        target.As<rt::Table>().Set(ZarvoParameterKeys::EnergyDamage, int16_t{6});
    }
    echo.Set(ZarvoTransformKeys::CriticalHit, true);
    for (auto _ : state) {
        auto shot = Shot::FromHashtable(echo);
        benchmark::DoNotOptimize(shot);
    }
}
BENCHMARK(BM_ShotEchoFromTable);

}  // namespace
