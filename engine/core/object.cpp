/*
 * Gives each object a fresh id and a counted anchor that outlives it while a Ref still holds on,
 * and turns mangled type names into readable ones.
 */
#include "engine/core/object.h"

#include <cxxabi.h>

#include <atomic>
#include <cstdlib>

namespace engine {
namespace {
std::atomic<int64_t> g_nextId{1};
}

Object::Object() : anchor_(new detail::Anchor{this, 1}), id_(g_nextId++) {}
Object::Object(const Object&) : Object() {}

Object::~Object() {
    // Cleared before the object gives up its own count, because Release may delete the anchor.
    anchor_->target = nullptr;
    detail::Release(anchor_);
}

std::string DemangledTypeName(const std::type_info& type) {
    const char* mangled = type.name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string out = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    return out;
}

}  // namespace engine
