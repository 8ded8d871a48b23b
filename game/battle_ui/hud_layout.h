#pragma once
// The player's own placement of the battle HUD's controls: the controls that
// may be moved and resized carry a draggable item; HUDLayout writes their
// placement as text into the device's settings and puts a stored placement
// back onto a HUD. The stored text outlives app updates, so its keys and
// form stay fixed.
//
// Coordinates are written in the invariant form (a point, no grouping).
// Reading takes the invariant form first and strictly, then the form of the
// current language for layouts written by older versions, so "-312,5" of a
// comma language reads as -312.5 and never as -3125.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/bounds.h"
#include "engine/core/object.h"
#include "engine/ui/ui_drag_drop_item.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace GameHUDConstructor {

class BaseDraggableItemWithBounds;

class IDraggableItemWithBoundsEventsListener {
public:
    virtual ~IDraggableItemWithBoundsEventsListener() = default;
    virtual void OnPress(BaseDraggableItemWithBounds* item, bool isPressed) = 0;
    virtual void OnDrag(BaseDraggableItemWithBounds* item, glm::vec2 delta) = 0;
    virtual void OnDragEnd(BaseDraggableItemWithBounds* item) = 0;
};

class BaseDraggableItemWithBounds : public engine::ui::UIDragDropItem {
public:
    BaseDraggableItemWithBounds() = default;
    BaseDraggableItemWithBounds(const BaseDraggableItemWithBounds&) = default;

    // [SECTION] Set in the template.
    bool _forceChangeStateToActive = false;
    bool _canStayInIntersections = false;
    engine::Ref<BaseDraggableItemWithBounds> _followedItem;

    engine::Transform* CachedTransform() const { return transform(); }
    const engine::Bounds& Bounds() const { return _cachedBounds; }
    bool CanStayInIntersections() const { return _canStayInIntersections; }
    BaseDraggableItemWithBounds* FollowedItem() const { return _followedItem.Get(); }
    const glm::vec3& InitScale() const { return _initScale; }

    virtual void Init(IDraggableItemWithBoundsEventsListener* listener);
    void UpdateBoundsCache();
    void ForceUpdateBoundsCache() { UpdateBoundsCache(); }
    virtual engine::Bounds CalculateBounds() const = 0;
    virtual void AddCollider() = 0;

    void StoreStartPositionAndScale();
    void RestoreStartPosition();
    void RestoreStartScale();
    void SetPositionAndScale(const glm::vec3& pos, const glm::vec3& scale);
    void SetScaleMultiplayer(float multiplier);

    void OnPress(bool isPressed) override;

protected:
    void OnDragDropMove(glm::vec2 delta) override;
    void OnDragDropEnd(engine::GameObject* surface) override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    engine::Bounds _cachedBounds;
    IDraggableItemWithBoundsEventsListener* _listener = nullptr;
    glm::vec3 _startPosition{0.0f};
    glm::vec3 _startScale{0.0f};
    glm::vec3 _initScale{1.0f};
};

// A control whose box is that of its widgets (and of the listed panels').
class DraggableItemWithWidgetBounds final : public BaseDraggableItemWithBounds {
public:
    DraggableItemWithWidgetBounds() = default;
    DraggableItemWithWidgetBounds(const DraggableItemWithWidgetBounds&) = default;

    bool _calculateSelfAndChildrenBounds = true;
    std::vector<engine::Ref<engine::Transform>> _panels;

    engine::Bounds CalculateBounds() const override;
    void AddCollider() override;

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

// A stored text that is not a layout.
class LayoutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class HUDLayout {
public:
    static constexpr int32_t VERSION = 5;
    static const std::string DEFAULT_LAYOUT_PREFS_KEY;
    static const std::string CURRENT_LAYOUT_PREFS_KEY;
    // Placements beyond this (in UI units) or scales outside (0, kMaxScale]
    // are refused.
    static constexpr float kMaxCoordinate = 100000.0f;
    static constexpr float kMaxScale = 100.0f;

    struct ObjectData {
        std::string name;
        glm::vec3 position{0.0f};
        glm::vec3 scale{1.0f};
    };

    explicit HUDLayout(engine::GameObject* hud);

    void StoreDefaultLayoutIfNeed();
    static void RemovePrevStoredData();
    std::string FormCurrentLayoutJSON() const;
    void Store() const;
    void Restore();
    void RestoreDefault();
    // Throws LayoutError for a text that is not a layout.
    void Restore(std::string_view layoutJSON);
    void SetViewData(const std::string& name, const glm::vec3& pos, const glm::vec3& scale);
    void DisableDragAbility();
    static std::optional<std::string> GetDefaultLayoutJSON();
    static std::optional<std::string> GetUserLayoutJSON();
    const std::vector<engine::Ref<BaseDraggableItemWithBounds>>& Items() const { return _items; }

    // [SECTION] The text form.
    static std::string WriteRecords(const std::vector<ObjectData>& records);
    // The records of a layout text; throws LayoutError when the text is not
    // JSON or an element misses a member. A record with a coordinate that
    // does not read (a non-finite one among them) is left out alone.
    static std::vector<ObjectData> ParseRecords(std::string_view text);
    // Whether a record's placement may be applied: finite, within range.
    static bool Acceptable(const ObjectData& record);
    // A coordinate's text: invariant first, then the current language's form.
    static std::optional<float> ParseCoordinate(std::string_view text);
    static std::optional<float> ParseInvariant(std::string_view text);
    static std::optional<float> ParseWithSeparators(std::string_view text, char decimal,
                                                    std::string_view groups);
    static std::string FormatCoordinate(float value);

private:
    engine::Ref<engine::GameObject> _hud;
    std::vector<engine::Ref<BaseDraggableItemWithBounds>> _items;
};

}  // namespace GameHUDConstructor
