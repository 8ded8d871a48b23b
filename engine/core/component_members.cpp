#include "engine/core/component_members.h"

#include <memory>
#include <unordered_map>

namespace engine {
namespace {

// Type metadata, filled once by the owners of the types and the same on
// every fill, so it survives the statics' reset.
std::unordered_map<std::type_index, std::unique_ptr<ComponentType>>& Table() {
    static std::unordered_map<std::type_index, std::unique_ptr<ComponentType>> table;
    return table;
}

}  // namespace

const ComponentMember* ComponentType::Find(const std::string& memberName) const {
    for (const ComponentMember& m : members)
        if (m.name == memberName)
            return &m;
    return nullptr;
}

ComponentType& ComponentMembers::Add(std::type_index type) {
    std::unique_ptr<ComponentType>& entry = Table()[type];
    if (!entry) {
        entry = std::make_unique<ComponentType>();
        entry->type = type;
    }
    return *entry;
}

const ComponentType* ComponentMembers::Of(std::type_index type) {
    auto it = Table().find(type);
    return it == Table().end() ? nullptr : it->second.get();
}

const ComponentType* ComponentMembers::Of(const Component& component) {
    return Of(std::type_index(typeid(component)));
}

}  // namespace engine
