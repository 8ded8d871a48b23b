#include "game/ui/gui_helper.h"

#include "engine/core/object.h"
#include "engine/ui/spring_panel.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_math.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_scroll_view.h"
#include "engine/ui/ui_sprite.h"

glm::vec3 GUIHelper::GetSpringPosition(const engine::ui::UIGrid* grid, int32_t index, int32_t count,
                                       const engine::Transform* view) {
    const float cell = grid ? grid->cellWidth : 0.0f;
    float x = 0.0f;
    if (index <= 1)
        x = -1.5f * cell;
    else if (index < count - 1)
        x = view ? -view->localPosition().x : 0.0f;
    else
        x = -(static_cast<float>(count) - 1.5f) * cell;
    return {x, 0.0f, 0.0f};
}

void GUIHelper::SpringScrollView(engine::ui::UIScrollView* scrollView, const glm::vec3& position,
                                 int32_t strength) {
    if (!scrollView)
        return;
    engine::ui::SpringPanel::Begin(scrollView->gameObject(), position,
                                   static_cast<float>(strength));
}

void GUIHelper::ScrollItemToBottom(engine::ui::UIScrollView* scrollView, engine::ui::UIPanel* panel,
                                   engine::Transform* item, float strength, bool restrict) {
    if (!scrollView || !panel || !item)
        return;
    scrollView->DisableSpring();
    scrollView->SetCurrentMomentum(glm::vec3(0.0f));

    engine::Transform* panelTr = panel->transform();
    const float h = engine::ui::UIMath::CalculateRelativeWidgetBounds(panelTr, item).size().y;
    const auto corners = panel->worldCorners();
    const glm::vec3 clipCentre = panelTr->InverseTransformPoint((corners[0] + corners[2]) * 0.5f);
    const float d = panelTr->InverseTransformPoint(item->position()).y - clipCentre.y;
    const float c = panel->baseClipRegion().w;

    const glm::vec3 target = panelTr->localPosition() - glm::vec3(0.0f, d + (c * 0.5f - h), 0.0f);
    engine::ui::SpringPanel* spring =
        engine::ui::SpringPanel::Begin(panel->gameObject(), target, strength);
    engine::Ref<engine::ui::UIScrollView> view(scrollView);
    spring->onFinished = [view, restrict] {
        // The spring keeps its handler after it ran; drop it before the
        // restriction, which may begin a spring of its own.
        if (engine::ui::SpringPanel* current = engine::ui::SpringPanel::current())
            current->onFinished = nullptr;
        engine::ui::UIScrollView* sv = view.Get();
        if (!sv)
            return;
        if (restrict)
            sv->RestrictWithinBounds(false);
        else
            sv->ResetPosition();
    };
}

void GUIHelper::SetAndFitSprite(engine::ui::UISprite* sprite, const std::string& spriteName,
                                const glm::vec2& sizeToFit) {
    if (!sprite)
        return;
    sprite->SetSpriteName(spriteName);
    sprite->MakePixelPerfect();
    const float oldWidth = static_cast<float>(sprite->width());
    const float oldHeight = static_cast<float>(sprite->height());
    if (oldHeight < oldWidth) {
        const int32_t width = static_cast<int32_t>(sizeToFit.x);
        sprite->SetDimensions(
            width, static_cast<int32_t>(oldHeight / oldWidth * static_cast<float>(width)));
    } else {
        const int32_t height = static_cast<int32_t>(sizeToFit.y);
        sprite->SetDimensions(
            static_cast<int32_t>(oldWidth / oldHeight * static_cast<float>(height)), height);
    }
}
