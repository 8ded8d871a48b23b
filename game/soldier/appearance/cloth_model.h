#pragma once
// The cloth meshes of a soldier model. Every worn item's mesh is a hidden
// object of its own with a ClothModel naming its wear kind; its object name
// is "<free>_<system name>[_<secondary name>]". A ClothModelController is
// one group of meshes (one item of one kind); a BaseClothSet is a free list
// of groups (the zombie outfits).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "game/profile/kx_item.h"

class PlayerCustomisator;

class ClothModel final : public engine::Component {
public:
    ClothModel() = default;
    // A copy captures its own renderer and material when it starts.
    ClothModel(const ClothModel& other)
        : engine::Component(other), WearType(other.WearType), Default(other.Default) {}

    std::string SystemName;
    KXWearType WearType = KXWearType::None;
    bool Default = false;

    void Awake() override;
    void Start() override;

    const engine::MaterialPtr& Material() const { return material; }
    // Reported to the problem reporter when the object has no renderer.
    void SetVisualState(bool state);
    void Show() { SetVisualState(true); }
    void HIde() { SetVisualState(false); }
    void SetMaterial(engine::MaterialPtr newMaterial);
    void Revert();
    void SetShader(std::string_view shader);
    engine::Renderer* renderer();

private:
    engine::Ref<engine::Renderer> _renderer;
    engine::MaterialPtr material;
};

class ClothModelController {
public:
    ClothModelController(std::string systemName, KXWearType wearType);

    const std::string& SystemName() const { return systemName; }
    // Always None: the kind given to the constructor is not kept, which the
    // special set's grouping relies on.
    KXWearType WearType() const { return wearType; }
    const std::vector<engine::Ref<ClothModel>>& ClothModels() const { return _clothModels; }

    void Add(ClothModel* part);
    void SetActive(bool on);
    void SetMaterial(const engine::MaterialPtr& material);
    void Revert();
    void SetShader(std::string_view shader);
    void HideHair();
    bool IsMaskHidingHead() const;
    void HidePart(KXWearType kind);
    void ShowPart(KXWearType kind);

    // The third "_" field of a name; empty for fewer than three fields.
    static std::string GetSecondaryName(std::string_view name);

private:
    std::string systemName;
    KXWearType wearType = KXWearType::None;
    std::vector<engine::Ref<ClothModel>> _clothModels;
};

using ClothGroupPtr = std::shared_ptr<ClothModelController>;

class BaseClothSet {
public:
    explicit BaseClothSet(PlayerCustomisator* owner) : _owner(owner) {}
    BaseClothSet(PlayerCustomisator* owner, std::vector<ClothGroupPtr> groups)
        : _modelControllers(std::move(groups)), _owner(owner) {}
    virtual ~BaseClothSet() = default;

    size_t ControllersCount() const { return _modelControllers.size(); }
    void AddClothModelParts(const std::string& SystemName);
    void AddClothModel(const ClothGroupPtr& group);
    void HideParts();
    void ShowParts();
    // Shows exactly the groups of that system name, hides the others.
    void ShowParts(std::string_view sign);
    ClothModelController* GetByName(std::string_view name) const;
    ClothModelController* GetByWearType(KXWearType kind) const;
    ClothModelController* operator[](std::string_view name) const { return GetByName(name); }
    ClothModelController* operator[](KXWearType kind) const { return GetByWearType(kind); }
    const std::vector<ClothGroupPtr>& Controllers() const { return _modelControllers; }

protected:
    std::vector<ClothGroupPtr> _modelControllers;
    PlayerCustomisator* _owner;
};

class SpecialClothSet final : public BaseClothSet {
public:
    SpecialClothSet(PlayerCustomisator* owner, std::vector<ClothGroupPtr> groups)
        : BaseClothSet(owner, std::move(groups)) {}
};
