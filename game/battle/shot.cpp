/*
 * Holds one shot with its targets and optional trajectory, and converts it to and from the keyed
 * table used on the wire. Writing leaves out values that equal their defaults, and reading puts
 * those defaults back. Reading is strict: a missing required key, a value of another type, an
 * oversized list or a coordinate out of range rejects the whole shot. The two directions are not
 * mirror images, since damage and the critical flag are read but not written, and direction loses
 * precision because each component travels as one byte.
 */
#include "game/battle/shot.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "game/net/realtime/zarvo_codes.h"

namespace {

using engine::realtime::ObjectArray;
using engine::realtime::Table;
using engine::realtime::Value;
using PK = ZarvoParameterKeys;
using TK = ZarvoTransformKeys;

// About 1/127, the inverse of the scale QuantiseComponent applies.
constexpr float kInv127 = 0.007874016f;

Table PointTable(const glm::vec3& p) {
    return Table{{uint8_t{1}, p.x}, {uint8_t{2}, p.y}, {uint8_t{3}, p.z}};
}

// A float component: absent reads 0 unless required; another kind fails.
bool ReadComponent(const Table& t, uint8_t key, bool required, float& out, bool& present) {
    const Value* v = t.Find(key);
    if (!v) {
        out = 0;
        return !required;
    }
    const float* f = v->If<float>();
    // The negated <= also rejects NaN, which fails every comparison; a plain > test would let it
    // through.
    if (!f || !(std::fabs(*f) <= Shot::kMaxCoordinate))
        return false;
    out = *f;
    present = true;
    return true;
}

bool ReadPoint(const Value* value, bool componentsRequired, glm::vec3& out, bool& any) {
    if (!value)
        return false;
    const Table* t = value->If<Table>();
    if (!t)
        return false;
    // The flag any is only ever raised, never cleared, so the caller must start it at false. It
    // ends true if at least one component was present.
    return ReadComponent(*t, 1, componentsRequired, out.x, any) &&
           ReadComponent(*t, 2, componentsRequired, out.y, any) &&
           ReadComponent(*t, 3, componentsRequired, out.z, any);
}

// An optional value of exactly type T; false when present with another type.
template <class T>
bool ReadOptional(const Table& t, uint8_t key, std::optional<T>& out) {
    const Value* v = t.Find(key);
    if (!v)
        return true;
    const T* x = v->If<T>();
    if (!x)
        return false;
    out = *x;
    return true;
}

bool ReadTarget(const Value& value, ShotTarget& target) {
    const Table* t = value.If<Table>();
    if (!t)
        return false;
    const Value* id = t->Find(PK::TargetID);
    // The id is the one field a target cannot do without; the others fall back to 0 when absent.
    if (!id || !id->Is<int32_t>())
        return false;
    target.TargetID = id->As<int32_t>();
    std::optional<int32_t> stamp;
    std::optional<uint8_t> descriptor;
    std::optional<int16_t> health, energy;
    if (!ReadOptional(*t, static_cast<uint8_t>(PK::ItemTimeStamp), stamp) ||
        !ReadOptional(*t, static_cast<uint8_t>(PK::TargetTypeDescriptor), descriptor) ||
        !ReadOptional(*t, static_cast<uint8_t>(PK::HealthDamage), health) ||
        !ReadOptional(*t, static_cast<uint8_t>(PK::EnergyDamage), energy))
        return false;
    target.ItemTimeStamp = stamp.value_or(0);
    target.SetTargetTypeDescriptor(descriptor.value_or(0));
    target.HealthDamage = health.value_or(0);
    target.EnergyDamage = energy.value_or(0);
    return true;
}

}  // namespace

// Packs three enums into one byte: the type in bits 0-2, direct in bit 3 and the hit zone in bits
// 4-5. The enum values already sit at their bit positions, so masking is enough and no shift is
// needed. For example, 42 splits into type 2, direct 8 and zone 32. A new enum value outside its
// mask would be cut off silently.
uint8_t ShotTarget::TargetTypeDescriptor() const {
    return static_cast<uint8_t>((static_cast<uint8_t>(TargetType) & 7) |
                                (static_cast<uint8_t>(direct) & 8) |
                                (static_cast<uint8_t>(HitZone) & 48));
}

void ShotTarget::SetTargetTypeDescriptor(uint8_t descriptor) {
    TargetType = static_cast<ShotTargetType>(descriptor & 7);
    direct = static_cast<DirectTarget>(descriptor & 8);
    HitZone = static_cast<PlayerHitZone>(descriptor & 48);
}

Shot::Shot(const glm::vec3& origin, const glm::vec3& direction, uint8_t weaponType)
    : _origin(origin), _direction(direction), _weaponType(weaponType) {}

void Shot::Launch(const glm::vec3& startOrigin, const glm::vec3& startDirection,
                  int64_t launchTimeStamp, int64_t landingTimeStamp) {
    _startOrigin = startOrigin;
    _startDirection = startDirection;
    _timeStamp = launchTimeStamp;
    _landingTimeStamp = landingTimeStamp;
    _launchMode = LaunchModes::LAUNCH;
}

void Shot::addPoint(const glm::vec3& point) {
    if (!_trajectory)
        _trajectory.emplace();
    _trajectory->push_back(point);
}

void Shot::AddTarget(const ShotTarget& target) {
    if (!_targets)
        _targets.emplace();
    _targets->push_back(target);
    // Kept up to date here so that asking about player targets needs no scan; targets should be
    // added through this method for the flag to hold.
    if (target.TargetType == ShotTargetType::PLAYER)
        _hasPlayerTargets = true;
}

const ShotTarget* Shot::GetTarget() const {
    return HasTargets() ? &_targets->front() : nullptr;
}

ShotTarget* Shot::GetTarget() {
    return HasTargets() ? &_targets->front() : nullptr;
}

void Shot::ClearTargets() {
    if (_targets)
        _targets->clear();
    _hasPlayerTargets = false;
}

// Maps -1..1 onto 0..254 with 0 at 127, so -1 gives 0 and 1 gives 254. An input of 0.5 scales to
// 190.5 and becomes 190.
uint8_t Shot::QuantiseComponent(float c) {
    // Nearest byte, halves to even, in single precision.
    const float scaled = c * 127.0f + 127.0f;
    const float rounded = std::nearbyint(scaled);
    // Catches NaN as well as negatives. Both limits must be applied before the cast, because
    // converting an out-of-range float to an integer is undefined.
    if (!(rounded >= 0.0f))
        return 0;
    if (rounded > 255.0f)
        return 255;
    return static_cast<uint8_t>(rounded);
}

float Shot::DequantiseComponent(uint8_t b) {
    return static_cast<float>(static_cast<int32_t>(b) - 127) * kInv127;
}

Table Shot::ToHashtable() const {
    Table table;
    table.Set(TK::Position, PointTable(_origin));
    glm::vec3 n{0};
    const float length = glm::length(_direction);
    // A near-zero direction is not divided by its length; n stays zero and each component is sent
    // as 127, which decodes back to 0.
    if (length > 0.00001f)
        n = _direction / length;
    table.Set(TK::Rotation, Table{{TK::NormalX, QuantiseComponent(n.x)},
                                  {TK::NormalY, QuantiseComponent(n.y)},
                                  {TK::NormalZ, QuantiseComponent(n.z)}});
    // -1 means no landing time. The start point is written only along with a landing time, and
    // FromHashtable requires it whenever that time is present.
    if (_landingTimeStamp != -1) {
        table.Set(TK::LandingTimestamp, Value(static_cast<int64_t>(_landingTimeStamp)));
        table.Set(TK::Start, PointTable(_startOrigin));
    }
    table.Set(PK::WeaponType, _weaponType);
    table.Set(TK::Timestamp, Value(static_cast<int64_t>(_timeStamp)));
    if (_trajectory) {
        ObjectArray points;
        points.reserve(_trajectory->size());
        for (const glm::vec3& p : *_trajectory)
            points.emplace_back(PointTable(p));
        table.Set(TK::Trajectory, std::move(points));
    }
    if (_launchMode != LaunchModes::SHOT)
        table.Set(TK::Launch, static_cast<uint8_t>(_launchMode));
    if (_targets) {
        ObjectArray targets;
        for (const ShotTarget& target : *_targets) {
            // Gates and walls are kept in the shot but not sent. If nothing else was hit, the
            // Targets key is left out altogether.
            if (target.TargetType == ShotTargetType::GATES ||
                target.TargetType == ShotTargetType::WALLS)
                continue;
            Table t;
            t.Set(PK::TargetID, target.TargetID);
            // Both 0 and -1 are omitted, so a stamp of -1 reads back as 0. Other stamps are sent
            // as their low 32 bits.
            if (target.ItemTimeStamp != 0 && target.ItemTimeStamp != -1)
                t.Set(PK::ItemTimeStamp,
                      static_cast<int32_t>(static_cast<uint32_t>(target.ItemTimeStamp)));
            if (const uint8_t descriptor = target.TargetTypeDescriptor(); descriptor != 0)
                t.Set(PK::TargetTypeDescriptor, descriptor);
            targets.emplace_back(std::move(t));
        }
        if (!targets.empty())
            table.Set(PK::Targets, std::move(targets));
    }
    return table;
}

// Builds the shot step by step and returns nullopt at the first failed read, so a caller never
// sees a partly filled one. Position, Rotation and WeaponType must be present.
std::optional<Shot> Shot::FromHashtable(const Table& table) {
    glm::vec3 origin{0};
    bool hasOrigin = false;
    // The position table itself is required but its components are not; hasOrigin tells a real
    // origin from one filled with zeros.
    if (!ReadPoint(table.Find(TK::Position), false, origin, hasOrigin))
        return std::nullopt;

    const Value* rotation = table.Find(TK::Rotation);
    const Table* rot = rotation ? rotation->If<Table>() : nullptr;
    if (!rot)
        return std::nullopt;
    glm::vec3 direction{0};
    bool hasDirection = false;
    for (int i = 0; i < 3; ++i) {
        std::optional<uint8_t> b;
        // Keys 19, 20 and 21 fill x, y and z in turn.
        if (!ReadOptional(*rot, static_cast<uint8_t>(19 + i), b))
            return std::nullopt;
        hasDirection = hasDirection || b.has_value();
        // An absent component counts as byte 0, which decodes to about -1 rather than 0.
        // hasDirection stays false only when all three are absent.
        direction[i] = DequantiseComponent(b.value_or(0));
    }

    const Value* weapon = table.Find(PK::WeaponType);
    if (!weapon || !weapon->Is<uint8_t>())
        return std::nullopt;

    Shot shot(origin, direction, weapon->As<uint8_t>());
    shot._hasOrigin = hasOrigin;
    shot._hasDirection = hasDirection;

    std::optional<bool> crit;
    if (!ReadOptional(table, static_cast<uint8_t>(TK::CriticalHit), crit))
        return std::nullopt;
    shot._crit = crit.value_or(false);

    if (const Value* targets = table.Find(PK::Targets)) {
        const ObjectArray* list = targets->If<ObjectArray>();
        // The size is checked before any entry is read, which bounds the work and memory a single
        // message can cost.
        if (!list || list->size() > kMaxTargets)
            return std::nullopt;
        for (const Value& entry : *list) {
            ShotTarget target;
            if (!ReadTarget(entry, target))
                return std::nullopt;
            // Going through AddTarget also sets the player-target flag.
            shot.AddTarget(target);
        }
    }

    std::optional<int64_t> stamp;
    if (!ReadOptional(table, static_cast<uint8_t>(TK::Timestamp), stamp))
        return std::nullopt;
    shot._timeStamp = stamp.value_or(0);

    std::optional<int64_t> landing;
    if (!ReadOptional(table, static_cast<uint8_t>(TK::LandingTimestamp), landing))
        return std::nullopt;
    // A landing time alone marks the shot as a launch. The start direction is not part of the
    // table, so it is zeroed.
    if (landing) {
        bool any = false;
        if (!ReadPoint(table.Find(TK::Start), false, shot._startOrigin, any))
            return std::nullopt;
        shot._landingTimeStamp = *landing;
        shot._startDirection = glm::vec3(0);
        shot._launchMode = LaunchModes::LAUNCH;
    }

    std::optional<uint8_t> launch;
    if (!ReadOptional(table, static_cast<uint8_t>(TK::Launch), launch))
        return std::nullopt;
    // Must come after the landing step, because an explicit launch mode overrides the one implied
    // there.
    if (launch)
        shot._launchMode = static_cast<LaunchModes>(*launch);

    if (const Value* trajectory = table.Find(TK::Trajectory)) {
        const ObjectArray* list = trajectory->If<ObjectArray>();
        if (!list || list->size() > kMaxTrajectoryPoints)
            return std::nullopt;
        // Created even for an empty list, so an empty trajectory stays distinct from none and is
        // written out again by ToHashtable.
        shot._trajectory.emplace();
        for (const Value& entry : *list) {
            glm::vec3 p{0};
            bool any = false;
            // Unlike the origin, a trajectory point must carry all three components.
            if (!ReadPoint(&entry, true, p, any))
                return std::nullopt;
            shot._trajectory->push_back(p);
        }
    }
    return shot;
}
