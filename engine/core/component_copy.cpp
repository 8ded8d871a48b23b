/*
 * Copies, merges, saves and empties component values through the member table that
 * ComponentMembers::Of gives for a component's type; a component without a table has no values
 * copied, saved or reset. MergeObject takes the longest path: it lists the source's components,
 * finds or adds a counterpart on the target, and has CopyComponentLinks hand each linked component
 * to a callback that reuses or clones the child it sits on. Save, load and reset share one map of
 * values that outlives the calls.
 */
#include "engine/core/component_copy.h"

#include <algorithm>
#include <typeindex>

#include "engine/core/component_members.h"
#include "engine/core/log.h"
#include "engine/core/statics.h"
#include "engine/core/transform.h"

namespace engine::component_copy {
namespace {

// The key is the member name alone, without type or object, so saving two components that both
// have a member of one name keeps only the later value.
std::map<std::string, std::any>& Saved() {
    static std::map<std::string, std::any> saved;
    static const StaticReset reset{"ReflectionHelper.savedConfiguration", [] { saved.clear(); }};
    return saved;
}

// The copy routines never touch the object's tag, whatever a table says.
bool Copyable(const ComponentMember& m) {
    return m.Writable() && m.name != "tag";
}

// typeid on a reference gives the dynamic type, so a derived component does not match its base.
// The copy routines rely on this, as they use one table's getters and setters on both components.
bool SameType(const Component& a, const Component& b) {
    return std::type_index(typeid(a)) == std::type_index(typeid(b));
}

Component* ComponentOfType(const GameObject& object, const Component& like) {
    for (size_t i = 0; i < object.componentCount(); ++i) {
        Component* c = object.GetComponentAt(i);
        if (c && SameType(*c, like))
            return c;
    }
    return nullptr;
}

// Null when the object has no such component and the type has no table or no way to be added;
// callers must check.
Component* TakeOrAdd(GameObject& object, const Component& like) {
    if (Component* c = ComponentOfType(object, like))
        return c;
    const ComponentType* type = ComponentMembers::Of(like);
    return type && type->add ? type->add(object) : nullptr;
}

Component* LinkedValue(const ComponentMember& m, const Component& c) {
    const std::any v = m.get(c);
    // The pointer form of any_cast gives null instead of throwing when the value is of another
    // type. It needs exactly Component*, so a value stored as a derived pointer counts as no link,
    // just like an empty one.
    Component* const* value = std::any_cast<Component*>(&v);
    return value ? *value : nullptr;
}

// `original`'s copy on a copied object: the same place in its list.
Component* SameComponentIn(const GameObject& copy, const Component& original) {
    // Matching by position rather than type tells apart several components of one type: the third
    // on the original's object maps to the third on the copy.
    const GameObject* from = original.gameObject();
    for (size_t i = 0; i < from->componentCount() && i < copy.componentCount(); ++i)
        if (from->GetComponentAt(i) == &original)
            return copy.GetComponentAt(i);
    return nullptr;
}

// A copy of `linked`'s object under `under`, named as the original.
Component* CopyLinkedObject(Component& linked, GameObject& under) {
    GameObject* copy = Instantiate(linked.gameObject(), under.transform(), false);
    // The copy must bear the original's name, since FindInTransform looks for it by name when a
    // later link leads to the same object.
    copy->SetName(linked.gameObject()->name());
    return SameComponentIn(*copy, linked);
}

// Visits descendants only, inactive ones included; the caller adds the root's own components.
void CollectBehaviours(const Transform& t, std::vector<Component*>& out) {
    for (Transform* child : t.children()) {
        const GameObject* o = child->gameObject();
        for (size_t i = 0; i < o->componentCount(); ++i) {
            Component* c = o->GetComponentAt(i);
            const ComponentType* type = c ? ComponentMembers::Of(*c) : nullptr;
            if (c && !(type && type->collider))
                out.push_back(c);
        }
        CollectBehaviours(*child, out);
    }
}

void CollectColliders(const Transform& t, std::vector<Component*>& out) {
    for (Transform* child : t.children()) {
        const GameObject* o = child->gameObject();
        // Skips the whole subtree, which loses nothing: no descendant of an inactive object is
        // active in the hierarchy.
        if (!o->activeInHierarchy())
            continue;
        for (size_t i = 0; i < o->componentCount(); ++i) {
            Component* c = o->GetComponentAt(i);
            const ComponentType* type = c ? ComponentMembers::Of(*c) : nullptr;
            if (type && type->collider)
                out.push_back(c);
        }
        CollectColliders(*child, out);
    }
}

}  // namespace

void CopyComponent(const Component& from, Component& to,
                   const std::function<void(Component*)>& onLink) {
    const ComponentType* type = ComponentMembers::Of(from);
    if (!type || !SameType(from, to))
        return;
    for (const ComponentMember& m : type->members) {
        if (!Copyable(m))
            continue;
        m.set(to, m.get(from));
        // A link is copied as it is, so both components now refer to the same one. The callback
        // gets the value read back from `to`, after the setter has run.
        if (m.link && onLink)
            if (Component* now = LinkedValue(m, to))
                onLink(now);
    }
}

void CopyComponentLinks(const Component& from, Component& to,
                        const std::function<Component*(Component*)>& handler) {
    const ComponentType* type = ComponentMembers::Of(from);
    if (!type || !handler || !SameType(from, to))
        return;
    for (const ComponentMember& m : type->members) {
        if (!m.link || !Copyable(m))
            continue;
        // An empty link in `from` is skipped, so `to` keeps what it had there. A null returned by
        // the handler, however, is written.
        if (Component* linked = LinkedValue(m, from))
            m.set(to, std::any(handler(linked)));
    }
}

Component* CopyComponentTo(const Component& original, GameObject& destination) {
    const ComponentType* type = ComponentMembers::Of(original);
    if (!type || !type->add)
        return nullptr;
    Component* copy = type->add(destination);
    CopyComponent(original, *copy);
    return copy;
}

void CopyComponentWithLinks(const Component& from, Component& to) {
    const ComponentType* type = ComponentMembers::Of(from);
    if (!type || !SameType(from, to))
        return;
    for (const ComponentMember& m : type->members) {
        if (!Copyable(m))
            continue;
        Component* linked = m.link ? LinkedValue(m, from) : nullptr;
        // Plain values and empty links take the ordinary copy, so an empty link also clears the
        // one in `to`, unlike in CopyComponentLinks.
        if (!linked) {
            m.set(to, m.get(from));
            continue;
        }
        Transform* existing = nullptr;
        FindInTransform(*to.transform(), linked->gameObject()->name(), existing);
        m.set(to, std::any(existing ? linked : CopyLinkedObject(*linked, *to.gameObject())));
    }
}

std::vector<Component*> GetAllComponents(const GameObject& object, bool everywhere) {
    std::vector<Component*> colliders;
    std::vector<Component*> behaviours;
    for (size_t i = 0; i < object.componentCount(); ++i) {
        Component* c = object.GetComponentAt(i);
        if (!c)
            continue;
        const ComponentType* type = ComponentMembers::Of(*c);
        (type && type->collider ? colliders : behaviours).push_back(c);
    }
    if (everywhere) {
        CollectColliders(*object.transform(), colliders);
        CollectBehaviours(*object.transform(), behaviours);
    }
    // Behaviours are appended after the colliders, an order MergeObject builds on when it reverses
    // the list.
    colliders.insert(colliders.end(), behaviours.begin(), behaviours.end());
    return colliders;
}

void ComponentsState(GameObject& object, bool enable, bool inHierarchy) {
    for (Component* c : GetAllComponents(object, inHierarchy))
        c->SetEnabled(enable);
}

void FindInTransform(const Transform& transform, const std::string& name, Transform*& found) {
    for (Transform* child : transform.children()) {
        if (child->gameObject()->name() == name) {
            found = child;
            // Ends the search of this level only. With children A (holding an X) and then X, the
            // inner X is found first and the direct X replaces it; with X before A, the loop stops
            // at the direct X and A is not searched.
            break;
        }
        FindInTransform(*child, name, found);
    }
}

void SyncWithSceneObject(const GameObject& object, std::vector<Component*>& components) {
    for (Component* c : GetAllComponents(object, false))
        if (std::find(components.begin(), components.end(), c) == components.end())
            components.push_back(c);
}

void MergeObject(GameObject& target, GameObject& source) {
    // A link to a component of another object (a child of the source) is
    // followed: one copy of that object per name under the target.
    const auto link = [&](Component* cmp) -> Component* {
        if (!cmp || cmp->gameObject() == &source)
            return cmp;
        Transform* found = nullptr;
        FindInTransform(*target.transform(), cmp->gameObject()->name(), found);
        if (found) {
            Log::Info("{0} already linked", found->gameObject()->name());
            // Null when the child of that name has no component of the linked type; the target's
            // member is then set to null.
            return ComponentOfType(*found->gameObject(), *cmp);
        }
        return CopyLinkedObject(*cmp, target);
    };
    std::vector<Component*> components = GetAllComponents(source, false);
    // The list has colliders first, so after reversing, the other components are merged before
    // them, each group from last to first.
    std::reverse(components.begin(), components.end());
    // Goes by index and rereads the size each round because SyncWithSceneObject may append to the
    // vector, which would invalidate iterators. A component that appears on the source during the
    // merge is thus merged too.
    for (size_t i = 0; i < components.size(); ++i) {
        Component* from = components[i];
        if (Component* to = TakeOrAdd(target, *from))
            CopyComponentLinks(*from, *to, link);
        SyncWithSceneObject(source, components);
    }
    // Merging B into A leaves the name "A(merged from B)".
    target.SetName(target.name() + "(merged from " + source.name() + ")");
}

void SaveComponent(const Component& component) {
    const ComponentType* type = ComponentMembers::Of(component);
    if (!type)
        return;
    // Members that cannot be written are stored as well, but LoadComponent skips them, so their
    // entries stay in the map.
    for (const ComponentMember& m : type->members)
        if (!m.obsolete)
            Saved()[m.name] = m.get(component);
}

void LoadComponent(Component& component) {
    const ComponentType* type = ComponentMembers::Of(component);
    if (!type)
        return;
    for (const ComponentMember& m : type->members) {
        if (m.obsolete || !m.Writable())
            continue;
        auto it = Saved().find(m.name);
        if (it == Saved().end())
            continue;
        m.set(component, it->second);
        // Each saved value is used once: a second load leaves the member alone until something
        // saves it again.
        Saved().erase(it);
    }
}

void ResetComponent(Component& component,
                    const std::function<bool(const ComponentMember&)>& which) {
    const ComponentType* type = ComponentMembers::Of(component);
    if (!type)
        return;
    // Has to come before the loop, while the old values are still there. It stores every
    // non-obsolete member, including those `which` turns down, so a later LoadComponent also sets
    // those back to their values at this moment.
    SaveComponent(component);
    for (const ComponentMember& m : type->members)
        if (Copyable(m) && (!which || which(m)))
            m.set(component, m.empty);
}

const std::map<std::string, std::any>& SavedConfiguration() {
    return Saved();
}

}  // namespace engine::component_copy
