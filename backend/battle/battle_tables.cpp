/*
 * Turns the loosely typed tables clients send for movement, shots and sign-in into checked
 * structs, and builds the tables sent back out. The readers go key by key, and a wrong type or a
 * missing required key ends the read with nullopt, so a caller gets a whole struct or none. A shot
 * passes through ReadShot, can be trimmed by KeepOncePerPellet, and leaves through ShotEcho, which
 * writes from the struct's fields and so carries no key the reader did not know. The functions
 * share no state.
 */
#include "backend/battle/battle_tables.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "backend/battle/battle_protocol.h"

namespace backend::battle {
namespace {

using engine::realtime::ObjectArray;
using engine::realtime::Table;
using engine::realtime::Value;

// Returns false so a bool reader can return the call itself; readers that return an optional use
// the comma operator to set the text and still yield nullopt. A null error pointer drops the text.
bool Fail(std::string* error, std::string why) {
    if (error)
        *error = std::move(why);
    return false;
}

// An optional finite float; false on a wrong type or a non-finite value.
bool OptionalFloat(const Table& t, uint8_t key, float& out, bool& present, std::string* error) {
    // An absent key succeeds and leaves out at the caller's default. A refused value leaves out
    // untouched too, though present is already true by then.
    const Value* v = t.Find(key);
    present = v != nullptr;
    if (!v)
        return true;
    const float* f = v->If<float>();
    if (!f || !std::isfinite(*f))
        return Fail(error, "key " + std::to_string(key) + " is not a finite float");
    out = *f;
    return true;
}

// Tells an absent key, which succeeds with out unchanged, from one holding another type, which
// fails. Callers choose the default afterwards with value_or.
template <class T>
bool Optional(const Table& t, uint8_t key, std::optional<T>& out, std::string* error) {
    const Value* v = t.Find(key);
    if (!v)
        return true;
    const T* typed = v->If<T>();
    if (!typed)
        return Fail(error, "key " + std::to_string(key) + " has the wrong type");
    out = *typed;
    return true;
}

}  // namespace

std::optional<TransformIn> ReadTransform(const Table& t, std::string* error) {
    TransformIn in;
    bool present = false;
    // Indexed by key - 1 below, which relies on the position keys being 1, 2 and 3.
    float* position[3] = {&in.position.x, &in.position.y, &in.position.z};
    for (uint8_t key = tf::kX; key <= tf::kZ; ++key) {
        if (!OptionalFloat(t, key, *position[key - 1], present, error))
            return std::nullopt;
        if (!present)
            return Fail(error, "key " + std::to_string(key) + " is missing"), std::nullopt;
    }
    // The rotation keys fill the speed fields here. For x and y the present flag is overwritten
    // and ignored, so an absent one keeps its default, while z and rot record whether they came.
    if (!OptionalFloat(t, tf::kRotationX, in.speed.x, present, error) ||
        !OptionalFloat(t, tf::kRotationY, in.speed.y, present, error) ||
        !OptionalFloat(t, tf::kRotationZ, in.speed.z, in.hasSpeedZ, error) ||
        !OptionalFloat(t, tf::kRot, in.rot, in.hasRot, error) ||
        !Optional(t, tf::kTimeStamp, in.timeStamp, error) ||
        !Optional(t, key::kLag, in.lag, error) || !Optional(t, key::kPing, in.ping, error))
        return std::nullopt;
    return in;
}

// A null value fails like any non-table, so callers can pass the result of Find directly. With
// components optional, a table holding just key 1 = 5.0 gives (5, 0, 0); with them required it is
// refused.
std::optional<glm::vec3> ReadPoint(const Value* value, bool componentsRequired,
                                   std::string* error) {
    const Table* t = value ? value->If<Table>() : nullptr;
    if (!t)
        return Fail(error, "a point is not a table"), std::nullopt;
    glm::vec3 p{0};
    float* parts[3] = {&p.x, &p.y, &p.z};
    for (uint8_t key = 1; key <= 3; ++key) {
        bool present = false;
        if (!OptionalFloat(*t, key, *parts[key - 1], present, error))
            return std::nullopt;
        if (!present && componentsRequired)
            return Fail(error, "a point lacks a component"), std::nullopt;
    }
    return p;
}

std::optional<ShotIn> ReadShot(const Table& t, std::string* error) {
    ShotIn s;
    auto origin = ReadPoint(t.Find(shot::kPosition), false, error);
    if (!origin)
        return std::nullopt;
    s.origin = *origin;
    const Table* rotation = t.GetIf<Table>(shot::kRotation);
    if (!rotation)
        return Fail(error, "key 12 is missing or not a table"), std::nullopt;
    // A missing normal byte keeps the struct's default; a present one must be a byte.
    for (uint8_t i = 0; i < 3; ++i) {
        const Value* v = rotation->Find(static_cast<uint8_t>(shot::kNormalX + i));
        if (!v)
            continue;
        const uint8_t* b = v->If<uint8_t>();
        if (!b)
            return Fail(error, "a normal is not a byte"), std::nullopt;
        s.direction[i] = *b;
    }
    const uint8_t* type = t.GetIf<uint8_t>(shot::kWeaponType);
    if (!type)
        return Fail(error, "key 91 is missing or not a byte"), std::nullopt;
    s.weaponType = *type;
    // Read into temporaries because absence has to be seen before a default is applied. The
    // critical flag is checked for type and then dropped, as ShotEcho takes its own from the
    // caller.
    std::optional<int64_t> stamp;
    std::optional<uint8_t> launch;
    std::optional<bool> crit;
    if (!Optional(t, shot::kTimestamp, stamp, error) ||
        !Optional(t, shot::kLandingTimestamp, s.landingTimeStamp, error) ||
        !Optional(t, shot::kLaunch, launch, error) || !Optional(t, shot::kCriticalHit, crit, error))
        return std::nullopt;
    s.timeStamp = stamp.value_or(0);
    // A landing time makes the start point's table mandatory and presets the launch mode. An
    // explicit launch key must be applied after this, or the preset would overwrite it.
    if (s.landingTimeStamp) {
        auto start = ReadPoint(t.Find(shot::kStart), false, error);
        if (!start)
            return std::nullopt;
        s.start = *start;
        s.launchMode = kLaunchLaunch;
    }
    if (launch)
        s.launchMode = *launch;
    if (const Value* targets = t.Find(shot::kTargets)) {
        const ObjectArray* list = targets->If<ObjectArray>();
        // The length is checked before the loop, so an overlong array costs no parsing or
        // allocation here.
        if (!list || list->size() > kMaxShotTargets)
            return Fail(error, "key 86 is not a short array"), std::nullopt;
        for (const Value& entry : *list) {
            const Table* target = entry.If<Table>();
            const int32_t* id = target ? target->GetIf<int32_t>(shot::kTargetId) : nullptr;
            if (!id)
                return Fail(error, "a target lacks its id"), std::nullopt;
            ShotTargetIn in;
            in.targetId = *id;
            std::optional<int32_t> item;
            std::optional<uint8_t> descriptor;
            // The sender's damage figures must have the right type but are not stored; ShotEcho
            // writes the damage its caller passes in.
            std::optional<int16_t> health, energy;
            if (!Optional(*target, shot::kItemTimeStamp, item, error) ||
                !Optional(*target, shot::kDescriptor, descriptor, error) ||
                !Optional(*target, shot::kHealthDamage, health, error) ||
                !Optional(*target, shot::kEnergyDamage, energy, error))
                return std::nullopt;
            in.itemTimeStamp = item.value_or(0);
            // Keeps the low six bits: a descriptor of 200 becomes 8.
            in.descriptor = static_cast<uint8_t>(descriptor.value_or(0) & 63);
            s.targets.push_back(in);
        }
    }
    if (const Value* trajectory = t.Find(shot::kTrajectory)) {
        const ObjectArray* list = trajectory->If<ObjectArray>();
        if (!list || list->size() > kMaxTrajectoryPoints)
            return Fail(error, "key 15 is not a short array"), std::nullopt;
        // Set even for an empty array, so the echo can tell an empty trajectory from an absent
        // one.
        s.hasTrajectory = true;
        for (const Value& point : *list) {
            auto p = ReadPoint(&point, true, error);
            if (!p)
                return std::nullopt;
            s.trajectory.push_back(*p);
        }
    }
    return s;
}

std::optional<std::pair<uint32_t, std::string>> ReadConnectData(const Value* value) {
    const Table* table = value ? value->If<Table>() : nullptr;
    const int32_t* id = table ? table->GetIf<int32_t>(key::kAuthId) : nullptr;
    const std::string* k = table ? table->GetIf<std::string>(key::kAuthKey) : nullptr;
    // Zero and negative ids are refused before the cast, which would turn -1 into 4294967295.
    if (!id || !k || *id <= 0)
        return std::nullopt;
    return std::pair{static_cast<uint32_t>(*id), *k};
}

// Keeps the earliest player entries and returns how many were removed. A pellet count below 1
// counts as 1.
size_t KeepOncePerPellet(ShotIn& s, int32_t pellets) {
    const auto most = static_cast<size_t>(std::max(pellets, 1));
    std::vector<std::pair<int32_t, size_t>> seen;
    size_t all = 0;
    const size_t before = s.targets.size();
    std::erase_if(s.targets, [&](const ShotTargetIn& t) {
        // Targets that are not players stay and use up no pellets.
        if (t.Type() != kTargetPlayer)
            return false;
        auto it = std::find_if(seen.begin(), seen.end(),
                               [&](const auto& e) { return e.first == t.targetId; });
        if (it == seen.end())
            it = seen.insert(seen.end(), {t.targetId, 0});
        // With one pellet each player counts once, but several players may be hit: A, A, B keeps A
        // and B. With more, the total is capped as well: 8 pellets against six entries of A, then
        // five of B, keep six and two, and return 3.
        if (it->second >= most || (most > 1 && all >= most))
            return true;
        ++it->second;
        ++all;
        return false;
    });
    return before - s.targets.size();
}

Table PointTable(const glm::vec3& p) {
    return Table{{tf::kX, p.x}, {tf::kY, p.y}, {tf::kZ, p.z}};
}

// Yaw goes out under two keys and no z rotation is written. These rotation keys carry angles here,
// whereas ReadTransform stores the same keys as speed.
Table TransformTable(const glm::vec3& position, float pitch, float yaw) {
    return Table{{tf::kX, position.x},    {tf::kY, position.y},  {tf::kZ, position.z},
                 {tf::kRotationX, pitch}, {tf::kRotationY, yaw}, {tf::kRot, yaw}};
}

// Damage is matched to targets by index, so any trimming of the targets has to happen before the
// damage list is made, or figures would land on the wrong target.
Table ShotEcho(const ShotIn& s, const std::vector<TargetDamage>& damage, bool critical) {
    Table t{{shot::kPosition, PointTable(s.origin)},
            {shot::kRotation, Table{{shot::kNormalX, s.direction[0]},
                                    {shot::kNormalY, s.direction[1]},
                                    {shot::kNormalZ, s.direction[2]}}}};
    if (s.landingTimeStamp) {
        t.Set(shot::kLandingTimestamp, *s.landingTimeStamp);
        t.Set(shot::kStart, PointTable(s.start));
    }
    t.Set(shot::kWeaponType, s.weaponType);
    t.Set(shot::kTimestamp, s.timeStamp);
    if (s.hasTrajectory) {
        ObjectArray points;
        points.reserve(s.trajectory.size());
        for (const glm::vec3& p : s.trajectory)
            points.emplace_back(PointTable(p));
        t.Set(shot::kTrajectory, std::move(points));
    }
    if (s.launchMode != kLaunchShot)
        t.Set(shot::kLaunch, s.launchMode);
    if (!s.targets.empty()) {
        ObjectArray targets;
        targets.reserve(s.targets.size());
        for (size_t i = 0; i < s.targets.size(); ++i) {
            const ShotTargetIn& in = s.targets[i];
            Table target{{shot::kTargetId, in.targetId}};
            // 0 is also what ReadShot stores for an absent stamp, so such a target goes out
            // without the key.
            if (in.itemTimeStamp != 0 && in.itemTimeStamp != -1)
                target.Set(shot::kItemTimeStamp, static_cast<int32_t>(in.itemTimeStamp));
            if (in.descriptor != 0)
                target.Set(shot::kDescriptor, in.descriptor);
            // A damage list shorter than the targets gives the rest a default TargetDamage instead
            // of reading past its end.
            const TargetDamage d = i < damage.size() ? damage[i] : TargetDamage{};
            target.Set(shot::kHealthDamage, d.health);
            target.Set(shot::kEnergyDamage, d.energy);
            targets.emplace_back(std::move(target));
        }
        t.Set(shot::kTargets, std::move(targets));
    }
    t.Set(shot::kCriticalHit, critical);
    return t;
}

}  // namespace backend::battle
