#include "game/menu/settings_other_tab.h"

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "game/ui/ref_remap.h"
#include "game/ui/ui_sounds.h"

namespace GameUI {

void SettingsOtherTab::Open(const std::string& url) {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    engine::Application::OpenURL(url);
}

void SettingsOtherTab::OnSocialBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
}

void SettingsOtherTab::OnCloned(const engine::CloneMap& map) {
    TabView::OnCloned(map);
    RemapRef(_adminDebugObj, map);
}

}  // namespace GameUI
