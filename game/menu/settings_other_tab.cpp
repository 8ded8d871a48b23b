/*
 * Opens the help links in the system's browser, starts the tutorial replay and shows the
 * administrators' object. A replay raises the static OnTutorialReplay event and then loads the
 * training scene. The event belongs to the class and not to a tab, so its subscribers need no
 * window; it is declared to Wiring and emptied by a StaticReset.
 */
#include "game/menu/settings_other_tab.h"

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/statics.h"
#include "game/foundation/custom_scene_manager.h"
#include "game/foundation/scenes_names.h"
#include "game/foundation/wiring.h"
#include "game/matchmaking/local_user_access.h"
#include "game/ui/ref_remap.h"
#include "game/ui/ui_sounds.h"

namespace GameUI {

engine::Event<> SettingsOtherTab::OnTutorialReplay;

namespace {
// The tutorial starts again on it.
[[maybe_unused]] const bool kDeclared =
    Wiring::DeclareEvent("SettingsOtherTab::OnTutorialReplay", "menu", "tutorial",
                         [] { return !SettingsOtherTab::OnTutorialReplay.Empty(); });
}  // namespace
namespace {
// Subscribers of a static event would otherwise stay on through a reset of the statics.
engine::StaticReset g_reset("GameUI.SettingsOtherTab",
                            [] { SettingsOtherTab::OnTutorialReplay.Clear(); });
}

void SettingsOtherTab::Open(const std::string& url) {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    engine::Application::OpenURL(url);
}

void SettingsOtherTab::Start() {
    TabView::Start();
    // Asked once, at Start: a change of rights later does not show or hide the object on this tab.
    if (engine::GameObject* admin = _adminDebugObj.Get())
        admin->SetActive(LocalUserAccess::IsAdmin());
}

void SettingsOtherTab::OnSocialBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
}

void SettingsOtherTab::OnTutorialBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    // Raised before the scene load is requested, so that subscribers learn of the replay before
    // the training scene starts.
    OnTutorialReplay();
    CustomSceneManager::Instance()->LoadScene(ScenesNames::Training, nullptr, false);
}

void SettingsOtherTab::OnCloned(const engine::CloneMap& map) {
    TabView::OnCloned(map);
    RemapRef(_adminDebugObj, map);
}

}  // namespace GameUI
