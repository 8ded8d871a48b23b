#include "engine/core/object.h"

#include <atomic>

namespace engine {
namespace {
std::atomic<int64_t> g_nextId{1};
}

Object::Object() : anchor_(new detail::Anchor{this, 1}), id_(g_nextId++) {}
Object::Object(const Object&) : Object() {}

Object::~Object() {
    anchor_->target = nullptr;
    detail::Release(anchor_);
}

}  // namespace engine
