/*
 * Buffers a remote player's transforms, movement flags and animation keys, and moves an engine
 * transform along them at a moment behind network time. Until StartReceiving has run, arrivals are
 * ignored and Playback moves nothing. Each Playback call subtracts the delay from network time,
 * picks the two buffered states around that moment and hands them, with a blend factor, to the
 * routine of the current mode. The smoothed routines also share a last position, which
 * StartReceiving seeds, so each frame goes on from the one before. Record stamps and the time
 * given to Playback must be milliseconds of the same clock.
 */
#include "game/battle/network_transform_interpolation.h"

#include <algorithm>
#include <cmath>

#include "engine/core/transform.h"

namespace {

// Share of the remaining way the smoothed routines cover per call: from 0 towards 10 the first
// call lands on 2, the second on 3.6. It is not scaled by frame time, so the catch-up follows the
// frame rate.
constexpr float kSmoothing = 0.2f;

// The factor is clamped, so a t of 1.4 yields b and a negative t yields a; callers may pass a
// factor outside 0..1.
glm::vec3 Lerp(const glm::vec3& a, const glm::vec3& b, float t) {
    return glm::mix(a, b, std::clamp(t, 0.0f, 1.0f));
}

// The engine's approximate float comparison.
bool Approximately(float a, float b) {
    // The absolute floor matters when one side is 0: the relative part alone could not accept a
    // tiny value as equal to zero.
    return std::fabs(b - a) <
           std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1.17549435e-38f * 8);
}

// Keeps arrival order with the latest at index 0; once the buffer is full, each push drops the
// entry at the far end.
template <class T, size_t N>
void PushNewest(std::array<T, N>& buffer, int32_t& count, const T& entry) {
    const int32_t keep = std::min<int32_t>(count, static_cast<int32_t>(N) - 1);
    // Copies from the back towards the front, so no entry is overwritten before it has moved.
    for (int32_t i = keep; i > 0; --i)
        buffer[i] = buffer[i - 1];
    buffer[0] = entry;
    count = std::min<int32_t>(count + 1, static_cast<int32_t>(N));
}

template <class T, size_t N>
const T* AtOrBefore(const std::array<T, N>& buffer, int32_t count, int64_t time) {
    if (count == 0)
        return nullptr;
    // The search runs from the latest arrival, so the first stamp that fits wins.
    for (int32_t i = 0; i < count; ++i)
        if (buffer[i].TimeStamp <= time)
            return &buffer[i];
    return &buffer[count - 1];
}

}  // namespace

float CircularLerp(float start, float finish, float t) {
    // Compares the direct distance with the one over 0/360. From 350 to 10 the direct way is 340
    // and the other 20, so the blend goes over the seam.
    if (std::fabs(finish - start) >
        std::fabs(std::min(start, finish) + 360.0f - std::max(start, finish))) {
        const bool up = start < finish;
        // Lifts the smaller angle by 360 so that a straight blend takes the short way: 350 to 10
        // at t 0.75 gives 0.25 * 350 + 0.75 * 370 = 365, brought back to 5 below.
        float r = (1 - t) * (up ? start + 360.0f : start) + t * (up ? finish : finish + 360.0f);
        if (r > 360.0f)
            r -= 360.0f;
        return r;
    }
    return (1 - t) * start + t * finish;
}

glm::vec3 CircularLerp(const glm::vec3& start, const glm::vec3& finish, float t) {
    return {CircularLerp(start.x, finish.x, t), CircularLerp(start.y, finish.y, t),
            CircularLerp(start.z, finish.z, t)};
}

// [SECTION] Receiving

void NetworkTransformInterpolation::StartReceiving(const engine::Transform& transform) {
    // Seeds the smoothing from where the object stands now; otherwise the first smoothed frames
    // would glide in from the previous use's position. Only the yaw is taken, since that is the
    // one angle the smoothed mode writes.
    _lastPosition = transform.position();
    _lastRotation = glm::vec3(0, transform.localEulerAngles().y, 0);
    _running = true;
}

int64_t NetworkTransformInterpolation::ReceiveTransform(const NetworkTransform& record,
                                                        int64_t nowTicks) {
    if (!_running)
        return 0;
    // Ticks are 100 ns, so dividing by 10000 gives milliseconds. The arrival time is noted before
    // the duplicate and age checks, so a dropped record still counts as an arrival.
    const int64_t gap = (nowTicks - _lastReceiveTransformTime) / 10000;
    _lastReceiveTransformTime = nowTicks;
    int32_t at = 0;
    // Finds the slot that keeps stamps falling from index 0: with 300, 200, 100 buffered, a late
    // 250 stops at index 1 and pushes 200 and 100 back.
    while (at < _statesCount && _states[at].timeStamp > record.timeStamp)
        ++at;
    if (at < _statesCount && _states[at].timeStamp == record.timeStamp)
        return gap;  // a duplicate
    // Only a full buffer gets here with such an index; the check keeps the write below inside the
    // array.
    if (at >= kBufferSize)
        return gap;  // older than every state kept
    const int32_t last = std::min(_statesCount, kBufferSize - 1);
    for (int32_t i = last; i > at; --i)
        _states[i] = _states[i - 1];
    _states[at] = record;
    _statesCount = std::min(_statesCount + 1, kBufferSize);
    return gap;
}

void NetworkTransformInterpolation::ReceiveAnimationKey(uint8_t key, int64_t timeStamp) {
    if (_running)
        PushNewest(_animationKeys, _animationKeysCount, NetworkAnimationKey{key, timeStamp});
}

void NetworkTransformInterpolation::ReceiveAnimationState(uint8_t state, int64_t timeStamp) {
    if (_running)
        PushNewest(_animationStates, _animationStatesCount,
                   NetworkAnimationState{state, timeStamp});
}

const NetworkAnimationState* NetworkTransformInterpolation::AnimationStateAt(int64_t time) const {
    return AtOrBefore(_animationStates, _animationStatesCount, time);
}

const NetworkAnimationKey* NetworkTransformInterpolation::AnimationKeyAt(int64_t time) const {
    return AtOrBefore(_animationKeys, _animationKeysCount, time);
}

// Rounds the ping up to the next step, so the delay exceeds the average ping up to 599: 49 gives
// 50, while 50 already gives 100. From 600 on it stays at 1000.
void NetworkTransformInterpolation::UpdateValues(int32_t averagePing) {
    if (averagePing < 50)
        interpolationBackTime = 50;
    else if (averagePing < 100)
        interpolationBackTime = 100;
    else if (averagePing < 200)
        interpolationBackTime = 200;
    else if (averagePing < 400)
        interpolationBackTime = 400;
    else if (averagePing < 600)
        interpolationBackTime = 600;
    else
        interpolationBackTime = 1000;
}

// [SECTION] Playback

void NetworkTransformInterpolation::Playback(int64_t networkTime, float frameTime,
                                             engine::Transform& transform) {
    mode = NetworkDev::InterpolationMode;
    if (!_running || _statesCount == 0)
        return;
    // The moment to show. With a back time of 400, no extra delay and network time 1000, T is 600;
    // states stamped 700 and 500 then surround it and t comes out as 0.5.
    const int64_t T = networkTime - interpolationBackTime - NetworkDev::DelayValue;
    // Extrapolation works from undelayed network time and needs no surrounding pair, so it leaves
    // before the search.
    if (mode == ::InterpolationMode::EXTRAPOLATION) {
        ExtrapolationOnNetworkTime(networkTime, frameTime, transform);
        return;
    }
    const bool atOrAfterNewest = T >= _states[0].timeStamp;
    int32_t olderAt = -1;
    for (int32_t i = 0; i < _statesCount; ++i)
        if (_states[i].timeStamp <= T) {
            olderAt = i;
            break;
        }
    int32_t newerAt;
    // T lies before everything buffered: the two oldest states are used and t turns negative,
    // which the clamped blends hold at the oldest one. With a single state both indexes are 0.
    if (olderAt < 0) {
        olderAt = _statesCount - 1;
        newerAt = std::max(_statesCount - 2, 0);
    } else {
        newerAt = std::max(olderAt - 1, 0);
    }
    const NetworkTransform& older = _states[olderAt];
    const NetworkTransform& newer = _states[newerAt];
    const double span = static_cast<double>(newer.timeStamp - older.timeStamp);
    // Equal stamps, as when both indexes name the same state, would divide by zero; t is 0 then.
    const float t = span > 0.0001 ? static_cast<float>((T - older.timeStamp) / span) : 0.0f;

    switch (mode) {
        case ::InterpolationMode::SMOOTH_LINEAR_IN:
            // Once T reaches the newest state this mode writes nothing, so the player stands still
            // until a later record arrives.
            if (!atOrAfterNewest)
                SmoothedInterpolation(older, newer, t, T, transform);
            return;
        case ::InterpolationMode::SMOOTH_LINEAR_IN_EX:
            if (!atOrAfterNewest)
                SmoothedInterpolation(older, newer, t, T, transform);
            else
                SmoothedExtrapolation(T, frameTime, transform);
            return;
        case ::InterpolationMode::BEZIER_LINEAR_IN:
            if (!atOrAfterNewest) {
                const glm::vec3 p = Lerp(older.position, newer.position, t);
                SetSpeed(p, transform);
                transform.SetPosition(p);
                if (!IgnoreAngles) {
                    // In this mode the speed slot is read as angles: y is the yaw and x the bend
                    // handed to the animation.
                    const glm::vec3 a =
                        CircularLerp(older.speed, newer.speed, std::clamp(t, 0.f, 1.f));
                    transform.SetLocalEulerAngles(glm::vec3(0, a.y, 0));
                    _bendAnimationAngle = a.x;
                }
            }
            return;
        case ::InterpolationMode::INTERPOLATION:
            if (!atOrAfterNewest)
                PlainInterpolation(older, newer, t, transform);
            else
                Snap(transform);
            return;
        case ::InterpolationMode::BEZIER_CUBIC_IN_EX:
            if (!atOrAfterNewest)
                CubicInterpolation(older, newer, t, frameTime, transform);
            return;
        default:
            Snap(transform);
            return;
    }
}

void NetworkTransformInterpolation::SetSpeed(const glm::vec3& p,
                                             const engine::Transform& transform) {
    // The difference is per call, not per second, and is taken against the current position, so
    // this has to run before SetPosition.
    _interpolatedSpeed = p - transform.position();
    // A jump (a respawn, a teleport) is no speed.
    if (static_cast<int32_t>(std::fabs(_interpolatedSpeed.x) + std::fabs(_interpolatedSpeed.y) +
                             std::fabs(_interpolatedSpeed.z)) >= 5)
        _interpolatedSpeed = glm::vec3(0);
}

void NetworkTransformInterpolation::SmoothedInterpolation(const NetworkTransform& older,
                                                          const NetworkTransform& newer, float t,
                                                          int64_t playbackTime,
                                                          engine::Transform& transform) {
    const float tc = std::clamp(t, 0.0f, 1.0f);
    const glm::vec3 target = glm::mix(older.position, newer.position, tc);
    // Two blends in a row: first between the states by time, then from the last shown position
    // towards that target, which rounds off corners at the price of trailing a little.
    const glm::vec3 p = glm::mix(_lastPosition, target, kSmoothing);
    SetSpeed(p, transform);
    transform.SetPosition(p);
    _lastPosition = p;
    _lastPositionTimeStamp = playbackTime;
    if (IgnoreAngles)
        return;
    const glm::vec3 a = CircularLerp(older.speed, newer.speed, tc);
    // The last rotation is blended the short way too, so a yaw crossing 0/360 does not spin the
    // player round.
    const glm::vec3 r = CircularLerp(_lastRotation, a, kSmoothing);
    transform.SetLocalEulerAngles(glm::vec3(0, r.y, 0));
    _lastRotation = r;
    _bendAnimationAngle = r.x;
}

void NetworkTransformInterpolation::SmoothedExtrapolation(int64_t playbackTime, float frameTime,
                                                          engine::Transform& transform) {
    const NetworkTransform& newest = _states[0];
    const double s = (playbackTime - newest.timeStamp) / 1000.0;
    // Extrapolation ends after extrapolationForwardTime, and it needs two states to derive a
    // velocity; otherwise the player stays where the last frame put him.
    if (s >= extrapolationForwardTime / 1000.0 || _statesCount < 2)
        return;
    const NetworkTransform& second = _states[1];
    const glm::vec3 d = newest.position - second.position;
    const float dist = glm::length(d);
    const float dt = static_cast<float>((newest.timeStamp - second.timeStamp) / 1000.0);
    // Either value at zero would make a division below fail: no distance gives no direction, no
    // time gives no speed.
    if (Approximately(dist, 0) || Approximately(dt, 0)) {
        transform.SetPosition(newest.position);
        return;
    }
    const float v = dist / dt;
    // Carries the last movement on: from x 9 at 900 ms to x 10 at 1000 ms v is 10 per second, so
    // 50 ms later the target is x 10.5.
    glm::vec3 target = newest.position + (d / dist) * static_cast<float>(s) * v;
    // Only half the projected height change is kept, so a jump or fall is not carried on at full
    // rate: from 2 towards 3 the target is 2.5.
    target.y = glm::mix(newest.position.y, target.y, 0.5f);
    const glm::vec3 q = glm::mix(_lastPosition, target, std::min(v * frameTime, 1.0f));
    const glm::vec3 p = glm::mix(_lastPosition, q, kSmoothing);
    transform.SetPosition(p);
    _lastPosition = p;
    _lastPositionTimeStamp = playbackTime;
}

void NetworkTransformInterpolation::ExtrapolationOnNetworkTime(int64_t networkTime, float frameTime,
                                                               engine::Transform& transform) {
    const NetworkTransform& newest = _states[0];
    const double s = (networkTime - newest.timeStamp) / 1000.0;
    bool moved = false;
    if (s < extrapolationForwardTime / 1000.0 && _statesCount >= 2) {
        const NetworkTransform& second = _states[1];
        const glm::vec3 d = newest.position - second.position;
        const float dist = glm::length(d);
        const float dt = static_cast<float>((newest.timeStamp - second.timeStamp) / 1000.0);
        if (!Approximately(dist, 0) && !Approximately(dt, 0)) {
            const float v = dist / dt;
            const glm::vec3 target = newest.position + (d / dist) * static_cast<float>(s) * v;
            // Moves from the transform's own position rather than the shared last position; v *
            // frameTime acts as the blend share and is clamped at 1.
            transform.SetPosition(Lerp(transform.position(), target, v * frameTime));
            moved = true;
        }
    }
    // Too old, too few or unmoving states all end in the newest known position.
    if (!moved)
        transform.SetPosition(newest.position);
    if (!IgnoreAngles)
        transform.SetLocalEulerAngles(newest.rotation);
}

void NetworkTransformInterpolation::PlainInterpolation(const NetworkTransform& older,
                                                       const NetworkTransform& newer, float t,
                                                       engine::Transform& transform) {
    transform.SetPosition(Lerp(older.position, newer.position, t));
    if (!IgnoreAngles)
        transform.SetLocalEulerAngles(Lerp(older.rotation, newer.rotation, t));
}

void NetworkTransformInterpolation::CubicInterpolation(const NetworkTransform& older,
                                                       const NetworkTransform& newer, float t,
                                                       float frameTime,
                                                       engine::Transform& transform) {
    const glm::vec3 p0 = older.position;
    const glm::vec3 p1 = older.position + older.speed * frameTime / 3.0f;
    const glm::vec3 p2 = newer.position - newer.speed * frameTime / 3.0f;
    const glm::vec3 p3 = newer.position;
    const float u = 1 - t;
    // Cubic Bezier weights; they add up to 1, for example 1/8, 3/8, 3/8 and 1/8 at t 0.5.
    transform.SetPosition(u * u * u * p0 + 3 * t * u * u * p1 + 3 * t * t * u * p2 +
                          t * t * t * p3);
    if (!IgnoreAngles)
        transform.SetLocalEulerAngles(CircularLerp(older.rotation, newer.rotation, t));
}

void NetworkTransformInterpolation::Snap(engine::Transform& transform) {
    const NetworkTransform& newest = _states[0];
    transform.SetPosition(newest.position);
    if (!IgnoreAngles)
        transform.SetLocalEulerAngles(newest.rotation);
}
