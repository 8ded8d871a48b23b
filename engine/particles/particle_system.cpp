/*
 * Tracks particles as batches of a birth time and a count, with no state per particle. Each frame
 * Update passes the frame time to Simulate, which expires old batches, advances the age and turns
 * the elapsed slice into new batches through Emit. The play controls change only flags, clocks and
 * batches, and reach child systems through ForSystems. Births and expiry share the clock of
 * Time::timeNanos, while emission follows the seconds passed in.
 */
#include "engine/particles/particle_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"

namespace engine {
namespace {

template <class F>
void ForSystems(ParticleSystem* self, bool withChildren, F f) {
    if (!withChildren || !self->gameObject()) {
        f(self);
        return;
    }
    for (ParticleSystem* p : self->gameObject()->GetComponentsInChildren<ParticleSystem>(true))
        f(p);
}

}  // namespace

void ParticleSystem::Start() {
    started_ = true;
    // A paused system still has playing_ set, so this check keeps Start from resuming it through
    // PlayOne.
    if (playOnAwake_ && !playing_)
        PlayOne();
}

void ParticleSystem::PlayOne() {
    // Resuming keeps the age, cycle time and carry; only a fresh start resets them.
    if (paused_) {
        paused_ = false;
        return;
    }
    if (playing_)
        return;
    playing_ = true;
    age_ = 0;
    time_ = 0;
    emitCarry_ = 0;
    if (alive_.capacity() == 0)
        alive_.reserve(32);
}

void ParticleSystem::StopOne(ParticleSystemStopBehavior behavior) {
    playing_ = false;
    paused_ = false;
    time_ = 0;
    if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear)
        alive_.clear();
}

void ParticleSystem::Play(bool withChildren) {
    ForSystems(this, withChildren, [](ParticleSystem* p) { p->PlayOne(); });
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior behavior) {
    ForSystems(this, withChildren, [behavior](ParticleSystem* p) { p->StopOne(behavior); });
}

void ParticleSystem::Pause(bool withChildren) {
    ForSystems(this, withChildren, [](ParticleSystem* p) {
        if (p->playing_)
            p->paused_ = true;
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForSystems(this, withChildren, [](ParticleSystem* p) { p->alive_.clear(); });
}

bool ParticleSystem::isEmitting() const {
    return playing_ && !paused_ && emissionEnabled_ && (loop_ || age_ < startDelay_ + duration_);
}

bool ParticleSystem::IsAlive(bool withChildren) const {
    const auto alive = [](const ParticleSystem* p) {
        // Without a rate or bursts, a looping system would otherwise count as alive for as long as
        // it plays.
        const bool willEmit = p->isEmitting() && (p->rateOverTime_ > 0 || !p->bursts_.empty());
        return willEmit || p->particleCount() > 0;
    };
    if (!withChildren || !gameObject())
        return alive(this);
    for (const ParticleSystem* p : gameObject()->GetComponentsInChildren<ParticleSystem>(true))
        if (alive(p))
            return true;
    return false;
}

int32_t ParticleSystem::particleCount() const {
    int32_t n = 0;
    for (const Batch& b : alive_)
        n += b.count;
    return std::min(n, maxParticles_);
}

void ParticleSystem::Emit(int32_t count, double born) {
    if (count <= 0)
        return;
    if (!alive_.empty() && alive_.back().born == born)
        alive_.back().count += count;
    else
        alive_.push_back({born, count});
}

void ParticleSystem::Expire() {
    const double now = Time::timeNanos() / 1e9;
    std::erase_if(alive_, [&](const Batch& b) { return now - b.born >= startLifetime_; });
}

void ParticleSystem::Simulate(float seconds) {
    // Runs before the playing check so that particles left after a stop still run out.
    Expire();
    if (!playing_ || paused_ || seconds <= 0)
        return;
    const double before = age_;
    age_ += seconds;
    // Clips the step to the time after the delay: with a delay of 1, going from age 0.5 to 1.5
    // gives the slice 0 to 0.5.
    const double from = std::max(0.0, before - startDelay_);
    const double to = std::max(0.0, age_ - startDelay_);
    if (to <= from)
        return;
    // Reached when looping is turned off or the duration shortened after that point has already
    // passed.
    if (!loop_ && from >= duration_) {
        playing_ = false;  // the cycle is over; what lives lives on
        return;
    }
    const double end = loop_ ? to : std::min<double>(to, duration_);
    if (emissionEnabled_) {
        // At rate 10, a step of 0.25 s owes 2.5 particles: 2 are emitted and 0.5 carries over, so
        // short frames lose nothing.
        emitCarry_ += rateOverTime_ * (end - from);
        const auto whole = static_cast<int32_t>(std::floor(emitCarry_));
        emitCarry_ -= whole;
        const double now = Time::timeNanos() / 1e9;
        for (const Burst& b : bursts_) {
            // Burst times repeat every cycle; a burst is born at its moment.
            // A step of thousands of cycles (a stalled frame) counts its
            // first thousand only.
            const double first = std::ceil((from - b.time) / duration_);
            int cycles = 0;
            // The slice includes from and excludes end, so a burst on the border of two steps
            // fires once. With duration 5, a burst at 1 and a slice from 4 to 7, k starts at 1,
            // the burst falls at 6 and is born 1 s before now.
            for (double k = std::max(0.0, first); b.time + k * duration_ < end && cycles < 1000;
                 k += 1, ++cycles)
                if (b.time + k * duration_ >= from)
                    Emit(b.count, now - (to - (b.time + k * duration_)));
        }
        Emit(whole, now);
    }
    time_ = static_cast<float>(std::fmod(end, static_cast<double>(duration_)));
    // fmod turns an end equal to the duration into 0, so a finished single cycle gets its full
    // time back here.
    if (!loop_ && to >= duration_) {
        playing_ = false;
        time_ = duration_;
    }
}

void ParticleSystem::Update() {
    Simulate(Time::deltaTime());
}

}  // namespace engine
