#pragma once
// The member table of a component type: what the copy routines may read and
// write, by name, with a getter and a setter per member, as a property
// binding registry keeps them. A member is a public data field or a property
// with both accessors; a member holding a component (a link) is marked so
// the merge can follow it to the component's object. A type's table is
// registered once by the code that owns the type; the copy routines
// (component_copy.h) ignore a component whose type has no table.

#include <any>
#include <functional>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"

namespace engine {

struct ComponentMember {
    std::string name;
    bool property = false;  // a property rather than a data field
    bool constant = false;  // read, never written
    bool obsolete = false;  // left out of save, load and the debug text
    bool link = false;      // the value is a Component* (null when empty)
    std::function<std::any(const Component&)> get;
    // Empty for a read-only property.
    std::function<void(Component&, const std::any&)> set;
    std::any empty;  // the member's empty value: null, zero, false, ""

    bool Writable() const { return static_cast<bool>(set) && !constant; }
};

struct ComponentType {
    std::type_index type{typeid(void)};
    std::string name;
    bool collider = false;  // listed before the behaviours of an object
    std::function<Component*(GameObject&)> add;
    std::vector<ComponentMember> members;

    const ComponentMember* Find(const std::string& memberName) const;
};

class ComponentMembers {
public:
    template <class T>
    class Builder {
    public:
        explicit Builder(ComponentType& type) : type_(type) {}

        template <class V>
        Builder& Field(std::string name, V T::*member) {
            ComponentMember m;
            m.name = std::move(name);
            m.get = [member](const Component& c) {
                return std::any(static_cast<const T&>(c).*member);
            };
            m.set = [member](Component& c, const std::any& v) {
                if (const V* value = std::any_cast<V>(&v))
                    static_cast<T&>(c).*member = *value;
            };
            m.empty = V{};
            type_.members.push_back(std::move(m));
            return *this;
        }

        template <class C>
        Builder& Link(std::string name, Ref<C> T::*member) {
            ComponentMember m;
            m.name = std::move(name);
            m.link = true;
            m.get = [member](const Component& c) {
                return std::any(static_cast<Component*>((static_cast<const T&>(c).*member).Get()));
            };
            m.set = [member](Component& c, const std::any& v) {
                Component* const* value = std::any_cast<Component*>(&v);
                static_cast<T&>(c).*member = value ? dynamic_cast<C*>(*value) : nullptr;
            };
            m.empty = static_cast<Component*>(nullptr);
            type_.members.push_back(std::move(m));
            return *this;
        }

        // A property with a getter and, unless `setter` is null, a setter.
        template <class V>
        Builder& Property(std::string name, V (T::*getter)() const, void (T::*setter)(V)) {
            ComponentMember m;
            m.name = std::move(name);
            m.property = true;
            m.get = [getter](const Component& c) {
                return std::any((static_cast<const T&>(c).*getter)());
            };
            if (setter)
                m.set = [setter](Component& c, const std::any& v) {
                    if (const auto* value = std::any_cast<std::decay_t<V>>(&v))
                        (static_cast<T&>(c).*setter)(*value);
                };
            m.empty = std::decay_t<V>{};
            type_.members.push_back(std::move(m));
            return *this;
        }

        // The last member added is a constant or obsolete.
        Builder& Constant() {
            type_.members.back().constant = true;
            return *this;
        }
        Builder& Obsolete() {
            type_.members.back().obsolete = true;
            return *this;
        }
        Builder& Collider() {
            type_.collider = true;
            return *this;
        }

    private:
        ComponentType& type_;
    };

    // Registers (or replaces) the table of T.
    template <class T>
    static Builder<T> Register(std::string name) {
        ComponentType& type = Add(std::type_index(typeid(T)));
        type.name = std::move(name);
        type.collider = false;
        type.members.clear();
        type.add = [](GameObject& object) -> Component* { return object.AddComponent<T>(); };
        return Builder<T>(type);
    }

    static const ComponentType* Of(const Component& component);
    static const ComponentType* Of(std::type_index type);

private:
    static ComponentType& Add(std::type_index type);
};

}  // namespace engine
