/*
 * Turns transforms and bare positions into byte-keyed tables and back, and refuses a whole
 * received record when one field is bad. Writing and reading are not mirror images: angles travel
 * in the speed slot, while rotation is never written and is filled from key 7 alone on reading.
 * Both FromTransform overloads fill one static record, so a second call overwrites what the first
 * returned.
 */
#include "game/battle/network_transform.h"

#include <cmath>

#include "engine/core/transform.h"

namespace {

using engine::realtime::Table;
using engine::realtime::Value;

// Present and a finite float, or absent (fallback); false for anything else.
bool ReadFloat(const Table& table, uint8_t key, bool required, float& out) {
    const Value* value = table.Find(key);
    if (!value) {
        out = 0;
        return !required;
    }
    const float* f = value->If<float>();
    // A NaN let through would make both comparisons in IsDifferent false, and a broken position
    // would pass for an unchanged one.
    if (!f || !std::isfinite(*f))
        return false;
    out = *f;
    return true;
}

NetworkTransform& Shared() {
    static NetworkTransform shared;
    return shared;
}

}  // namespace

void NetworkTransform::WriteTo(Table& table, bool sendHeight) const {
    table.Set(uint8_t{1}, position.x);
    table.Set(uint8_t{2}, position.y);
    table.Set(uint8_t{3}, position.z);
    table.Set(uint8_t{4}, speed.x);
    table.Set(uint8_t{5}, speed.y);
    // Without the flag the key is left out, not sent as 0; the reader then fills in 0. An entry
    // already in a reused table is not removed.
    if (sendHeight)
        table.Set(uint8_t{6}, speed.z);
    table.Set(uint8_t{8}, timeStamp);
}

Table NetworkTransform::ToHashtable(bool sendHeight) const {
    Table table;
    WriteTo(table, sendHeight);
    return table;
}

std::optional<NetworkTransform> NetworkTransform::FromHashtable(const Table& table) {
    NetworkTransform t;
    float yaw = 0;
    if (!ReadFloat(table, 1, true, t.position.x) || !ReadFloat(table, 2, true, t.position.y) ||
        !ReadFloat(table, 3, true, t.position.z) || !ReadFloat(table, 4, false, t.speed.x) ||
        !ReadFloat(table, 5, false, t.speed.y) || !ReadFloat(table, 6, false, t.speed.z) ||
        !ReadFloat(table, 7, false, yaw))
        return std::nullopt;
    // A missing stamp is accepted and leaves timeStamp at 0, unlike one of the wrong type.
    if (const Value* stamp = table.Find(uint8_t{8})) {
        const int64_t* ms = stamp->If<int64_t>();
        if (!ms)
            return std::nullopt;
        t.timeStamp = *ms;
    }
    t.rotation = glm::vec3(0, yaw, 0);
    return t;
}

Table NetworkTransform::Vector3ToHashtable(const glm::vec3& v) {
    return Table{{uint8_t{1}, v.x}, {uint8_t{2}, v.y}, {uint8_t{3}, v.z}};
}

std::optional<glm::vec3> NetworkTransform::HashtableToVector3(const Table& table) {
    glm::vec3 v;
    if (!ReadFloat(table, 1, true, v.x) || !ReadFloat(table, 2, true, v.y) ||
        !ReadFloat(table, 3, true, v.z))
        return std::nullopt;
    return v;
}

// Neither overload touches timeStamp: the record keeps the stamp of its last use until the caller
// sets a new one.
NetworkTransform& NetworkTransform::FromTransform(const engine::Transform& transform) {
    NetworkTransform& shared = Shared();
    shared.position = transform.position();
    shared.speed = glm::vec3(0);
    shared.rotation = transform.localEulerAngles();
    return shared;
}

NetworkTransform& NetworkTransform::FromTransform(const engine::Transform& transform,
                                                  const glm::quat& rotation) {
    NetworkTransform& shared = Shared();
    shared.position = transform.position();
    // The angles go into speed because keys 4 and 5 are written from there. The third angle lands
    // in speed.z, which key 6 carries when the height is sent.
    shared.speed = engine::EulerFromQuaternion(rotation);
    return shared;
}

NetworkTransform NetworkTransform::FromPoint(const glm::vec3& position, const glm::vec3& angle,
                                             const glm::vec3& speed) {
    NetworkTransform t;
    t.position = position;
    t.rotation = angle;
    t.speed = speed;
    return t;
}

// Speed is not applied, so angles held in that slot do not reach the transform.
void NetworkTransform::Update(engine::Transform& transform) const {
    transform.SetPosition(position);
    transform.SetLocalEulerAngles(rotation);
}

// One accuracy serves both distance and angles: at 0.5, a move of 0.6 alone is enough, and so is a
// turn of 0.6.
bool NetworkTransform::IsDifferent(const engine::Transform& transform, float accuracy) const {
    return glm::distance(position, transform.position()) > accuracy ||
           glm::distance(rotation, transform.localEulerAngles()) > accuracy;
}
