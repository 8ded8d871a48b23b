/*
 * Runs the overlay that guides the player through the menu by pointing at real widgets and laying
 * pressable copies over the dim. MenuTutorialView makes the copies and moves the highlight frame,
 * while the arrow and the message panel work on their own parts. Copies, frame and arrow are
 * placed once when set up and again in each LateUpdate, so they track objects that move. Targets
 * are held as Refs and checked before use, so a follower whose target is gone stays where it was.
 * The OnCloned overrides point a clone's references at its own parts instead of the template's.
 */
#include "game/tutorial/menu_tutorial_view.h"

#include <cmath>
#include <exception>
#include <stdexcept>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/localization/localization.h"
#include "engine/ui/tweens.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_button_scale.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_widget.h"
#include "game/foundation/composite_format.h"
#include "game/foundation/exception_analytic.h"
#include "game/ui/ref_remap.h"

namespace MenuTutorial {

namespace {

// Averages two opposite corners, which gives the centre whatever the widget's pivot is: corners
// (0, 0) and (4, 2) give (2, 1).
glm::vec3 WorldCentre(const engine::ui::UIWidget& widget) {
    const auto corners = widget.worldCorners();
    return (corners[0] + corners[2]) * 0.5f;
}

}  // namespace

// The switch has no default, so a compiler can warn when a new enumerator lacks a name. A value
// outside the enum comes out as its number, for example "42".
std::string TutorGOTypeName(TutorGOType type) {
    switch (type) {
        case TutorGOType::None:
            return "None";
        case TutorGOType::OpenContractsWinBtn:
            return "OpenContractsWinBtn";
        case TutorGOType::OpenWpnWinBtn:
            return "OpenWpnWinBtn";
        case TutorGOType::EquipWpnBtn:
            return "EquipWpnBtn";
        case TutorGOType::OpenUpgradeWinBtn:
            return "OpenUpgradeWinBtn";
        case TutorGOType::UpgradeWpnBtn:
            return "UpgradeWpnBtn";
        case TutorGOType::BackBtn:
            return "BackBtn";
        case TutorGOType::OpenEquipmentWinBtn:
            return "OpenEquipmentWinBtn";
        case TutorGOType::BuyWearBtn:
            return "BuyWearBtn";
        case TutorGOType::EquipWearBtn:
            return "EquipWearBtn";
        case TutorGOType::FastBattleBtn:
            return "FastBattleBtn";
    }
    return std::to_string(static_cast<int32_t>(type));
}

// [SECTION] TutorRefCollector

bool TutorRefCollector::HasRef(TutorGOType type) const {
    for (const Item& item : _tutorialObjects)
        if (item.Type == type && item.GO.Get())
            return true;
    return false;
}

// Stops at the first record of the type even if its object is gone. Null can therefore come back
// without an error line, and callers must check the result.
engine::GameObject* TutorRefCollector::GetRef(TutorGOType type) const {
    for (const Item& item : _tutorialObjects)
        if (item.Type == type)
            return item.GO.Get();
    engine::Log::Error("[TutorialReferencesCollector.GetRef(TutorGOType={})] Cant find.",
                       TutorGOTypeName(type));
    return nullptr;
}

void TutorRefCollector::OnCloned(const engine::CloneMap& map) {
    for (Item& item : _tutorialObjects)
        GameUI::RemapRef(item.GO, map);
}

// [SECTION] Followers

void TutorAchnor::Init(engine::Transform* followToTr) {
    _followToTr = followToTr;
    _cachedTr = transform();
    Follow();
}

void TutorAchnor::Follow() {
    if (_followToTr && _cachedTr)
        _cachedTr->SetPosition(_followToTr->position());
}

void TutorAchnorWidget::Init(engine::ui::UIWidget* followToWidget) {
    _followToWidget = followToWidget;
    _cachedTr = transform();
    Follow();
}

// Uses the widget's centre rather than its transform position, which lies at the pivot and may be
// on an edge.
void TutorAchnorWidget::Follow() {
    if (_followToWidget && _cachedTr)
        _cachedTr->SetPosition(WorldCentre(*_followToWidget));
}

// [SECTION] TutorialArrow

TutorialArrow::Line::Line(engine::ui::UIWidget* widget, int32_t worldCornerIndex1,
                          int32_t worldCornerIndex2, glm::vec2 normal)
    : _widget(widget),
      _worldCornerIndex1(worldCornerIndex1),
      _worldCornerIndex2(worldCornerIndex2),
      Normal(normal) {}

void TutorialArrow::Line::Compute() {
    engine::ui::UIWidget* widget = _widget.Get();
    if (!widget)
        return;
    const auto corners = widget->worldCorners();
    // at() throws std::out_of_range for a bad corner index; a negative one becomes a huge size_t
    // and throws too.
    Point1 = corners.at(static_cast<size_t>(_worldCornerIndex1));
    Point2 = corners.at(static_cast<size_t>(_worldCornerIndex2));
    Center = (Point1 + Point2) * 0.5f;
}

// Factor 57.29578 turns radians into degrees. A normal of (0, 1), arrow above the widget, gives
// atan2(0, -1) = 180, so the picture points down; (1, 0) gives 90, which turns it to the left.
float TutorialArrow::AngleOf(glm::vec2 normal) {
    return std::atan2(normal.x, -normal.y) * 57.29578f;
}

void TutorialArrow::SetArrowState(bool state) {
    if (!_sprite || _sprite->gameObject()->activeSelf() == state)
        return;
    _sprite->gameObject()->SetActive(state);
}

// Aims the arrow but does not show it; that is left to SetArrowState. The order matters: Compute
// fills the centre that ComputeSlide reads, and the tween restarts only once its new end points
// are set.
void TutorialArrow::SetPoint(engine::ui::UIWidget* widget, int32_t worldCornerIndex1,
                             int32_t worldCornerIndex2, glm::vec2 normal) {
    _line.emplace(widget, worldCornerIndex1, worldCornerIndex2, normal);
    _line->Compute();
    if (_sprite)
        _sprite->transform()->SetLocalEulerAngles({0.0f, 0.0f, AngleOf(normal)});
    ComputeSlide();
    if (_tween)
        _tween->ResetToBeginning();
}

// Slides from a point out along the normal to the middle of the edge. With centre (2, 3, 0),
// normal (0, 1) and a way of 10, it runs from (2, 13, 0) to (2, 3, 0). The normal is not
// normalised, so its length scales the way.
void TutorialArrow::ComputeSlide() {
    if (!_tween || !_line)
        return;
    _tween->worldSpace = true;
    _tween->from = _line->Center + glm::vec3(_line->Normal * _wayLength, 0.0f);
    _tween->to = _line->Center;
}

void TutorialArrow::Dispose() {
    SetArrowState(false);
    // Without a line LateUpdate does nothing, until SetPoint sets a new one.
    _line.reset();
}

void TutorialArrow::LateUpdate() {
    if (!_line)
        return;
    // Only the end points are refreshed. The tween is not reset here, since that would restart the
    // slide on every frame.
    _line->Compute();
    ComputeSlide();
}

void TutorialArrow::OnCloned(const engine::CloneMap& map) {
    GameUI::RemapRef(_sprite, map);
    GameUI::RemapRef(_tween, map);
}

// [SECTION] MenuTutorialMessagePanel

void MenuTutorialMessagePanel::SetState(bool active) {
    gameObject()->SetActive(active);
    if (_personSprite)
        _personSprite->gameObject()->SetActive(active);
}

void MenuTutorialMessagePanel::Clear() {
    if (_label)
        _label->SetText("");
}

// The panel is shown and emptied before the term is checked, so a throw leaves it visible without
// the previous message. The caller has to handle the exception.
void MenuTutorialMessagePanel::StarTypingProcess(const std::string& term) {
    SetState(true);
    Clear();
    const std::string text =
        engine::Localization::HasTranslation(term) ? engine::Localization::GetText(term) : "";
    if (text.empty())
        throw std::runtime_error(game::FormatComposite(
            "[MenuTutorialMessagePanel.StartTyping(Action)] Term or translater text is null or "
            "empty. Term={0}, TranslatedText={1}",
            term, text));
    if (_label)
        _label->SetText(text);
}

void MenuTutorialMessagePanel::SetSide(engine::ui::UIAnchor::Side side) {
    using Side = engine::ui::UIAnchor::Side;
    if (side != Side::BottomLeft && side != Side::BottomRight)
        return;
    const bool left = side == Side::BottomLeft;
    if (_personAnchor) {
        _personAnchor->side = side;
        // The side is only a field, so Apply is called to move the anchor at once.
        _personAnchor->Apply();
    }
    if (_msgBGSprite)
        _msgBGSprite->flip =
            left ? engine::ui::UISprite::Flip::Horizontally : engine::ui::UISprite::Flip::Nothing;
    if (_personSprite) {
        // The pivot moves to the corner on the person's side, and the zero local position then
        // puts that corner exactly on the anchor.
        _personSprite->SetRawPivot(left ? engine::ui::UIWidget::Pivot::BottomLeft
                                        : engine::ui::UIWidget::Pivot::BottomRight);
        _personSprite->transform()->SetLocalPosition(glm::vec3(0.0f));
    }
}

void MenuTutorialMessagePanel::OnCloned(const engine::CloneMap& map) {
    GameUI::RemapRef(_label, map);
    GameUI::RemapRef(_personSprite, map);
    GameUI::RemapRef(_personAnchor, map);
    GameUI::RemapRef(_msgBGSprite, map);
}

// [SECTION] MenuTutorialView

void MenuTutorialView::SetViewState(bool active) {
    gameObject()->SetActive(active);
}

// The source must not be null and is left unchanged. World position and rotation are copied after
// reparenting, but scale is copied as the local value. The copy is switched on even if its source
// was off.
engine::GameObject* MenuTutorialView::InstantiateAndPrepareGO(engine::GameObject* source) {
    engine::GameObject* copy = engine::Instantiate(source);
    copy->SetLayerRecursively(kMenuTutorialLayer);
    engine::Transform* tr = copy->transform();
    tr->SetParent(_clonedBtnsParent.Get(), true);
    tr->SetPosition(source->transform()->position());
    tr->SetRotation(source->transform()->rotation());
    tr->SetLocalScale(source->transform()->localScale());
    copy->AddComponent<TutorAchnor>()->Init(source->transform());
    if (!copy->activeSelf())
        copy->SetActive(true);
    // A copy does not grow under the finger: the real button stays as it is.
    for (engine::ui::UIButtonScale* scale :
         copy->GetComponentsInChildren<engine::ui::UIButtonScale>(true))
        engine::DestroyImmediate(scale);
    return copy;
}

// Button and every entry of goToClone must be non-null. The extra copies are reported through
// clonedGOs, which may be null; the button's own copy is only returned. The added handler goes to
// the end of the click list, so the real clicks run before the copies are removed.
engine::ui::UIButton* MenuTutorialView::CloneAndPrepareButton(
    engine::ui::UIButton* button, ClickHandler onClickHandler, bool clearAllOtherHandlers,
    std::vector<engine::GameObject*>* clonedGOs,
    const std::vector<engine::GameObject*>& goToClone) {
    engine::GameObject* copyGo = InstantiateAndPrepareGO(button->gameObject());
    std::vector<engine::Ref<engine::GameObject>> extra;
    for (engine::GameObject* go : goToClone) {
        engine::GameObject* c = InstantiateAndPrepareGO(go);
        extra.emplace_back(c);
        if (clonedGOs)
            clonedGOs->push_back(c);
    }
    auto* copy = copyGo->GetComponent<engine::ui::UIButton>();
    if (clearAllOtherHandlers)
        copy->onClick.clear();
    // The handler holds Refs, not raw pointers, because a copy may be destroyed before the press.
    // In that case onClickHandler receives null.
    engine::Ref<engine::ui::UIButton> self(copy);
    copy->onClick.emplace_back(
        this,
        [self, extra, onClickHandler = std::move(onClickHandler)] {
            engine::ui::UIButton* pressed = self.Get();
            if (pressed) {
                // Pressed once: a second touch before it goes runs nothing.
                pressed->onClick.clear();
                engine::Destroy(pressed->gameObject());
            }
            for (const auto& ref : extra)
                if (engine::GameObject* go = ref.Get())
                    engine::Destroy(go);
            if (onClickHandler)
                onClickHandler(pressed);
        },
        true);
    return copy;
}

// Null hides the frame. Any std::exception is reported instead of leaving the method, and debugStr
// shows how far it got: "_1_2_3_4_5" means the frame was placed but setting its width failed.
void MenuTutorialView::SetHighlight(engine::ui::UIWidget* widgetToHighlight) {
    std::string debugStr;
    try {
        engine::ui::UISprite* frame = _highlightingBGSprite.Get();
        engine::GameObject* go = frame ? frame->gameObject() : nullptr;
        debugStr += "_1";
        engine::Transform* tr = go ? go->transform() : nullptr;
        debugStr += "_2";
        if (!go || !tr)
            throw std::runtime_error("the view has no highlight frame");
        if (!widgetToHighlight) {
            debugStr += "_9";
            go->SetActive(false);
            debugStr += "_10";
            return;
        }
        debugStr += "_3";
        go->SetActive(true);
        debugStr += "_4";
        tr->SetPosition(WorldCentre(*widgetToHighlight));
        debugStr += "_5";
        // The frame is larger than the widget and fractions are cut off: a 101 by 80 widget gives
        // 151 by 200. The size is taken once; afterwards only the position is followed.
        frame->SetWidth(
            static_cast<int32_t>(static_cast<float>(widgetToHighlight->width()) * 1.5f));
        debugStr += "_6";
        frame->SetHeight(
            static_cast<int32_t>(static_cast<float>(widgetToHighlight->height()) * 2.5f));
        debugStr += "_7";
        // The follower is reused, so highlighting one widget after another does not pile up
        // components on the frame.
        auto* follower = go->GetComponent<TutorAchnorWidget>();
        if (!follower)
            follower = go->AddComponent<TutorAchnorWidget>();
        follower->Init(widgetToHighlight);
        debugStr += "_8";
    } catch (const std::exception& e) {
        ExceptionAnalytic::Instance()->AddException(
            "KXM-1027 [MenuTutorialView.SetHighlight] debugStr={0}, Exception msg={1}, "
            "stacktrace={2}",
            debugStr, std::string(e.what()), std::string());
    }
}

// Looks at direct children only. A copy with an empty click list is left out, which drops a button
// already pressed but not yet destroyed. The pointers are not owned and should not be kept.
std::vector<engine::ui::UIButton*> MenuTutorialView::ButtonCopies() const {
    std::vector<engine::ui::UIButton*> copies;
    if (!_clonedBtnsParent)
        return copies;
    for (size_t i = 0; i < _clonedBtnsParent->childCount(); ++i) {
        engine::GameObject* go = _clonedBtnsParent->GetChild(i)->gameObject();
        if (auto* button = go->GetComponent<engine::ui::UIButton>();
            button && !button->onClick.empty())
            copies.push_back(button);
    }
    return copies;
}

void MenuTutorialView::OnCloned(const engine::CloneMap& map) {
    GameUI::RemapRef(_clonedBtnsParent, map);
    GameUI::RemapRef(_messagePanel, map);
    GameUI::RemapRef(_arrowCtrl, map);
    GameUI::RemapRef(_faderSprite, map);
    GameUI::RemapRef(_highlightingBGSprite, map);
}

}  // namespace MenuTutorial
