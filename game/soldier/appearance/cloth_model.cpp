/*
 * Handles a soldier's cloth at three levels: a ClothModel is one rendered part, a
 * ClothModelController groups the parts of one item, and a BaseClothSet holds the groups worn
 * together. Calls on a set or group fan out to the parts below. Each part remembers its first
 * material so that a temporary one can be undone. Groups refer to their parts weakly and skip
 * those that are gone.
 */
#include "game/soldier/appearance/cloth_model.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "game/foundation/exception_analytic.h"
#include "game/soldier/appearance/player_customisator.h"

namespace {

// The n-th "_" field of a name (0 first); empty when it has fewer fields.
std::string_view Field(std::string_view name, size_t n) {
    // Each round drops one field with its underscore. For "body_blue_hair" and n = 2, "body_" and
    // "blue_" go and "hair" is left; "body_blue" runs out of underscores in the second round and
    // gives an empty view.
    for (size_t i = 0; i < n; ++i) {
        const size_t at = name.find('_');
        if (at == std::string_view::npos)
            return {};
        name.remove_prefix(at + 1);
    }
    return name.substr(0, name.find('_'));
}

bool HasSecondary(const ClothModel& part, std::string_view secondary) {
    return ClothModelController::GetSecondaryName(part.gameObject()->name()) == secondary;
}

}  // namespace

// [SECTION] ClothModel

void ClothModel::Awake() {
    _renderer = GetComponent<engine::Renderer>();
}

void ClothModel::Start() {
    SystemName = gameObject()->name();
    // SetMaterial may have run before Start and already saved the original; reading the renderer
    // again would then save the replacement.
    if (!material)
        if (engine::Renderer* r = renderer())
            material = r->sharedMaterial();
}

// Looks the renderer up on demand, so a part can be used before its Awake has run.
engine::Renderer* ClothModel::renderer() {
    if (!_renderer)
        _renderer = GetComponent<engine::Renderer>();
    return _renderer.Get();
}

void ClothModel::SetVisualState(bool state) {
    engine::Renderer* r = renderer();
    if (!r) {
        ExceptionAnalytic::Instance()->AddException(
            "[ClothModel.SetVisualState(state={0})] _renderer is null",
            std::string(state ? "True" : "False"));
        return;
    }
    r->SetEnabled(state);
    gameObject()->SetActive(state);
}

void ClothModel::SetMaterial(engine::MaterialPtr newMaterial) {
    engine::Renderer* r = renderer();
    if (!r)
        return;
    // The original is saved only before the first replacement. With two replacements in a row,
    // Revert still returns to the original and not to the first replacement.
    if (!material)
        material = r->sharedMaterial();
    r->SetMaterial(std::move(newMaterial));
}

void ClothModel::Revert() {
    if (engine::Renderer* r = renderer(); r && material)
        r->SetMaterial(material);
}

void ClothModel::SetShader(std::string_view shader) {
    engine::Renderer* r = renderer();
    if (!r || !r->material())
        return;
    // The shader is set only when it differs, so repeated calls with the same name change nothing.
    if (r->material()->shader() != shader)
        r->material()->SetShader(std::string(shader));
}

// [SECTION] ClothModelController

ClothModelController::ClothModelController(std::string systemName, KXWearType)
    : systemName(std::move(systemName)) {}

void ClothModelController::Add(ClothModel* part) {
    _clothModels.emplace_back(part);
}

void ClothModelController::SetActive(bool on) {
    for (const auto& part : _clothModels)
        if (ClothModel* p = part.Get())
            p->SetVisualState(on);
}

void ClothModelController::SetMaterial(const engine::MaterialPtr& material) {
    for (const auto& part : _clothModels)
        if (ClothModel* p = part.Get())
            p->SetMaterial(material);
}

void ClothModelController::Revert() {
    for (const auto& part : _clothModels)
        if (ClothModel* p = part.Get())
            p->Revert();
}

void ClothModelController::SetShader(std::string_view shader) {
    for (const auto& part : _clothModels)
        if (ClothModel* p = part.Get())
            p->SetShader(shader);
}

void ClothModelController::HideHair() {
    for (const auto& part : _clothModels) {
        ClothModel* p = part.Get();
        // The hair is told by the third field of the object's name, not by its wear type, so
        // renaming a model changes what is hidden.
        if (!p || !HasSecondary(*p, "hair"))
            continue;
        if (engine::Renderer* r = p->renderer())
            r->SetEnabled(false);
        // Unlike SetVisualState, this deactivates a part even when it has no renderer, and reports
        // nothing.
        p->gameObject()->SetActive(false);
    }
}

// One living part with "H" as its third name field is enough, and the case must match.
bool ClothModelController::IsMaskHidingHead() const {
    return std::any_of(_clothModels.begin(), _clothModels.end(), [](const auto& part) {
        return part.Get() && HasSecondary(*part.Get(), "H");
    });
}

// Stops at the first living part of that kind; further parts of the same kind keep their state.
void ClothModelController::HidePart(KXWearType kind) {
    for (const auto& part : _clothModels)
        if (ClothModel* p = part.Get(); p && p->WearType == kind) {
            p->SetVisualState(false);
            return;
        }
}

void ClothModelController::ShowPart(KXWearType kind) {
    for (const auto& part : _clothModels)
        if (ClothModel* p = part.Get(); p && p->WearType == kind) {
            p->SetVisualState(true);
            return;
        }
}

std::string ClothModelController::GetSecondaryName(std::string_view name) {
    return std::string(Field(name, 2));
}

// [SECTION] BaseClothSet

void BaseClothSet::AddClothModelParts(const std::string& SystemName) {
    if (!_owner)
        return;
    // A kind that already has a group in this set is skipped, so what was added first stays. Each
    // part taken gets a group of its own under the item's name.
    for (ClothModel* part : _owner->GetPartsForClose(SystemName))
        if (!GetByWearType(part->WearType)) {
            auto group = std::make_shared<ClothModelController>(SystemName, part->WearType);
            group->Add(part);
            AddClothModel(group);
        }
}

// Compares the pointers, not the names: the same group is never held twice, but two different
// groups of one item can be.
void BaseClothSet::AddClothModel(const ClothGroupPtr& group) {
    if (std::find(_modelControllers.begin(), _modelControllers.end(), group) ==
        _modelControllers.end())
        _modelControllers.push_back(group);
}

void BaseClothSet::HideParts() {
    for (const auto& group : _modelControllers)
        group->SetActive(false);
}

void BaseClothSet::ShowParts() {
    for (const auto& group : _modelControllers)
        group->SetActive(true);
}

// Also hides each group whose name differs, so a name that matches none hides the whole set.
void BaseClothSet::ShowParts(std::string_view sign) {
    for (const auto& group : _modelControllers)
        group->SetActive(group->SystemName() == sign);
}

// The first group added under that name wins. The set keeps ownership, so the returned pointer
// must not be held longer than the group.
ClothModelController* BaseClothSet::GetByName(std::string_view name) const {
    for (const auto& group : _modelControllers)
        if (group->SystemName() == name)
            return group.get();
    return nullptr;
}

ClothModelController* BaseClothSet::GetByWearType(KXWearType kind) const {
    for (const auto& group : _modelControllers)
        if (group->WearType() == kind)
            return group.get();
    return nullptr;
}
