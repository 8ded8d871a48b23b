#pragma once
// The HUD layout editor: a menu window showing an inert copy of the battle
// HUD in which the player drags the controls to new places and resizes the
// selected one with a slider, then saves, cancels or takes the default
// layout. A move that ends over another control is undone; a resize that
// would make the control overlap another is refused. Saving writes the
// stored layout that the battle HUD applies at its next set-up.

#include <functional>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/bounds.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/task.h"
#include "game/battle_ui/fresh.h"
#include "game/battle_ui/hud_layout.h"
#include "game/foundation/options_manager.h"
#include "game/ui/window_base.h"

namespace engine {
class Material;
}
namespace engine::ui {
class UIPanel;
class UILabel;
class UIProgressBar;
class UISprite;
}  // namespace engine::ui

namespace GameHUDConstructor {

class HUDConstructorWindow;

// A frame around the selected control.
class ObjectHighlighter final : public engine::Component {
public:
    ObjectHighlighter() = default;
    ObjectHighlighter(const ObjectHighlighter&) = default;

    engine::Ref<engine::ui::UISprite> _sprite;
    glm::vec2 _padding{12.0f, 12.0f};

    void SetSpriteCompState(bool state);
    bool SpriteShown() const;
    void SetPosition(const glm::vec3& world);
    // The box in the highlighter's own space, plus the padding, in whole units.
    void SetSize(const engine::Bounds& world);

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

// Draws the controls' boxes over the camera's view after it renders: the
// selected one (warning when it overlaps), the ones it overlaps, the rest.
class OpenGLBoundsDrawer final : public engine::Component {
public:
    using GetBounds = std::function<engine::Bounds()>;
    using GetBoundsList = std::function<std::vector<engine::Bounds>()>;

    OpenGLBoundsDrawer() = default;
    OpenGLBoundsDrawer(const OpenGLBoundsDrawer&) = default;

    // On the camera's object (the one there, else a new one), drawing.
    static OpenGLBoundsDrawer* Init(engine::GameObject* camera,
                                    std::shared_ptr<const engine::Material> defaultMat,
                                    std::shared_ptr<const engine::Material> warnMat,
                                    std::shared_ptr<const engine::Material> intersectionMat,
                                    std::shared_ptr<const engine::Material> uninvolvedMat,
                                    GetBounds bounds, GetBoundsList intersections,
                                    GetBoundsList uninvolved);
    bool IsInited() const { return _isInited; }
    void SetInited(bool inited) { _isInited = inited; }
    void StartDrawing() { _isInited = true; }
    void StopDrawing() { _isInited = false; }
    // A world point in the camera's viewport, 0 to 1 on both axes.
    glm::vec3 WorldToViewport(const glm::vec3& world) const;

private:
    void Draw();
    void DrawBox(const engine::Bounds& box, const engine::Material& material) const;

    std::shared_ptr<const engine::Material> _defaultMat, _warnMat, _intersectionMat, _uninvolvedMat;
    GetBounds _getBoundsHandler;
    GetBoundsList _getIntersectionsHandler, _getUninvolvedBounds;
    bool _isInited = false;
    uint64_t _drawing = 0;  // its post-render entry, dropped with the drawer
};

class HUDConstructor final : public IDraggableItemWithBoundsEventsListener {
public:
    HUDConstructor(HUDConstructorWindow* window, float maxScaleMultiplayer,
                   ObjectHighlighter* highlighter);
    ~HUDConstructor() override;
    HUDConstructor(const HUDConstructor&) = delete;
    HUDConstructor& operator=(const HUDConstructor&) = delete;

    // First time: copies the HUD template under the container and prepares
    // it over the next frame; later: the stored layout back onto the copy.
    void Init(engine::GameObject* hudPrefab, engine::Transform* container,
              engine::GameObject* camera, engine::ui::UIPanel* mainPanel);
    bool Ready() const { return _ready; }
    void Store();
    void RestoreDefault();
    // With `resetBoundsDrawer` the boxes stop being drawn.
    void Clean(bool resetBoundsDrawer = false);
    OpenGLBoundsDrawer* BoundsDrawer() const { return _boundsDrawer.Get(); }
    // The drawer's three callbacks: the selected box, the overlapped ones,
    // the other interactable controls'.
    engine::Bounds GetDraggableItemBounds() const;
    std::vector<engine::Bounds> GetIntersectionBounds() const;
    std::vector<engine::Bounds> GetUninvolvedBounds();

    void OnPress(BaseDraggableItemWithBounds* item, bool isPressed) override;
    void OnDrag(BaseDraggableItemWithBounds* item, glm::vec2 delta) override;
    void OnDragEnd(BaseDraggableItemWithBounds* item) override;
    void OnScaleSliderProgressChanged(float progress);

    // The controls active by their own flag, other than `item`, whose boxes
    // overlap its box (touching counts).
    std::vector<BaseDraggableItemWithBounds*> GetIntersections(
        BaseDraggableItemWithBounds* item) const;
    float GetCurrentScaleValueForItem(const BaseDraggableItemWithBounds* item) const;
    void ChooseWeaponScheme(::WeaponSwitchScheme scheme);

    engine::GameObject* Copy() const { return _instantiateHUD.Get(); }
    const std::vector<engine::Ref<BaseDraggableItemWithBounds>>& Items() const {
        return _draggableItems;
    }
    BaseDraggableItemWithBounds* Selected() const { return _selectedItem.Get(); }
    const std::vector<engine::Ref<BaseDraggableItemWithBounds>>& Intersections() const {
        return _itemsIntersectionWith;
    }

private:
    engine::Task Prepare();
    void RestoreLayout();
    void Select(BaseDraggableItemWithBounds* item);
    void PlaceHighlighter(BaseDraggableItemWithBounds* item);
    void ComputeIntersections(BaseDraggableItemWithBounds* item);
    void HideSlider();

    HUDConstructorWindow* _constructorWin;
    float _maxScaleMultiplayer;
    engine::Ref<ObjectHighlighter> _highlighter;
    std::vector<engine::Ref<BaseDraggableItemWithBounds>> _draggableItems;
    engine::Ref<BaseDraggableItemWithBounds> _selectedItem;
    std::vector<engine::Ref<BaseDraggableItemWithBounds>> _itemsIntersectionWith;
    engine::Ref<engine::GameObject> _instantiateHUD;
    std::unique_ptr<HUDLayout> _hudJsonData;
    engine::Ref<engine::GameObject> _swipeSchemePanelObj, _buttonsSchemePanelObj;
    engine::Task _prepareTask;
    engine::Subscription _optionSub;
    engine::Ref<engine::GameObject> _camera;
    engine::Ref<engine::ui::UIPanel> _mainPanel;
    engine::Ref<OpenGLBoundsDrawer> _boundsDrawer;
    std::vector<engine::Bounds> _uninvolvedItems;
    int32_t _ownerPanelDepth = 0;
    int32_t _hudPanelDepth = 1;
    bool _isInited = false;
    bool _ready = false;
};

class HUDConstructorWindow final : public GameUI::SimpleWindowBase {
public:
    HUDConstructorWindow() = default;
    HUDConstructorWindow(const HUDConstructorWindow& other);

    // [SECTION] Set in the window's template.
    engine::Ref<engine::GameObject> _hudPrefab;
    engine::Ref<engine::Transform> _hudContainer;
    engine::Ref<ObjectHighlighter> _highlighter;
    engine::Ref<engine::ui::UIProgressBar> _scaleSlider;
    engine::Ref<engine::ui::UILabel> _sliderProgressLabel;
    // The camera the boxes are drawn for (the current UI camera when unset)
    // and the panel the copy is anchored to.
    engine::Ref<engine::GameObject> _camera;
    engine::Ref<engine::ui::UIPanel> _mainPanel;
    float _maxScaleMultiplayer = 3.0f;

    HUDConstructor* Constructor() const { return _constructor.get(); }

    // Bound to the slider's change.
    void OnScaleSliderProgressChanged();
    void ShowScaleSlider(float value, BaseDraggableItemWithBounds* item,
                         std::function<void(float)> handler);
    void HideScaleSlider();
    bool ScaleSliderShown() const;
    void SetScaleScrollValue(float value);
    // The multiplier the slider stands for, in whole percent.
    void SetScaleSliderProgressText(float progress);
    void UpdateScaleSliderPos();

    void OnSaveBtnClicked();
    void OnCancelBtnClicked();
    void OnDefaultBtnClicked();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    std::shared_ptr<HUDConstructor> _constructor;
    std::function<void(float)> _onSliderProgressChangedHandler;
    engine::Ref<BaseDraggableItemWithBounds> _selectedItem;
};

// The editor window with its own copy of the battle HUD template, inactive,
// under `parent`.
HUDConstructorWindow* BuildHUDConstructorWindow(engine::GameObject* parent);

}  // namespace GameHUDConstructor
