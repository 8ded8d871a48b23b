#pragma once
// The menu tutorial's overlay: a dim over the whole menu, copies of real
// menu objects laid above it (each button copy keeps the real button's
// click list), a highlight frame, a sliding arrow and a message panel. The
// menu's table of objects a step may point at, and the followers that keep
// copies and the frame on their real objects.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/ui_anchor.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace engine::ui {
class TweenPosition;
class UIButton;
class UILabel;
class UISprite;
class UIWidget;
}  // namespace engine::ui

namespace MenuTutorial {

// The layer the copies are drawn on, above the dim.
inline constexpr int32_t kMenuTutorialLayer = 14;

enum class TutorGOType : int32_t {
    None = 0,
    OpenContractsWinBtn = 1,
    OpenWpnWinBtn = 2,
    EquipWpnBtn = 3,
    OpenUpgradeWinBtn = 4,
    UpgradeWpnBtn = 5,
    BackBtn = 6,
    OpenEquipmentWinBtn = 7,
    BuyWearBtn = 8,
    EquipWearBtn = 9,
    FastBattleBtn = 10,
};
std::string TutorGOTypeName(TutorGOType type);

class TutorRefCollector : public engine::Component {
public:
    struct Item {
        TutorGOType Type = TutorGOType::None;
        engine::Ref<engine::GameObject> GO;
    };

    TutorRefCollector() = default;
    TutorRefCollector(const TutorRefCollector&) = default;

    std::vector<Item> _tutorialObjects;

    // The first record's object; none (with an error line) when no record
    // has the type.
    engine::GameObject* GetRef(TutorGOType type) const;
    bool HasRef(TutorGOType type) const;

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

// Keeps a copy on its source object's world position.
class TutorAchnor : public engine::Component {
public:
    TutorAchnor() = default;
    TutorAchnor(const TutorAchnor&) = default;

    engine::Ref<engine::Transform> _followToTr;
    engine::Ref<engine::Transform> _cachedTr;

    void Init(engine::Transform* followToTr);

protected:
    void LateUpdate() override { Follow(); }

private:
    void Follow();
};

// Keeps the highlight frame on its widget's world centre.
class TutorAchnorWidget : public engine::Component {
public:
    TutorAchnorWidget() = default;
    TutorAchnorWidget(const TutorAchnorWidget&) = default;

    engine::Ref<engine::ui::UIWidget> _followToWidget;
    engine::Ref<engine::Transform> _cachedTr;

    void Init(engine::ui::UIWidget* followToWidget);

protected:
    void LateUpdate() override { Follow(); }

private:
    void Follow();
};

class TutorialArrow : public engine::Component {
public:
    // One edge of a widget, from the side of `Normal`.
    class Line {
    public:
        Line(engine::ui::UIWidget* widget, int32_t worldCornerIndex1, int32_t worldCornerIndex2,
             glm::vec2 normal);
        engine::Ref<engine::ui::UIWidget> _widget;
        int32_t _worldCornerIndex1 = 0;
        int32_t _worldCornerIndex2 = 0;
        glm::vec2 Normal{0.0f};
        glm::vec3 Point1{0.0f};
        glm::vec3 Point2{0.0f};
        glm::vec3 Center{0.0f};
        // From the widget's world corners; a widget that is gone keeps the
        // last points.
        void Compute();
    };

    TutorialArrow() = default;
    TutorialArrow(const TutorialArrow&) = default;

    engine::Ref<engine::ui::UISprite> _sprite;
    engine::Ref<engine::ui::TweenPosition> _tween;
    float _wayLength = 10.0f;
    std::optional<Line> _line;

    // The picture's turn about the view axis for a normal, in degrees: the
    // unturned arrow points up, so it always points back at the widget.
    static float AngleOf(glm::vec2 normal);

    void SetArrowState(bool state);
    void SetPoint(engine::ui::UIWidget* widget, int32_t worldCornerIndex1,
                  int32_t worldCornerIndex2, glm::vec2 normal);
    void Dispose();

protected:
    void LateUpdate() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    void ComputeSlide();
};

class MenuTutorialMessagePanel : public engine::Component {
public:
    MenuTutorialMessagePanel() = default;
    MenuTutorialMessagePanel(const MenuTutorialMessagePanel&) = default;

    engine::Ref<engine::ui::UILabel> _label;
    engine::Ref<engine::ui::UISprite> _personSprite;  // may be absent
    engine::Ref<engine::ui::UIAnchor> _personAnchor;
    engine::Ref<engine::ui::UISprite> _msgBGSprite;

    void SetState(bool active);
    void Clear();
    // Shows the translation of the term at once; a missing or empty one
    // throws.
    void StarTypingProcess(const std::string& term);
    // Bottom-left or bottom-right; any other side changes nothing.
    void SetSide(engine::ui::UIAnchor::Side side);

protected:
    void Awake() override { Clear(); }
    void OnCloned(const engine::CloneMap& map) override;
};

class MenuTutorialView : public engine::Component {
public:
    using ClickHandler = std::function<void(engine::ui::UIButton*)>;

    MenuTutorialView() = default;
    MenuTutorialView(const MenuTutorialView&) = default;

    engine::Ref<engine::Transform> _clonedBtnsParent;
    engine::Ref<MenuTutorialMessagePanel> _messagePanel;
    engine::Ref<TutorialArrow> _arrowCtrl;
    engine::Ref<engine::ui::UISprite> _faderSprite;
    engine::Ref<engine::ui::UISprite> _highlightingBGSprite;

    MenuTutorialMessagePanel* MsgPanel() const { return _messagePanel.Get(); }
    TutorialArrow* ArrowCtrl() const { return _arrowCtrl.Get(); }

    void SetViewState(bool active);
    // A copy of `button` above the dim that runs the real button's clicks
    // (none with `clearAllOtherHandlers`), then removes itself and the
    // copies of `goToClone`, then calls `onClickHandler` with itself.
    engine::ui::UIButton* CloneAndPrepareButton(engine::ui::UIButton* button,
                                                ClickHandler onClickHandler,
                                                bool clearAllOtherHandlers,
                                                std::vector<engine::GameObject*>* clonedGOs,
                                                const std::vector<engine::GameObject*>& goToClone);
    engine::GameObject* InstantiateAndPrepareGO(engine::GameObject* source);
    void SetHighlight(engine::ui::UIWidget* widgetToHighlight);

    // The button copies above the dim, for what watches the tutorial.
    std::vector<engine::ui::UIButton*> ButtonCopies() const;

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

}  // namespace MenuTutorial
