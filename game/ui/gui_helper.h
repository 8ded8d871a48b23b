#pragma once
// GUIHelper: the routines that keep a list view's item views in step with
// what it shows. A list is a container whose children carry item views;
// fills reuse the views there, clone the first one as the template when
// they need more, and deactivate the surplus, so a list is never rebuilt.
// The rest: keyed updates through a controller, the scroll positions of
// horizontal carousels, and a sprite fitted into a box.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <list>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"

namespace engine::ui {
class UIGrid;
class UIPanel;
class UIScrollView;
class UISprite;
}  // namespace engine::ui

class GUIHelper {
public:
    // An item view kept in step with one model.
    class IGUIListItem {
    public:
        virtual ~IGUIListItem() = default;
        virtual int32_t ModelID() const = 0;
        // Redraws from its model.
        virtual void Refill() = 0;
        // Forgets its model.
        virtual void Clean() = 0;
    };

    // What a list's owner does for UpdateGUIList.
    template <class TView, class TModel>
    class IScrollListController {
    public:
        virtual ~IScrollListController() = default;
        // The view shows that model.
        virtual bool CompareItems(TView* view, const TModel& model) = 0;
        // Makes and adds a view for a new model.
        virtual void AddSingleViewItem(const TModel& model) = 0;
    };

    template <class T>
    using NewObjectHandler = std::function<void(int32_t index, T* view)>;
    template <class T, class K>
    using NewKeyObjectHandler = std::function<void(const K& key, T* view)>;

    // [SECTION] Filling.
    // Shows `count` item views of class T under `content`. Unless
    // `forceReuseActiveItems`, views already shown stay untouched and only
    // hidden views and clones are filled. Clones of one fill all go to the
    // place after the last view found, so they stand in reverse index order.
    template <class T>
    static void FillComplicatedGUIList(engine::Transform* content, int32_t count,
                                       bool forceReuseActiveItems,
                                       const NewObjectHandler<T>& handler);
    // One view per key of `dictionary`, in its iteration order; the handler
    // gets the key.
    template <class T, class Map>
    static void FillComplicatedGUIList(
        engine::Transform* content, const Map& dictionary, bool forceReuseActiveItems,
        const NewKeyObjectHandler<T, typename Map::key_type>& handler);

    // Deactivates every T under `content`, inactive ones included.
    template <class T>
    static void HideItems(engine::Transform* content);
    // Keeps the items whose own object is inactive, in order.
    template <class T>
    static void GetInactiveItems(std::vector<T*>& items);
    template <class T>
    static void CallNewObjectHandler(const NewObjectHandler<T>& handler, int32_t index, T* view) {
        if (handler)
            handler(index, view);
    }

    // [SECTION] Updating by model.
    // Views whose ModelID is a key are refilled, the others cleaned and
    // hidden; a view is added for every key no view shows, in map order.
    template <class TView, class Map>
    static void UpdateGUIList(const Map& models, const std::vector<TView*>& views,
                              IScrollListController<TView, typename Map::mapped_type>* controller);
    // The same with a list, matched by the controller's comparison.
    template <class TView, class TModel>
    static void UpdateGUIList(const std::vector<TModel>& models, const std::vector<TView*>& views,
                              IScrollListController<TView, TModel>* controller);

    // [SECTION] Scrolling.
    // Springs the scroll view's panel so that `view` stands in the middle of
    // its clip region, along the axes the view scrolls; a clipped list goes
    // no farther than keeps its ends within the clip region, and one shorter
    // than the region keeps its start in place.
    template <class T>
    static void SpringTo(const std::vector<T*>& views, const T* view,
                         engine::ui::UIScrollView* scrollView, int32_t strength) {
        if (std::find(views.begin(), views.end(), view) == views.end())
            return;
        SpringScrollViewTo(scrollView, view->transform(), strength);
    }
    // Stops the scroll view and springs its panel so that the item stands
    // in the lower half of the clip region; when the spring ends the view is
    // kept within its bounds (`restrict`) or reset to its start.
    static void ScrollItemToBottom(engine::ui::UIScrollView* scrollView, engine::ui::UIPanel* panel,
                                   engine::Transform* item, float strength, bool restrict);

    // [SECTION] Sprites.
    // Sets the sprite, then scales it to fill `sizeToFit` along its longer
    // side, keeping its proportions (whole pixels, rounded toward zero).
    static void SetAndFitSprite(engine::ui::UISprite* sprite, const std::string& spriteName,
                                const glm::vec2& sizeToFit);

private:
    static void SpringScrollViewTo(engine::ui::UIScrollView* scrollView,
                                   const engine::Transform* view, int32_t strength);
    template <class T>
    static void Fill(engine::Transform* content, int32_t count, bool forceReuseActiveItems,
                     const NewObjectHandler<T>& handler);
    // Refills each view whose model `take` finds (and takes from those left);
    // cleans and hides the others.
    template <class TView, class Take>
    static void RefillOrHide(const std::vector<TView*>& views, Take take) {
        for (TView* view : views) {
            if (take(view)) {
                view->Refill();
            } else {
                view->Clean();
                view->gameObject()->SetActive(false);
            }
        }
    }
};

// [SECTION] Templates

template <class T>
void GUIHelper::HideItems(engine::Transform* content) {
    if (!content)
        return;
    for (T* view : content->gameObject()->GetComponentsInChildren<T>(true))
        view->gameObject()->SetActive(false);
}

template <class T>
void GUIHelper::GetInactiveItems(std::vector<T*>& items) {
    std::erase_if(items, [](const T* view) { return view->gameObject()->activeSelf(); });
}

template <class T>
void GUIHelper::Fill(engine::Transform* content, int32_t count, bool forceReuseActiveItems,
                     const NewObjectHandler<T>& handler) {
    if (!content)
        return;
    std::vector<T*> views = content->gameObject()->GetComponentsInChildren<T>(true);
    if (count <= 0) {
        for (T* view : views)
            view->gameObject()->SetActive(false);
        return;
    }
    if (views.empty())
        return;  // no template, nothing to show
    const engine::GameObject* itemTemplate = views.front()->gameObject();
    const size_t clonePlace = views.back()->transform()->GetSiblingIndex() + 1;
    if (!forceReuseActiveItems)
        GetInactiveItems(views);

    const int32_t reused = static_cast<int32_t>(views.size());
    for (int32_t i = 0; i < reused; ++i) {
        T* view = views[static_cast<size_t>(i)];
        if (i < count) {
            view->gameObject()->SetActive(true);
            CallNewObjectHandler(handler, i, view);
        } else {
            view->gameObject()->SetActive(false);
        }
    }
    for (int32_t i = reused; i < count; ++i) {
        engine::GameObject* clone = engine::Instantiate(itemTemplate, content);
        clone->SetActive(true);
        clone->transform()->SetSiblingIndex(clonePlace);
        CallNewObjectHandler(handler, i, clone->GetComponent<T>());
    }
}

template <class T>
void GUIHelper::FillComplicatedGUIList(engine::Transform* content, int32_t count,
                                       bool forceReuseActiveItems,
                                       const NewObjectHandler<T>& handler) {
    Fill<T>(content, count, forceReuseActiveItems, handler);
}

template <class T, class Map>
void GUIHelper::FillComplicatedGUIList(
    engine::Transform* content, const Map& dictionary, bool forceReuseActiveItems,
    const NewKeyObjectHandler<T, typename Map::key_type>& handler) {
    std::vector<const typename Map::key_type*> keys;
    keys.reserve(dictionary.size());
    for (const auto& entry : dictionary)
        keys.push_back(&entry.first);
    Fill<T>(content, static_cast<int32_t>(keys.size()), forceReuseActiveItems,
            [&](int32_t index, T* view) {
                if (handler)
                    handler(*keys[static_cast<size_t>(index)], view);
            });
}

template <class TView, class Map>
void GUIHelper::UpdateGUIList(const Map& models, const std::vector<TView*>& views,
                              IScrollListController<TView, typename Map::mapped_type>* controller) {
    Map left = models;
    RefillOrHide(views, [&](TView* view) {
        auto it = left.find(view->ModelID());
        if (it == left.end())
            return false;
        left.erase(it);
        return true;
    });
    for (const auto& entry : left)
        controller->AddSingleViewItem(entry.second);
}

template <class TView, class TModel>
void GUIHelper::UpdateGUIList(const std::vector<TModel>& models, const std::vector<TView*>& views,
                              IScrollListController<TView, TModel>* controller) {
    std::list<TModel> left(models.begin(), models.end());
    RefillOrHide(views, [&](TView* view) {
        auto it = std::find_if(left.begin(), left.end(), [&](const TModel& model) {
            return controller->CompareItems(view, model);
        });
        if (it == left.end())
            return false;
        left.erase(it);
        return true;
    });
    for (const TModel& model : left)
        controller->AddSingleViewItem(model);
}
