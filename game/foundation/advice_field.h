#pragma once
// A label that shows a new tip of its screen's category each time it is shown.

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/foundation/tips_manager.h"

namespace engine::ui {
class UILocalize;
}

namespace GameUI::Additional {

class AdviceField : public engine::Component {
public:
    engine::Ref<engine::ui::UILocalize> _tipLoc;
    TipsManager::Category _category = TipsManager::Category::Any;

protected:
    void OnEnable() override;
};

}  // namespace GameUI::Additional
