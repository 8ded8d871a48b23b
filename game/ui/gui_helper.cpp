/*
 * Moves scroll views to chosen items and fits sprites into boxes. Both scrolling routines work out
 * a target for the panel's local position and hand it to SpringPanel, which carries out the
 * movement. One centres the item and limits the move to the content's ends; the other brings the
 * item near the bottom edge and leaves bounds handling to a handler run when the spring finishes.
 */
#include "game/ui/gui_helper.h"

#include <algorithm>

#include "engine/core/object.h"
#include "engine/ui/spring_panel.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_math.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_scroll_view.h"
#include "engine/ui/ui_sprite.h"

void GUIHelper::SpringScrollViewTo(engine::ui::UIScrollView* scrollView,
                                   const engine::Transform* view, int32_t strength) {
    if (!scrollView || !view)
        return;
    engine::Transform* panelTr = scrollView->transform();
    const engine::ui::UIPanel* panel = scrollView->panel();
    // Worked out in the panel's space, where the content stays put and the
    // clip region moves against the panel: the same whether or not a spring
    // is under way.
    const glm::vec4 clip = panel ? panel->finalClipRegion() : glm::vec4(0.0f);
    const glm::vec3 item = engine::ui::UIMath::CalculateRelativeWidgetBounds(panelTr, view).center;
    // The shift that brings the item's centre onto the clip centre. The clip region holds the
    // centre in x and y and the size in z and w; without a panel it is all zero.
    glm::vec2 move = glm::vec2(clip.x, clip.y) - glm::vec2(item);
    if (panel && panel->hasConstraint()) {
        const engine::ui::Bounds content = scrollView->bounds();
        glm::vec2 half = glm::vec2(clip.z, clip.w) * 0.5f;
        // The soft border is taken off each side, so the content's ends stop inside the faded
        // edge.
        if (panel->clipping() == engine::ui::UIPanel::Clipping::SoftClip)
            half -= panel->clipSoftness();
        for (int axis = 0; axis < 2; ++axis) {
            const float lo = clip[axis] - half[axis];
            const float hi = clip[axis] + half[axis];
            // Lists start at the left and at the top.
            const float toStart = axis == 0 ? lo - content.min()[axis] : hi - content.max()[axis];
            // The two shifts put the content's start or end on the matching clip edge. With a clip
            // from -200 to 200 and content from -100 to 900 across, toStart is -100 and toEnd is
            // -700. An item centred at 300 keeps its move of -300, while one at 0 is held at -100.
            const float toEnd = axis == 0 ? hi - content.max()[axis] : lo - content.min()[axis];
            // The test flips with the axis because y grows upward while lists run down. Content
            // from 0 to 300 in that same clip gives toStart -200 and toEnd -100, so it fits and
            // takes -200.
            const bool fits = axis == 0 ? toEnd >= toStart : toEnd <= toStart;
            move[axis] =
                fits ? toStart
                     : std::clamp(move[axis], std::min(toStart, toEnd), std::max(toStart, toEnd));
        }
    }
    // An axis the view does not scroll keeps where it is going.
    const engine::ui::SpringPanel* running = scrollView->GetComponent<engine::ui::SpringPanel>();
    glm::vec3 target = running && running->enabled() ? running->target : panelTr->localPosition();
    // Scrolled axes start from the current position, not from a running spring's target, because
    // move was measured from where the panel stands now.
    if (scrollView->canMoveHorizontally())
        target.x = panelTr->localPosition().x + move.x;
    if (scrollView->canMoveVertically())
        target.y = panelTr->localPosition().y + move.y;
    engine::ui::SpringPanel::Begin(scrollView->gameObject(), target, static_cast<float>(strength));
}

void GUIHelper::ScrollItemToBottom(engine::ui::UIScrollView* scrollView, engine::ui::UIPanel* panel,
                                   engine::Transform* item, float strength, bool restrict) {
    if (!scrollView || !panel || !item)
        return;
    // An earlier spring or leftover momentum would otherwise go on moving the panel against the
    // new spring.
    scrollView->DisableSpring();
    scrollView->SetCurrentMomentum(glm::vec3(0.0f));

    engine::Transform* panelTr = panel->transform();
    const float h = engine::ui::UIMath::CalculateRelativeWidgetBounds(panelTr, item).size().y;
    const auto corners = panel->worldCorners();
    // The midpoint of two opposite corners is the centre of the clip area, brought into the
    // panel's space to compare with the item.
    const glm::vec3 clipCentre = panelTr->InverseTransformPoint((corners[0] + corners[2]) * 0.5f);
    const float d = panelTr->InverseTransformPoint(item->position()).y - clipCentre.y;
    const float c = panel->baseClipRegion().w;

    // Leaves the item's origin one item height above the bottom edge. With c 400, h 100 and d 50
    // the panel moves by -150, taking the item from 50 to -100, where the bottom edge is at -200.
    const glm::vec3 target = panelTr->localPosition() - glm::vec3(0.0f, d + (c * 0.5f - h), 0.0f);
    engine::ui::SpringPanel* spring =
        engine::ui::SpringPanel::Begin(panel->gameObject(), target, strength);
    // The handler runs later, so it holds a reference it can test instead of a raw pointer to a
    // view that may be gone.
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
    // Has to follow the name change and precede the size reads, so the proportions come from the
    // new sprite and not from the size set before.
    sprite->MakePixelPerfect();
    const float oldWidth = static_cast<float>(sprite->width());
    const float oldHeight = static_cast<float>(sprite->height());
    // A 200 by 100 sprite in an 80 by 80 box becomes 80 by 40. A square one takes the other branch
    // and follows the box's height: 64 by 64 in an 80 by 60 box becomes 60 by 60.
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
