#include "game/battle_ui/hud_layout_editor.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/settings/settings.h"
#include "engine/ui/box_collider_2d.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_button_scale.h"
#include "engine/ui/ui_event_trigger.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_progress_bar.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_widget.h"
#include "game/battle_ui/base_hud_object.h"
#include "game/battle_ui/hud_weapon_panel.h"
#include "game/ui/ref_remap.h"
#include "game/ui/windows_manager.h"

namespace GameHUDConstructor {
namespace {

void SetActive(engine::GameObject* go, bool active) {
    if (go && go->activeSelf() != active)
        go->SetActive(active);
}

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

void ObjectHighlighter::SetSize(const engine::Bounds& world) {
    engine::ui::UISprite* sprite = _sprite.Get();
    if (!sprite)
        return;
    const glm::vec3 lo = transform()->InverseTransformPoint(world.min());
    const glm::vec3 hi = transform()->InverseTransformPoint(world.max());
    sprite->SetDimensions(static_cast<int32_t>(std::fabs(hi.x - lo.x) + _padding.x),
                          static_cast<int32_t>(std::fabs(hi.y - lo.y) + _padding.y));
}

void ObjectHighlighter::OnCloned(const engine::CloneMap& map) {
    GameUI::RemapRef(_sprite, map);
}

// [SECTION] Constructor

HUDConstructor::HUDConstructor(HUDConstructorWindow* window, float maxScaleMultiplayer,
                               ObjectHighlighter* highlighter)
    : _constructorWin(window),
      _maxScaleMultiplayer(maxScaleMultiplayer),
      _highlighter(highlighter) {}

HUDConstructor::~HUDConstructor() {
    engine::Tasks::Stop(_prepareTask);
}

void HUDConstructor::Init(engine::GameObject* hudPrefab, engine::Transform* container) {
    if (_isInited) {
        // Moves left unsaved by a cancel do not come back: the stored
        // layout, or the default without one.
        if (HUDLayout::GetUserLayoutJSON())
            RestoreLayout();
        else if (_hudJsonData)
            RestoreDefault();
        return;
    }
    HideSlider();
    if (!hudPrefab)
        return;
    engine::GameObject* copy = engine::Instantiate(hudPrefab);
    copy->transform()->SetParent(container, false);
    _instantiateHUD = copy;
    _hudJsonData = std::make_unique<HUDLayout>(copy);
    _optionSub = OptionsManager::OnOptionChanged.Subscribe(
        [this](OptionsManager::OptionFieldType type, const std::any&) {
            if (type == OptionsManager::OptionFieldType::SwitchWeaponScheme)
                ChooseWeaponScheme(OptionsManager::WeaponSwitchScheme());
        });
    _isInited = true;
    _prepareTask = engine::Tasks::Start(Prepare(), _constructorWin);
}

engine::Task HUDConstructor::Prepare() {
    engine::GameObject* copy = _instantiateHUD.Get();
    // Only the controls the player places stay.
    std::vector<engine::GameObject*> loose;
    for (engine::Transform* child : copy->transform()->children())
        if (!HasDraggable(child->gameObject()))
            loose.push_back(child->gameObject());
    for (engine::GameObject* go : loose)
        engine::DestroyImmediate(go);
    auto schemeObject = [copy](auto* scheme) { return scheme ? scheme->gameObject() : nullptr; };
    _swipeSchemePanelObj =
        schemeObject(copy->GetComponentInChildren<GameUI::HUD::HUDWeaponSwitcherSwipeScheme>(true));
    _buttonsSchemePanelObj = schemeObject(
        copy->GetComponentInChildren<GameUI::HUD::HUDWeaponSwitcherButtonsScheme>(true));
    ChooseWeaponScheme(OptionsManager::WeaponSwitchScheme());
    // Inert: nothing but the draggable items reacts.
    DestroyAll<GameUI::HUD::BaseHUDObject>(copy);
    DestroyAll<engine::ui::BoxCollider2D>(copy);
    DestroyAll<engine::ui::UIButton>(copy);
    DestroyAll<engine::ui::UIButtonScale>(copy);
    DestroyAll<engine::ui::UIEventTrigger>(copy);
    copy->SetActive(true);
    co_await engine::NextFrame();
    RestoreLayout();
    _draggableItems.clear();
    for (BaseDraggableItemWithBounds* item :
         copy->GetComponentsInChildren<BaseDraggableItemWithBounds>(true)) {
        item->Init(this);
        item->AddCollider();
        _draggableItems.emplace_back(item);
    }
    _ready = true;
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
    Clean();
}

void HUDConstructor::Clean() {
    HideSlider();
    if (ObjectHighlighter* h = _highlighter.Get())
        h->SetSpriteCompState(false);
    _itemsIntersectionWith.clear();
    _selectedItem = nullptr;
}

void HUDConstructor::HideSlider() {
    if (_constructorWin)
        _constructorWin->HideScaleSlider();
}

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

void HUDConstructor::OnPress(BaseDraggableItemWithBounds* item, bool isPressed) {
    if (!item)
        return;
    if (isPressed && item != _selectedItem.Get()) {
        Select(item);
        ComputeIntersections(item);
        PlaceHighlighter(item);
    }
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

void HUDConstructor::OnDrag(BaseDraggableItemWithBounds* item, glm::vec2) {
    Select(item);
    ComputeIntersections(item);
    PlaceHighlighter(item);
    HideSlider();
}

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
    _constructorWin->ShowScaleSlider(old, item,
                                     [this](float p) { OnScaleSliderProgressChanged(p); });
}

void HUDConstructor::ChooseWeaponScheme(::WeaponSwitchScheme scheme) {
    engine::GameObject* swipe = _swipeSchemePanelObj.Get();
    SetActive(swipe, scheme == ::WeaponSwitchScheme::Swipe);
    SetActive(_buttonsSchemePanelObj.Get(), scheme != ::WeaponSwitchScheme::Swipe);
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
      _maxScaleMultiplayer(other._maxScaleMultiplayer) {}

void HUDConstructorWindow::Awake() {
    if (engine::ui::UIProgressBar* slider = _scaleSlider.Get())
        slider->Set(0.5f, false);
}

void HUDConstructorWindow::OnEnable() {
    SimpleWindowBase::OnEnable();
    if (!_constructor)
        _constructor =
            std::make_shared<HUDConstructor>(this, _maxScaleMultiplayer, _highlighter.Get());
    _constructor->Init(_hudPrefab.Get(), _hudContainer.Get());
}

void HUDConstructorWindow::OnDestroy() {
    _constructor.reset();
}

void HUDConstructorWindow::OnScaleSliderProgressChanged() {
    engine::ui::UIProgressBar* slider = _scaleSlider.Get();
    if (!slider)
        return;
    const float progress = std::max(0.05f, slider->value());
    SetScaleSliderProgressText(progress);
    if (_onSliderProgressChangedHandler)
        _onSliderProgressChangedHandler(progress);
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

void HUDConstructorWindow::SetScaleSliderProgressText(float progress) {
    if (engine::ui::UILabel* label = _sliderProgressLabel.Get())
        label->SetText(std::to_string(static_cast<int32_t>(
                           std::lround(_maxScaleMultiplayer * progress * 100))) +
                       "%");
}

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

void HUDConstructorWindow::OnSaveBtnClicked() {
    if (_constructor) {
        _constructor->Store();
        _constructor->Clean();
    }
    if (GameUI::WindowsManager* windows = GameUI::WindowsManager::Instance())
        windows->ShowPrevWindow();
}

void HUDConstructorWindow::OnCancelBtnClicked() {
    if (_constructor)
        _constructor->Clean();
    if (GameUI::WindowsManager* windows = GameUI::WindowsManager::Instance())
        windows->ShowPrevWindow();
}

void HUDConstructorWindow::OnDefaultBtnClicked() {
    SetScaleScrollValue(0.5f);
    if (_constructor)
        _constructor->RestoreDefault();
}

void HUDConstructorWindow::OnCloned(const engine::CloneMap& map) {
    GameUI::RemapRef(_hudPrefab, map);
    GameUI::RemapRef(_hudContainer, map);
    GameUI::RemapRef(_highlighter, map);
    GameUI::RemapRef(_scaleSlider, map);
    GameUI::RemapRef(_sliderProgressLabel, map);
}

}  // namespace GameHUDConstructor
