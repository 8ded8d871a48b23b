#pragma once
// ContentSizeFitter: gives a widget the height of the widgets under this
// component's object (plus an offset), and remembers how far the content
// grew since the component woke.

#include <cstdint>
#include <functional>

#include <glm/vec2.hpp>

#include "engine/core/bounds.h"
#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine::ui {
class UIWidget;
}

class ContentSizeFitter : public engine::Component {
public:
    ContentSizeFitter() = default;
    ContentSizeFitter(const ContentSizeFitter&) = default;

    engine::Ref<engine::ui::UIWidget> widgetToFit;
    int32_t offset = 0;
    // The content's bounds, relative to this object, at wake and at the last fit.
    engine::Bounds origin;
    engine::Bounds current;

    void Fit();
    void Fit(engine::ui::UIWidget* widget);
    // Fits at the end of this frame, once the content has been laid out,
    // then calls `OnFit` when given.
    void FitOnFrameEnd(std::function<void()> OnFit);
    // How much the content grew since wake, horizontally and vertically.
    glm::vec2 difference() const;

protected:
    void Awake() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    engine::Bounds ContentBounds() const;
    engine::Task FitAtFrameEnd(std::function<void()> OnFit);
};
