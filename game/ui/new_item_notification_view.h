#pragma once
// NewItemNotificationView: the new-items mark of a tab or button, watching
// one item kind. Item kinds and the record of unseen items belong to the
// profile, above this layer: the kind is its number here, and the record
// wires its count into NewItemsCount() when the program loads it (a program
// without it has no new items).

#include <any>
#include <cstdint>
#include <functional>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace GameUI {

class NewItemNotificationView : public engine::Component {
public:
    // The number of unseen items of one kind (the item kind's value). Wiring,
    // not state: a fresh start keeps it.
    using NewItemsCounter = std::function<int32_t(int32_t itemType)>;
    static NewItemsCounter& NewItemsCount();

    NewItemNotificationView() = default;
    NewItemNotificationView(const NewItemNotificationView&) = default;

    engine::Ref<engine::GameObject> _notificationObj;

    // The item kind the mark watches.
    virtual int32_t ItemType() const = 0;
    // The unseen items of ItemType.
    virtual int32_t NewOpenedItemsCount() const;
    // Whether `item` (an item of the profile) concerns this mark.
    virtual bool IsSuitable(const std::any& item) const = 0;

    void SetNewItemState(bool isEnable);

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

}  // namespace GameUI
