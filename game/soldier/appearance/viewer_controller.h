#pragma once
// The item viewer of the equipment info panels: one model at a time in the
// slot kept for its item kind, turned by drags over the viewport, zoomed by
// a double tap (the viewport camera's field of view), and on a single tap
// the part of a weapon under the finger outlined.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/task.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "game/profile/kx_item.h"

namespace WeaponViewer {

// What makes a weapon model pickable: a collider on every mesh, and the
// outline of one part at a time.
class WeaponView final : public engine::Component {
public:
    static constexpr float kOutline = 0.025f;

    void Awake() override;

    void AddCollidersToWeapon();
    void ReturnMaterialsToNormal();
    // Restores every part first; the last part of that name, or -1.
    int32_t FindSelectedMaterial(const std::string& partName);
    void OutlineSelected(int32_t index);
    void OutlineSelectedPart(const std::string& partName);
    void DeselectOutlinedPart() { ReturnMaterialsToNormal(); }
    void Setup(const std::string& systemName);
    void SetupWeapon();

    std::string _systemName;
    const std::vector<engine::Ref<engine::Renderer>>& RenderersWithColliders() const {
        return _renderersWithColliders;
    }

private:
    std::map<const engine::Renderer*, engine::MaterialPtr> _rendererMaterials;
    std::vector<engine::Ref<engine::Renderer>> _renderersWithColliders;
    engine::MaterialPtr _outlineMaterial;
    std::shared_ptr<const engine::Texture> _usualTexture;
};

struct ItemView {
    std::shared_ptr<KXItem> item;
    engine::Ref<engine::GameObject> model;
    engine::Ref<engine::Transform> transform;
    std::string ToString() const;
};

struct ItemBindData {
    KXItemType _itemType = KXItemType::NONE;
    engine::Ref<engine::Transform> _modelsContainer;
    engine::Transform* ModelContainer() const { return _modelsContainer.Get(); }
};

class ViewerController final : public engine::Component {
public:
    ViewerController() = default;
    ViewerController(const ViewerController&) = delete;

    // [SECTION] Settings.
    engine::Ref<engine::Camera> _viewCamera;
    float _rotatingSpeed = 2;
    int32_t _nearCameraView = 25;
    int32_t _farCameraView = 20;
    float _scaleSpeed = 0.25f;
    std::vector<engine::Ref<engine::GameObject>> _dragPanels;
    std::vector<ItemBindData> _itemsData;

    // [SECTION] Interfaces.
    static ViewerController* Instance();
    const std::optional<ItemView>& CurrentView() const { return _currentView; }
    WeaponView* WpnView() const { return _wpnView.Get(); }
    bool InstantiateItem(const std::shared_ptr<KXItem>& item);
    void SetCurrentViewState(bool active);
    void DestroyCurrentView();
    void ReturnCameraFieldOfView();
    void OnDragHanler(engine::GameObject* dragged, glm::vec2 delta);
    void OnClickHandler(engine::GameObject* tapped);
    void OnDoubleClickHandler(engine::GameObject* tapped);
    void PrepareWeapon(const ItemView& view, const std::string& systemName);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void OnDestroy() override;

private:
    engine::Task WaitForDoubleClick();
    engine::Task Scale(bool zoomIn);
    void Pick();

    std::optional<ItemView> _currentView;
    engine::Ref<WeaponView> _wpnView;
    bool _isDoubleClick = false;
    bool _isScaleUp = true;
    std::optional<engine::TaskHandle> _scaleRoutine;
    glm::vec3 _lastClickPosition{0};
    std::vector<engine::Subscription> _drags;
};

}  // namespace WeaponViewer
