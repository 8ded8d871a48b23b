#pragma once
// Copying and merging components by their member tables
// (component_members.h). The soldier's assembly builds one object from two
// templates: every component of the universal template is merged into the
// character template, and what its members link to on the template's
// children comes along as a copied child. Members are the table's public
// data fields and properties with both accessors, never the object's tag.

#include <any>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/component_members.h"
#include "engine/core/game_object.h"

namespace engine::component_copy {

// [SECTION] Copying member values.
// Every member of `from` into `to` (the same type); each copied link value is
// given, as it now stands in `to`, to `onLink` when there is one.
void CopyComponent(const Component& from, Component& to,
                   const std::function<void(Component*)>& onLink = {});
// Only the members whose value in `from` is a component: the member of `to`
// receives `handler` of it. Nothing without a handler.
void CopyComponentLinks(const Component& from, Component& to,
                        const std::function<Component*(Component*)>& handler);
// A new component of `original`'s type on `destination` with its members;
// null when the type has no table.
Component* CopyComponentTo(const Component& original, GameObject& destination);
// As CopyComponent, but a linked component on an object that `to`'s object
// has no descendant of that name for is copied under `to`'s object first.
void CopyComponentWithLinks(const Component& from, Component& to);

// [SECTION] Objects.
// Colliders first, then the other components; with `everywhere` also those
// of the descendants (colliders of active ones only, the others of all).
std::vector<Component*> GetAllComponents(const GameObject& object, bool everywhere);
// Enables or disables every component of the object (and its descendants).
void ComponentsState(GameObject& object, bool enable, bool inHierarchy);
// Depth first, children in order; a later match replaces an earlier one and
// `found` is left as it is when nothing matches.
void FindInTransform(const Transform& transform, const std::string& name, Transform*& found);
// Every component of `source` merged into `target`: links to the source's
// children come along as copies (once per object name), plain values stay.
void MergeObject(GameObject& target, GameObject& source);
// Every component of `object` (alone) that `components` does not hold yet.
void SyncWithSceneObject(const GameObject& object, std::vector<Component*>& components);

// [SECTION] The saved values, by member name.
void SaveComponent(const Component& component);
// Writes back each stored member of the component and forgets it.
void LoadComponent(Component& component);
// Saves, then empties every writable member (those `which` holds for).
void ResetComponent(Component& component,
                    const std::function<bool(const ComponentMember&)>& which = {});
const std::map<std::string, std::any>& SavedConfiguration();

}  // namespace engine::component_copy
