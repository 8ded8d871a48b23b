/*
 * Lets the player move and scale the battle controls on an inert copy of the HUD. Enabling the
 * window creates the constructor once and calls its Init, which clones the prefab and starts the
 * Prepare coroutine; that strips the copy, applies the layout and registers the constructor as
 * listener of the draggable items. Presses, drags and slider changes then update one selection and
 * one list of overlapped items, from which the highlighter, the slider and the bounds drawer take
 * their state. Saving writes the layout, while cancelling leaves the moved copy as it is until the
 * next Init puts the stored or default placement back.
 */
#include "game/battle_ui/hud_layout_editor.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/immediate.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/settings/settings.h"
#include "engine/ui/box_collider_2d.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_button_scale.h"
#include "engine/ui/ui_camera.h"
#include "engine/ui/ui_event_trigger.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_progress_bar.h"
#include "engine/ui/ui_root.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_widget.h"
#include "game/battle_ui/base_hud_object.h"
#include "game/battle_ui/hud_weapon_panel.h"
#include "game/ui/ref_remap.h"
#include "game/ui/windows_manager.h"

namespace GameHUDConstructor {
namespace {

// Accepts null, so callers can pass refs that are not resolved yet, and skips the call when the
// object's own flag already has the wanted value.
void SetActive(engine::GameObject* go, bool active) {
    if (go && go->activeSelf() != active)
        go->SetActive(active);
}

// Prepare keeps a top-level child of the copy when this finds a draggable item in its subtree, so
// a plain container with one movable control deep inside survives whole.
bool HasDraggable(const engine::GameObject* go) {
    return !go->GetComponentsInChildren<BaseDraggableItemWithBounds>(true).empty();
}

template <class T>
void DestroyAll(engine::GameObject* root) {
    for (T* c : root->GetComponentsInChildren<T>(true))
        engine::DestroyImmediate(c);
}

}  // namespace

// [SECTION] Highlighter

void ObjectHighlighter::SetSpriteCompState(bool state) {
    if (engine::ui::UISprite* sprite = _sprite.Get(); sprite && sprite->enabled() != state)
        sprite->SetEnabled(state);
}

bool ObjectHighlighter::SpriteShown() const {
    const engine::ui::UISprite* sprite = _sprite.Get();
    return sprite && sprite->enabled();
}

void ObjectHighlighter::SetPosition(const glm::vec3& world) {
    if (engine::ui::UISprite* sprite = _sprite.Get())
        sprite->transform()->SetPosition(world);
}

// The sprite is sized in the highlighter's local units, so both world corners go through its
// inverse transform first. The absolute difference keeps the size positive if that transform flips
// an axis. The sum with the padding is cut to whole units: a width of 100.6 with a padding of 10
// gives 110.
void ObjectHighlighter::SetSize(const engine::Bounds& world) {
    engine::ui::UISprite* sprite = _sprite.Get();
    if (!sprite)
        return;
    const glm::vec3 lo = transform()->InverseTransformPoint(world.min());
    const glm::vec3 hi = transform()->InverseTransformPoint(world.max());
    sprite->SetDimensions(static_cast<int32_t>(std::fabs(hi.x - lo.x) + _padding.x),
                          static_cast<int32_t>(std::fabs(hi.y - lo.y) + _padding.y));
}

// A cloned highlighter starts with the source's sprite reference; remapping through the clone map
// makes it drive the sprite of its own copy.
void ObjectHighlighter::OnCloned(const engine::CloneMap& map) {
    GameUI::RemapRef(_sprite, map);
}

// [SECTION] Bounds drawer

namespace {

// The order matters: Prepare passes these by index as the default, warn, intersection and
// uninvolved materials of OpenGLBoundsDrawer::Init.
constexpr const char* kBoundsMaterials[4] = {
    "Gui/OpenGLMaterials/BoundsDrawerDefault", "Gui/OpenGLMaterials/BoundsDrawerWarn",
    "Gui/OpenGLMaterials/BoundsDrawerIntersection", "Gui/OpenGLMaterials/BoundsDrawerUninvolved"};
// Listed in the same order as the corners in DrawBox: bottom left, top left, top right, bottom
// right. Reordering one without the other twists the texture.
constexpr glm::vec3 kQuadUV[4] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};

// Gives the drawer a material object separate from the loaded one. A missing material is logged
// and returned as null, and Draw then leaves out the boxes that need it instead of failing.
std::shared_ptr<const engine::Material> CopyOf(const char* path) {
    std::shared_ptr<const engine::Material> m = engine::Materials::Load(path);
    if (!m) {
        engine::Log::Error("[HUDConstructor] no material {0}", path);
        return nullptr;
    }
    return std::make_shared<const engine::Material>(*m);
}

// Takes the box by value, so the shift changes what is drawn and leaves the item's cached bounds
// alone. The selected and overlapped boxes pass through here; the uninvolved ones are drawn at
// their cached place.
engine::Bounds Raised(engine::Bounds b) {
    b.center.y += 0.002f;
    return b;
}

}  // namespace

// Reuses a drawer already on the camera and replaces its materials and handlers, so repeated calls
// leave one component. The drawer stores no boxes: it asks the handlers for them at each draw and
// so follows a drag without being told. Returns null without a camera.
OpenGLBoundsDrawer* OpenGLBoundsDrawer::Init(
    engine::GameObject* camera, std::shared_ptr<const engine::Material> defaultMat,
    std::shared_ptr<const engine::Material> warnMat,
    std::shared_ptr<const engine::Material> intersectionMat,
    std::shared_ptr<const engine::Material> uninvolvedMat, GetBounds bounds,
    GetBoundsList intersections, GetBoundsList uninvolved) {
    if (!camera)
        return nullptr;
    OpenGLBoundsDrawer* d = camera->GetComponent<OpenGLBoundsDrawer>();
    if (!d)
        d = camera->AddComponent<OpenGLBoundsDrawer>();
    d->_defaultMat = std::move(defaultMat);
    d->_warnMat = std::move(warnMat);
    d->_intersectionMat = std::move(intersectionMat);
    d->_uninvolvedMat = std::move(uninvolvedMat);
    d->_getBoundsHandler = std::move(bounds);
    d->_getIntersectionsHandler = std::move(intersections);
    d->_getUninvolvedBounds = std::move(uninvolved);
    // Zero means no callback is registered yet. Without this test a second Init on the same camera
    // would register Draw again and paint the boxes twice.
    if (d->_drawing == 0)
        d->_drawing = engine::PostRender::Add(d, [d] { d->Draw(); });
    d->_isInited = true;
    return d;
}

// Returns coordinates where 0 to 1 spans the screen. On the UI path the pixel position is divided
// by the screen size, so x = 480 on a 1920 wide screen becomes 0.25.
glm::vec3 OpenGLBoundsDrawer::WorldToViewport(const glm::vec3& world) const {
    // A scene camera maps by its perspective; a UI camera by its root.
    if (const auto* camera = gameObject()->GetComponent<engine::Camera>())
        return camera->WorldToViewportPoint(world);
    const engine::ui::UIRoot* root = engine::ui::UIRoot::Find(transform());
    const glm::ivec2 screen = engine::ui::UIRoot::screenSize();
    // Without a root or a usable screen size the point goes back unmapped, which also avoids a
    // division by zero.
    if (!root || screen.x <= 0 || screen.y <= 0)
        return world;
    const glm::vec2 p = root->WorldToScreen(world);
    return {p.x / static_cast<float>(screen.x), p.y / static_cast<float>(screen.y), world.z};
}

void OpenGLBoundsDrawer::Draw() {
    if (!_isInited)
        return;
    engine::GL::PushMatrix();
    // Sets up the projection in which the 0 to 1 coordinates from WorldToViewport cover the
    // screen; the surrounding push and pop keep it from leaking into later rendering.
    engine::GL::LoadOrtho();
    bool overlap = false;
    // Overlapped boxes come first because finding at least one decides the selected box's material
    // below. If the intersection material did not load, the handler is not asked and the selected
    // box keeps the default material.
    if (_getIntersectionsHandler && _intersectionMat)
        for (const engine::Bounds& b : _getIntersectionsHandler()) {
            DrawBox(b, *_intersectionMat);
            overlap = true;
        }
    const auto& selectedMat = overlap ? _warnMat : _defaultMat;
    if (_getBoundsHandler && selectedMat)
        DrawBox(_getBoundsHandler(), *selectedMat);
    if (_getUninvolvedBounds && _uninvolvedMat)
        for (const engine::Bounds& b : _getUninvolvedBounds())
            DrawBox(b, *_uninvolvedMat);
    engine::GL::PopMatrix();
}

void OpenGLBoundsDrawer::DrawBox(const engine::Bounds& box,
                                 const engine::Material& material) const {
    // A box of zero size has nothing to show and is dropped before Begin, so Begin and End stay
    // paired.
    if (box.size() == glm::vec3(0))
        return;
    engine::GL::Begin(engine::GL::Mode::Quads);
    engine::GL::SetPass(material, 0);
    const glm::vec3 lo = box.min(), hi = box.max();
    // The left edge takes the near z and the right edge the far z, so a box with depth is drawn as
    // one slanted quad and not as six faces.
    const glm::vec3 corners[4] = {
        {lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z}};
    for (int i = 0; i < 4; ++i) {
        engine::GL::Color(glm::vec4(1));
        engine::GL::TexCoord(kQuadUV[i]);
        engine::GL::Vertex(WorldToViewport(corners[i]));
    }
    engine::GL::End();
}

// [SECTION] Constructor

HUDConstructor::HUDConstructor(HUDConstructorWindow* window, float maxScaleMultiplayer,
                               ObjectHighlighter* highlighter)
    : _constructorWin(window),
      _maxScaleMultiplayer(maxScaleMultiplayer),
      _highlighter(highlighter) {}

// Prepare resumes a frame after it was started and then uses this object's members, so it must not
// outlive the constructor.
HUDConstructor::~HUDConstructor() {
    engine::Tasks::Stop(_prepareTask);
}

// The first call builds the copy; later ones, made whenever the window is enabled again, reuse it
// and reset the placement. Without a prefab it returns before _isInited is set, so a later call
// tries the whole setup again.
void HUDConstructor::Init(engine::GameObject* hudPrefab, engine::Transform* container,
                          engine::GameObject* camera, engine::ui::UIPanel* mainPanel) {
    if (_isInited) {
        // Moves left unsaved by a cancel do not come back: the stored
        // layout, or the default without one.
        if (HUDLayout::GetUserLayoutJSON())
            RestoreLayout();
        else if (_hudJsonData)
            RestoreDefault();
        // Clean(true) stopped the drawing when the window was left. The ref is still empty if
        // Prepare has not reached the drawer yet.
        if (OpenGLBoundsDrawer* d = _boundsDrawer.Get())
            d->StartDrawing();
        return;
    }
    _camera = camera;
    _mainPanel = mainPanel;
    if (_constructorWin)
        if (auto* own = _constructorWin->GetComponent<engine::ui::UIPanel>())
            _ownerPanelDepth = own->depth();
    // One above the window's own panel, so the HUD copy is ordered over the window's background.
    _hudPanelDepth = _ownerPanelDepth + 1;
    HideSlider();
    if (!hudPrefab)
        return;
    engine::GameObject* copy = engine::Instantiate(hudPrefab);
    copy->transform()->SetParent(container, false);
    _instantiateHUD = copy;
    _hudJsonData = std::make_unique<HUDLayout>(copy);
    if (auto* panel = copy->GetComponent<engine::ui::UIPanel>()) {
        panel->sortingLayerName = "Default";
        panel->SetDepth(_hudPanelDepth);
        if (engine::ui::UIPanel* main = _mainPanel.Get()) {
            panel->SetAnchor(main->gameObject());
            panel->ResetAndUpdateAnchors();
        }
    }
    // The weapon scheme can change while the copy exists; the subscription swaps the visible panel
    // then, and Prepare makes the initial choice.
    _optionSub = OptionsManager::OnOptionChanged.Subscribe(
        [this](OptionsManager::OptionFieldType type, const std::any&) {
            if (type == OptionsManager::OptionFieldType::SwitchWeaponScheme)
                ChooseWeaponScheme(OptionsManager::WeaponSwitchScheme());
        });
    _isInited = true;
    _prepareTask = engine::Tasks::Start(Prepare(), _constructorWin);
}

// Turns the live HUD copy into a static picture with draggable parts. Everything up to the wait
// strips the copy; what follows needs it active: applying the layout, registering the items and
// attaching the drawer.
engine::Task HUDConstructor::Prepare() {
    engine::GameObject* copy = _instantiateHUD.Get();
    // Only the controls the player places stay.
    std::vector<engine::GameObject*> loose;
    // Unwanted children are gathered first and destroyed afterwards, because destroying them
    // inside this loop would change the child list being walked.
    for (engine::Transform* child : copy->transform()->children())
        if (!HasDraggable(child->gameObject()))
            loose.push_back(child->gameObject());
    for (engine::GameObject* go : loose)
        engine::DestroyImmediate(go);
    auto schemeObject = [copy](auto* scheme) { return scheme ? scheme->gameObject() : nullptr; };
    // The game objects are remembered, not the scheme components, so the removal of components
    // below does not affect these refs. A scheme that is absent from the remaining children gives
    // null, which SetActive tolerates.
    _swipeSchemePanelObj =
        schemeObject(copy->GetComponentInChildren<GameUI::HUD::HUDWeaponSwitcherSwipeScheme>(true));
    _buttonsSchemePanelObj = schemeObject(
        copy->GetComponentInChildren<GameUI::HUD::HUDWeaponSwitcherButtonsScheme>(true));
    ChooseWeaponScheme(OptionsManager::WeaponSwitchScheme());
    // Inert: nothing but the draggable items reacts.
    DestroyAll<GameUI::HUD::BaseHUDObject>(copy);
    // Must run before the AddCollider calls further down, or it would also remove the box
    // colliders the draggable items get there.
    DestroyAll<engine::ui::BoxCollider2D>(copy);
    DestroyAll<engine::ui::UIButton>(copy);
    DestroyAll<engine::ui::UIButtonScale>(copy);
    DestroyAll<engine::ui::UIEventTrigger>(copy);
    // Moved widgets stay where they are put.
    for (engine::ui::UIWidget* w : copy->GetComponentsInChildren<engine::ui::UIWidget>(true)) {
        // The anchors are applied one last time so that the widget sits at its proper place, then
        // released. A widget still anchored would be pulled back after the player moved it. The
        // cast selects the GameObject overload for the null argument.
        w->UpdateAnchors();
        w->SetAnchor(static_cast<engine::GameObject*>(nullptr));
    }
    copy->SetActive(true);
    // Execution leaves the coroutine here, and the window may close before it resumes; the
    // destructor stops the task for that case.
    co_await engine::NextFrame();
    for (engine::MeshRenderer* r : copy->GetComponentsInChildren<engine::MeshRenderer>(true))
        r->SetEnabled(true);
    // _draggableItems is still empty on this first run, so the call places the controls but has no
    // bounds caches to refresh. The items are registered below with their placement already
    // applied.
    RestoreLayout();
    _draggableItems.clear();
    for (BaseDraggableItemWithBounds* item :
         copy->GetComponentsInChildren<BaseDraggableItemWithBounds>(true)) {
        // From here on the item reports its presses and drags to this constructor.
        item->Init(this);
        item->AddCollider();
        _draggableItems.emplace_back(item);
    }
    _boundsDrawer = OpenGLBoundsDrawer::Init(
        _camera.Get(), CopyOf(kBoundsMaterials[0]), CopyOf(kBoundsMaterials[1]),
        CopyOf(kBoundsMaterials[2]), CopyOf(kBoundsMaterials[3]),
        [this] { return GetDraggableItemBounds(); }, [this] { return GetIntersectionBounds(); },
        [this] { return GetUninvolvedBounds(); });
    // Set last, when the layout, the items and the drawer have all been dealt with.
    _ready = true;
}

// With nothing selected an empty Bounds is returned, as DrawBox skips a box without size.
engine::Bounds HUDConstructor::GetDraggableItemBounds() const {
    const BaseDraggableItemWithBounds* item = _selectedItem.Get();
    return item ? Raised(item->Bounds()) : engine::Bounds{};
}

std::vector<engine::Bounds> HUDConstructor::GetIntersectionBounds() const {
    std::vector<engine::Bounds> out;
    for (const auto& ref : _itemsIntersectionWith)
        if (const BaseDraggableItemWithBounds* item = ref.Get())
            out.push_back(Raised(item->Bounds()));
    return out;
}

// Rebuilt at each draw from the current selection and overlap list. With A selected, B overlapped,
// C inactive and D active and interactable, the result is D's box alone. With no selection, all
// active interactable items that are not in the overlap list are returned.
std::vector<engine::Bounds> HUDConstructor::GetUninvolvedBounds() {
    _uninvolvedItems.clear();
    for (const auto& ref : _draggableItems) {
        const BaseDraggableItemWithBounds* item = ref.Get();
        if (!item || item == _selectedItem.Get() || !item->gameObject()->activeSelf() ||
            !item->interactable)
            continue;
        const bool overlapped =
            std::any_of(_itemsIntersectionWith.begin(), _itemsIntersectionWith.end(),
                        [item](const auto& o) { return o.Get() == item; });
        if (!overlapped)
            _uninvolvedItems.push_back(item->Bounds());
    }
    return _uninvolvedItems;
}

void HUDConstructor::RestoreLayout() {
    if (!_hudJsonData)
        return;
    // A stored layout that does not read leaves the default, as in battle.
    try {
        _hudJsonData->Restore();
    } catch (const std::exception& e) {
        engine::Log::Error("[HUDConstructor] the stored HUD layout does not read: {0}", e.what());
        try {
            _hudJsonData->RestoreDefault();
        } catch (const std::exception& again) {
            engine::Log::Error("[HUDConstructor] the default HUD layout does not read: {0}",
                               again.what());
        }
    }
    // Highlighting, overlap tests and the slider's position read the cached bounds and not the
    // transforms, so the caches must be refreshed once a layout has moved the controls.
    for (const auto& item : _draggableItems)
        if (item)
            item->UpdateBoundsCache();
}

void HUDConstructor::Store() {
    if (_hudJsonData)
        _hudJsonData->Store();
}

void HUDConstructor::RestoreDefault() {
    if (_hudJsonData) {
        try {
            _hudJsonData->RestoreDefault();
        } catch (const std::exception& e) {
            engine::Log::Error("[HUDConstructor] the default HUD layout does not read: {0}",
                               e.what());
        }
        for (const auto& item : _draggableItems)
            if (item)
                item->UpdateBoundsCache();
    }
    // The highlighter, the slider and the overlap list still describe the places before the reset,
    // so the selection is dropped, even when the default did not read.
    Clean();
}

// Forgets the selection and all that was derived from it; the controls stay where they are. The
// drawer is stopped just on request, when the window is being left, and Init starts it again.
void HUDConstructor::Clean(bool resetBoundsDrawer) {
    HideSlider();
    if (ObjectHighlighter* h = _highlighter.Get())
        h->SetSpriteCompState(false);
    _itemsIntersectionWith.clear();
    _uninvolvedItems.clear();
    _selectedItem = nullptr;
    if (OpenGLBoundsDrawer* d = _boundsDrawer.Get(); d && resetBoundsDrawer)
        d->StopDrawing();
}

void HUDConstructor::HideSlider() {
    if (_constructorWin)
        _constructorWin->HideScaleSlider();
}

// Compares the cached boxes, so the item's cache must be current before the call. Inactive
// controls are passed over, which keeps the hidden weapon scheme from blocking a place. A null
// item gives an empty list.
std::vector<BaseDraggableItemWithBounds*> HUDConstructor::GetIntersections(
    BaseDraggableItemWithBounds* item) const {
    std::vector<BaseDraggableItemWithBounds*> out;
    if (!item)
        return out;
    for (const auto& ref : _draggableItems) {
        BaseDraggableItemWithBounds* other = ref.Get();
        if (!other || other == item || !other->gameObject()->activeSelf())
            continue;
        // A follower stands in for its control: the two share one place.
        if (other->FollowedItem() == item || item->FollowedItem() == other)
            continue;
        if (other->Bounds().Intersects(item->Bounds()))
            out.push_back(other);
    }
    return out;
}

void HUDConstructor::ComputeIntersections(BaseDraggableItemWithBounds* item) {
    _itemsIntersectionWith.clear();
    for (BaseDraggableItemWithBounds* other : GetIntersections(item))
        _itemsIntersectionWith.emplace_back(other);
}

// The inverse of SetScaleMultiplayer as the slider uses it: current scale over initial scale, as a
// share of the maximum. With a maximum of 2, an initial scale of 1 and a current scale of 1.5 the
// slider stands at 0.75. A zero initial scale gives 0 instead of a division by zero.
float HUDConstructor::GetCurrentScaleValueForItem(const BaseDraggableItemWithBounds* item) const {
    if (!item || item->InitScale().x == 0.0f)
        return 0.0f;
    return item->transform()->localScale().x / item->InitScale().x / _maxScaleMultiplayer;
}

void HUDConstructor::Select(BaseDraggableItemWithBounds* item) {
    _selectedItem = item;
    PlaceHighlighter(item);
}

void HUDConstructor::PlaceHighlighter(BaseDraggableItemWithBounds* item) {
    ObjectHighlighter* h = _highlighter.Get();
    if (!h || !item)
        return;
    h->SetSpriteCompState(true);
    h->SetPosition(item->Bounds().center);
    h->SetSize(item->Bounds());
}

// Called for both press and release. Selection and overlaps are recomputed just when a different
// item is pressed, while the slider is set up on both, so it returns on release after OnDrag has
// hidden it.
void HUDConstructor::OnPress(BaseDraggableItemWithBounds* item, bool isPressed) {
    if (!item)
        return;
    if (isPressed && item != _selectedItem.Get()) {
        Select(item);
        ComputeIntersections(item);
        PlaceHighlighter(item);
    }
    // Must follow PlaceHighlighter, which switches the sprite on. An item that is not interactable
    // stays selected but shows neither sprite nor slider.
    if (ObjectHighlighter* h = _highlighter.Get())
        h->SetSpriteCompState(item->interactable);
    if (item->interactable)
        _constructorWin->ShowScaleSlider(GetCurrentScaleValueForItem(item), item,
                                         [this](float p) { OnScaleSliderProgressChanged(p); });
    else
        HideSlider();
    if (!isPressed && item->interactable)
        PlaceHighlighter(item);
}

// The delta is not needed: the boxes are read from the item itself. An overlap is allowed during
// the drag and merely changes the drawn materials; OnDragEnd decides whether the place is kept.
void HUDConstructor::OnDrag(BaseDraggableItemWithBounds* item, glm::vec2) {
    Select(item);
    ComputeIntersections(item);
    PlaceHighlighter(item);
    HideSlider();
}

// A drop onto another control sends the dragged one back to its start position. The cache is
// refreshed before the highlighter is placed, because the highlighter reads the cached box. Items
// that may overlap return early and keep their overlap list, so those boxes stay marked.
void HUDConstructor::OnDragEnd(BaseDraggableItemWithBounds* item) {
    if (!item || item->CanStayInIntersections())
        return;
    ComputeIntersections(item);
    if (!_itemsIntersectionWith.empty()) {
        if (BaseDraggableItemWithBounds* selected = _selectedItem.Get()) {
            selected->RestoreStartPosition();
            selected->UpdateBoundsCache();
            PlaceHighlighter(selected);
        }
    }
    _itemsIntersectionWith.clear();
}

// Applies the new scale, tests it for overlaps and takes it back if there are any. The old slider
// value has to be read before the scale changes. With a maximum of 2 and an old value of 0.5, a
// refused change restores the multiplier 1.
void HUDConstructor::OnScaleSliderProgressChanged(float progress) {
    BaseDraggableItemWithBounds* item = _selectedItem.Get();
    if (!item)
        return;
    const float old = GetCurrentScaleValueForItem(item);
    item->SetScaleMultiplayer(_maxScaleMultiplayer * progress);
    PlaceHighlighter(item);
    ComputeIntersections(item);
    if (_itemsIntersectionWith.empty())
        return;
    item->SetScaleMultiplayer(old * _maxScaleMultiplayer);
    ComputeIntersections(item);
    PlaceHighlighter(item);
    // Moves the slider back to the value in force, so that its handle and label agree with the
    // restored scale.
    _constructorWin->ShowScaleSlider(old, item,
                                     [this](float p) { OnScaleSliderProgressChanged(p); });
}

// Any scheme other than Swipe shows the buttons panel. Before Prepare has filled the refs both are
// null and the call changes nothing.
void HUDConstructor::ChooseWeaponScheme(::WeaponSwitchScheme scheme) {
    engine::GameObject* swipe = _swipeSchemePanelObj.Get();
    SetActive(swipe, scheme == ::WeaponSwitchScheme::Swipe);
    SetActive(_buttonsSchemePanelObj.Get(), scheme != ::WeaponSwitchScheme::Swipe);
    // An active panel stays invisible under an inactive parent, so the swipe panel's parent is
    // switched on whichever scheme is chosen.
    if (swipe && swipe->transform()->parent())
        SetActive(swipe->transform()->parent()->gameObject(), true);
}

// [SECTION] Window

HUDConstructorWindow::HUDConstructorWindow(const HUDConstructorWindow& other)
    : SimpleWindowBase(other),
      _hudPrefab(other._hudPrefab),
      _hudContainer(other._hudContainer),
      _highlighter(other._highlighter),
      _scaleSlider(other._scaleSlider),
      _sliderProgressLabel(other._sliderProgressLabel),
      _camera(other._camera),
      _mainPanel(other._mainPanel),
      _maxScaleMultiplayer(other._maxScaleMultiplayer) {}

void HUDConstructorWindow::Awake() {
    if (engine::ui::UIProgressBar* slider = _scaleSlider.Get())
        slider->Set(0.5f, false);
}

// The constructor is made on the first enabling and kept while the window is closed, so reopening
// reuses the HUD copy. The copy constructor does not carry it over, so a cloned window makes its
// own here.
void HUDConstructorWindow::OnEnable() {
    SimpleWindowBase::OnEnable();
    if (!_constructor)
        _constructor =
            std::make_shared<HUDConstructor>(this, _maxScaleMultiplayer, _highlighter.Get());
    if (!_camera)
        if (engine::ui::UICamera* ui = engine::ui::UICamera::currentCamera())
            _camera = ui->gameObject();
    _constructor->Init(_hudPrefab.Get(), _hudContainer.Get(), _camera.Get(), _mainPanel.Get());
}

void HUDConstructorWindow::OnDestroy() {
    _constructor.reset();
}

void HUDConstructorWindow::OnScaleSliderProgressChanged() {
    engine::ui::UIProgressBar* slider = _scaleSlider.Get();
    if (!slider)
        return;
    // The floor keeps a control from shrinking to nothing: with a maximum of 2 the smallest
    // multiplier is 0.1, shown as 10%.
    const float progress = std::max(0.05f, slider->value());
    SetScaleSliderProgressText(progress);
    if (_onSliderProgressChangedHandler)
        _onSliderProgressChangedHandler(progress);
    // Comes after the handler, which may have changed the item's scale and with it the box the
    // slider sits on.
    UpdateScaleSliderPos();
}

void HUDConstructorWindow::ShowScaleSlider(float value, BaseDraggableItemWithBounds* item,
                                           std::function<void(float)> handler) {
    _selectedItem = item;
    if (engine::ui::UIProgressBar* slider = _scaleSlider.Get())
        SetActive(slider->gameObject(), true);
    SetScaleScrollValue(value);
    _onSliderProgressChangedHandler = std::move(handler);
    UpdateScaleSliderPos();
}

// The handler is dropped before the value returns to 0.5, so a change reported during the reset
// finds no handler and cannot rescale the item.
void HUDConstructorWindow::HideScaleSlider() {
    if (engine::ui::UIProgressBar* slider = _scaleSlider.Get())
        SetActive(slider->gameObject(), false);
    _onSliderProgressChangedHandler = nullptr;
    SetScaleScrollValue(0.5f);
}

bool HUDConstructorWindow::ScaleSliderShown() const {
    const engine::ui::UIProgressBar* slider = _scaleSlider.Get();
    return slider && slider->gameObject()->activeSelf();
}

void HUDConstructorWindow::SetScaleScrollValue(float value) {
    SetScaleSliderProgressText(value);
    if (engine::ui::UIProgressBar* slider = _scaleSlider.Get()) {
        slider->Set(value, false);
        slider->ForceUpdate();
    }
}

// Shows the multiplier and not the slider position: with a maximum of 2, a progress of 0.75 reads
// 150%, and 0.333 is rounded to 67%.
void HUDConstructorWindow::SetScaleSliderProgressText(float progress) {
    if (engine::ui::UILabel* label = _sliderProgressLabel.Get())
        label->SetText(std::to_string(static_cast<int32_t>(
                           std::lround(_maxScaleMultiplayer * progress * 100))) +
                       "%");
}

// Puts the slider just above the item: centre plus half the box, plus half the bar's world height,
// plus a small gap. A centre y of 0.2, extents of 0.1 and a 40 unit bar at scale 0.0025 give 0.2 +
// 0.05 + 0.0075 + 0.1 = 0.3575.
void HUDConstructorWindow::UpdateScaleSliderPos() {
    BaseDraggableItemWithBounds* item = _selectedItem.Get();
    engine::ui::UIProgressBar* slider = _scaleSlider.Get();
    if (!item || !slider)
        return;
    const engine::Bounds& box = item->Bounds();
    float half = 0;
    if (engine::ui::UIWidget* fg = slider->foregroundWidget.Get())
        half = fg->transform()->lossyScale().y * static_cast<float>(fg->height()) / 2.0f;
    slider->transform()->SetPosition(
        {box.center.x, box.center.y + half + 0.0075f + box.extents.y, box.center.z});
}

// Stores the placement before cleaning up and leaving. Without a windows manager the layout is
// still saved and the window stays open.
void HUDConstructorWindow::OnSaveBtnClicked() {
    if (_constructor) {
        _constructor->Store();
        _constructor->Clean(true);
    }
    if (GameUI::WindowsManager* windows = GameUI::WindowsManager::Instance())
        windows->ShowPrevWindow();
}

// Does not undo the moves itself: the copy keeps them while hidden, and Init replaces them when
// the window is enabled again.
void HUDConstructorWindow::OnCancelBtnClicked() {
    if (_constructor)
        _constructor->Clean(true);
    if (GameUI::WindowsManager* windows = GameUI::WindowsManager::Instance())
        windows->ShowPrevWindow();
}

// Resets the copy and keeps the window open. Store is not called on this path.
void HUDConstructorWindow::OnDefaultBtnClicked() {
    SetScaleScrollValue(0.5f);
    if (_constructor)
        _constructor->RestoreDefault();
}

// A cloned window holds the source's references at first; remapping points them at the
// counterparts in the clone map, so two windows do not drive the same slider or highlighter.
void HUDConstructorWindow::OnCloned(const engine::CloneMap& map) {
    GameUI::RemapRef(_hudPrefab, map);
    GameUI::RemapRef(_hudContainer, map);
    GameUI::RemapRef(_highlighter, map);
    GameUI::RemapRef(_scaleSlider, map);
    GameUI::RemapRef(_sliderProgressLabel, map);
    GameUI::RemapRef(_camera, map);
    GameUI::RemapRef(_mainPanel, map);
}

}  // namespace GameHUDConstructor
