#pragma once
// SmallNotificationView: a counter badge on a button. The badge shows while
// the count is above 0; its label always gets the count.

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine::ui {
class UILabel;
}

class SmallNotificationView : public engine::Component {
public:
    SmallNotificationView() = default;
    SmallNotificationView(const SmallNotificationView&) = default;

    // Both optional.
    engine::Ref<engine::ui::UILabel> _countLabel;
    engine::Ref<engine::GameObject> _MainObj;

    virtual void SetCount(int32_t count);

protected:
    void OnCloned(const engine::CloneMap& map) override;
};
