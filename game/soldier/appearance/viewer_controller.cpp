/*
 * Shows one item's model at a time and lets the user turn it, zoom and outline a weapon's parts.
 * InstantiateItem loads the prefab into the container bound to the item's type and gives a weapon
 * a WeaponView, which adds colliders and remembers the materials. A click starts a short wait: if
 * no double click cancels it, a ray from the view camera picks a part by its object name. A double
 * click starts a zoom instead, in alternating directions.
 */
#include "game/soldier/appearance/viewer_controller.h"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "engine/core/runtime.h"
#include "engine/core/statics.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/render/mesh.h"
#include "engine/render/screen.h"
#include "engine/resources/resources.h"
#include "engine/ui/ui_camera.h"
#include "engine/ui/ui_event_listener.h"
#include "game/foundation/exception_analytic.h"

// Sections: the weapon view, the controller's life cycle, showing an item,
// turning, zooming and picking.

namespace WeaponViewer {

namespace {

// Keeping the pointer and its reset inside the function means both are set up on first use; the
// reset puts the pointer back to null.
ViewerController*& Current() {
    static ViewerController* instance = nullptr;
    static const engine::StaticReset reset{"WeaponViewer.ViewerController.Instance",
                                           [] { instance = nullptr; }};
    return instance;
}

constexpr float kPickDistance = 100;
constexpr float kTapWait = 0.3f;
constexpr const char* kCommonWeaponModel = "Animation/Models/Weapon";

}  // namespace

// [SECTION] the weapon view

void WeaponView::Awake() {
    // The outline's look is an asset of the renderer; the game sets its width.
    _outlineMaterial = std::make_shared<engine::Material>("ObjectOutline", "Custom/Outline");
}

void WeaponView::AddCollidersToWeapon() {
    for (engine::Renderer* r : gameObject()->GetComponentsInChildren<engine::Renderer>(true)) {
        if (!dynamic_cast<engine::MeshRenderer*>(r))
            continue;
        auto* collider = r->gameObject()->AddComponent<engine::MeshCollider>();
        if (auto* filter = r->GetComponent<engine::MeshFilter>(); filter && filter->mesh()) {
            const engine::Mesh& mesh = *filter->mesh();
            std::vector<uint32_t> triangles(mesh.triangles().begin(), mesh.triangles().end());
            collider->SetMesh(mesh.vertices(), std::move(triangles));
        }
        // A renderer's position in this list is the index that FindSelectedMaterial returns and
        // OutlineSelected takes.
        _renderersWithColliders.emplace_back(r);
        // This is the material that gets restored later, so it must be recorded before any outline
        // is put on.
        _rendererMaterials[r] = r->sharedMaterial();
    }
}

void WeaponView::ReturnMaterialsToNormal() {
    for (const auto& ref : _renderersWithColliders)
        if (engine::Renderer* r = ref.Get())
            if (auto it = _rendererMaterials.find(r); it != _rendererMaterials.end())
                r->SetMaterial(it->second);
}

// Every material is restored first, so at most one part is outlined and an unknown name simply
// clears the outline. The loop runs to the end: among equal names the last one wins, and -1 means
// none.
int32_t WeaponView::FindSelectedMaterial(const std::string& partName) {
    ReturnMaterialsToNormal();
    int32_t found = -1;
    for (size_t i = 0; i < _renderersWithColliders.size(); ++i)
        if (engine::Renderer* r = _renderersWithColliders[i].Get();
            r && r->gameObject()->name() == partName)
            found = static_cast<int32_t>(i);
    return found;
}

void WeaponView::OutlineSelected(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= _renderersWithColliders.size())
        return;
    engine::Renderer* r = _renderersWithColliders[static_cast<size_t>(index)].Get();
    if (!r)
        return;
    _usualTexture = r->material() ? r->material()->mainTexture() : nullptr;
    // Each outline is a copy, so giving it this part's texture leaves the shared outline material
    // unchanged. The part thus keeps its own picture under the outline.
    auto outline = std::make_shared<engine::Material>(*_outlineMaterial);
    outline->SetFloat("_Outline", kOutline);
    outline->SetMainTexture(_usualTexture);
    r->SetMaterial(std::move(outline));
}

void WeaponView::OutlineSelectedPart(const std::string& partName) {
    const int32_t index = FindSelectedMaterial(partName);
    if (index != -1)
        OutlineSelected(index);
}

void WeaponView::Setup(const std::string& systemName) {
    _systemName = systemName;
    SetupWeapon();
}

void WeaponView::SetupWeapon() {
    // The colliders step records the materials that the next call puts back, so the order matters.
    AddCollidersToWeapon();
    ReturnMaterialsToNormal();
}

std::string ItemView::ToString() const {
    return "[ItemView] Item=" + (item ? item->SystemName() : std::string("null")) +
           ", Model=" + (model ? model->name() : std::string("null"));
}

// [SECTION] the controller's life cycle

ViewerController* ViewerController::Instance() {
    return Current();
}

void ViewerController::Awake() {
    Current() = this;
}

void ViewerController::OnEnable() {
    // The subscriptions are kept in _drags, which OnDisable clears, so each enabling starts with a
    // new set.
    for (const auto& panel : _dragPanels)
        if (engine::GameObject* go = panel.Get())
            _drags.push_back(engine::ui::UIEventListener::Get(go)->onDrag.Subscribe(
                engine::Bind(this, &ViewerController::OnDragHanler)));
}

void ViewerController::OnDisable() {
    _drags.clear();
}

void ViewerController::Start() {
    // An idle zoom, so the first double tap has something to stop.
    _scaleRoutine = StartTask([]() -> engine::Task { co_return; }());
}

void ViewerController::OnDestroy() {
    // If another controller has registered itself since, its entry must stay.
    if (Current() == this)
        Current() = nullptr;
}

// [SECTION] showing an item

bool ViewerController::InstantiateItem(const std::shared_ptr<KXItem>& item) {
    if (!item || item->ResourcesModelPath().empty())
        return false;
    if (_currentView) {
        // Compared by pointer: the very same item object keeps its model, while an equal but
        // separate one is loaded anew. A different item removes the old model before the checks
        // below, so a failure leaves nothing shown.
        if (_currentView->item == item)
            return true;
        DestroyCurrentView();
    }
    std::string path = item->ResourcesModelPath();
    // Weapons without a display model of their own show the common one.
    if (!engine::Resources::HasPrefab(path) && item->ItemType() == KXItemType::WEAPON &&
        engine::Resources::HasPrefab(kCommonWeaponModel))
        path = kCommonWeaponModel;
    if (!engine::Resources::HasPrefab(path)) {
        ExceptionAnalytic::Instance()->AddException(
            "[ViewerController.InstantiateItem(KXItem)] resObj is null. Path={0}, Item={1}", path,
            item->SystemName());
        return false;
    }
    const ItemBindData* bind = nullptr;
    // The first entry for the item's type wins.
    for (const ItemBindData& entry : _itemsData)
        if (entry._itemType == item->ItemType()) {
            bind = &entry;
            break;
        }
    if (!bind) {
        ExceptionAnalytic::Instance()->AddException(
            "[ViewerController.InstantiateItem(KXItem)] bindData doesn`t exist for item {0}. "
            "_itemsData count={1}",
            item->SystemName(), static_cast<int32_t>(_itemsData.size()));
        return false;
    }
    engine::GameObject* model = engine::Resources::LoadPrefab(path);
    if (!model)
        return false;
    // The x scale is used for all three axes, so a prefab scaled (2, 1, 1) ends up as (2, 2, 2).
    // It is read before the model moves under its container.
    const float s = model->transform()->localScale().x;
    model->transform()->SetParent(bind->ModelContainer(), false);
    model->transform()->SetLocalPosition({0, 0, 0});
    // The quaternion constructor takes w first, so this is no rotation.
    model->transform()->SetLocalRotation(glm::quat(1, 0, 0, 0));
    model->transform()->SetLocalScale({s, s, s});
    _currentView = ItemView{item, model, model->transform()};
    if (item->ItemType() == KXItemType::WEAPON)
        PrepareWeapon(*_currentView, item->SystemName());
    return true;
}

void ViewerController::PrepareWeapon(const ItemView& view, const std::string& systemName) {
    engine::GameObject* model = view.model.Get();
    if (!model)
        return;
    // A prefab may already carry the component; it is added only when absent.
    WeaponView* weapon = model->GetComponent<WeaponView>();
    if (!weapon)
        weapon = model->AddComponent<WeaponView>();
    _wpnView = weapon;
    weapon->_systemName = systemName;
    weapon->AddCollidersToWeapon();
    weapon->ReturnMaterialsToNormal();
}

void ViewerController::SetCurrentViewState(bool active) {
    if (!_currentView)
        return;
    if (engine::GameObject* model = _currentView->model.Get();
        model && model->activeSelf() != active)
        model->SetActive(active);
}

void ViewerController::DestroyCurrentView() {
    // The model may have been destroyed elsewhere; the view is cleared in either case.
    if (_currentView)
        if (engine::GameObject* model = _currentView->model.Get())
            engine::DestroyImmediate(model);
    _currentView.reset();
}

void ViewerController::ReturnCameraFieldOfView() {
    if (engine::Camera* camera = _viewCamera.Get())
        camera->fieldOfView = static_cast<float>(_nearCameraView);
}

// [SECTION] turning, zooming and picking

void ViewerController::OnDragHanler(engine::GameObject*, glm::vec2 delta) {
    if (!_currentView)
        return;
    // Only the horizontal part of the drag counts, turning the model about the vertical axis.
    if (engine::Transform* t = _currentView->transform.Get())
        t->Rotate(glm::vec3(0, -1, 0), delta.x * _rotatingSpeed);
}

void ViewerController::OnClickHandler(engine::GameObject*) {
    if (!_currentView)
        return;
    _isDoubleClick = false;
    // Saved now because the pointer may have moved by the time the wait ends and Pick runs.
    _lastClickPosition = engine::ui::UICamera::lastWorldPosition();
    StartTask(WaitForDoubleClick());
}

engine::Task ViewerController::WaitForDoubleClick() {
    co_await engine::Seconds(kTapWait);
    if (!_isDoubleClick)
        Pick();
}

void ViewerController::OnDoubleClickHandler(engine::GameObject*) {
    if (!_currentView || !_wpnView)
        return;
    _wpnView->ReturnMaterialsToNormal();
    // A pick still waiting sees this flag and does nothing.
    _isDoubleClick = true;
    if (_scaleRoutine)
        StopTask(*_scaleRoutine);
    // The direction is the one asked for now, before the flag turns.
    _scaleRoutine = StartTask(Scale(_isScaleUp));
    _isScaleUp = !_isScaleUp;
}

engine::Task ViewerController::Scale(bool zoomIn) {
    for (;;) {
        engine::Camera* camera = _viewCamera.Get();
        if (!camera)
            co_return;
        // Zooming in narrows the view down to _farCameraView and zooming out widens it up to
        // _nearCameraView. The test comes before the step, so the end can pass the limit by less
        // than one step: from 60 towards 30 in steps of 4 it stops at 28.
        if (zoomIn ? camera->fieldOfView <= static_cast<float>(_farCameraView)
                   : camera->fieldOfView >= static_cast<float>(_nearCameraView))
            co_return;
        camera->fieldOfView += zoomIn ? -_scaleSpeed : _scaleSpeed;
        co_await engine::NextFrame();
    }
}

void ViewerController::Pick() {
    WeaponView* weapon = _wpnView.Get();
    engine::Camera* camera = _viewCamera.Get();
    if (!weapon || !camera)
        return;
    const float w = static_cast<float>(engine::Screen::width());
    const float h = static_cast<float>(engine::Screen::height());
    const float aspect = h > 0 ? w / h : 1;
    // The click runs from -aspect to aspect in x and from -1 to 1 in y. On a 1600 by 800 screen
    // the aspect is 2, so a click at (1, 0.5) becomes pixel (1200, 600).
    const float x = (aspect + _lastClickPosition.x) / (2 * aspect) * w;
    const float y = (1 + _lastClickPosition.y) / 2 * h;
    // A perspective ray through that pixel of the viewport camera.
    const float tanHalf = std::tan(glm::radians(camera->fieldOfView) / 2);
    // Pixels become offsets from the view's centre. Pixel (1200, 600) of that screen with a 90
    // degree field of view, where tanHalf is 1, gives nx = 1 and ny = 0.5.
    const float nx = (2 * x / w - 1) * tanHalf * aspect;
    const float ny = (2 * y / h - 1) * tanHalf;
    const engine::Transform* eye = camera->transform();
    const glm::vec3 direction = glm::normalize(eye->forward() + eye->right() * nx + eye->up() * ny);
    engine::RaycastHit hit;
    // The colliders sit on the same objects as their renderers, so the name of the object hit also
    // finds the part to outline. A miss within the pick distance clears the outline.
    if (engine::Physics::Raycast(eye->position(), direction, &hit, kPickDistance) && hit.collider)
        weapon->OutlineSelectedPart(hit.collider->gameObject()->name());
    else
        weapon->ReturnMaterialsToNormal();
}

}  // namespace WeaponViewer
