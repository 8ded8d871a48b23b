#pragma once
// The settings window's tab of help links, the social button and the
// tutorial replay.

#include <string>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/ui/tab_view.h"

namespace GameUI {

class SettingsOtherTab : public TabView {
public:
    // The address behind all three links unless the template sets its own.
    static constexpr const char* DEFAULT_URL = "https://www.example.com/";

    SettingsOtherTab() = default;
    SettingsOtherTab(const SettingsOtherTab&) = default;

    std::string _helpURL = DEFAULT_URL;
    std::string _confidentialityURL = DEFAULT_URL;
    std::string _termsURL = DEFAULT_URL;
    // Shown to administrators.
    engine::Ref<engine::GameObject> _adminDebugObj;

    void OnHelpBtnClicked() { Open(_helpURL); }
    void OnConfidentialityBtnClicked() { Open(_confidentialityURL); }
    void OnTermsBtnClicked() { Open(_termsURL); }
    void OnSocialBtnClicked();
    // Replays the battle tutorial at once, without the menu tutorial after it.
    void OnTutorialBtnClicked();

    // The tutorial, above the menu, subscribes to keep its menu tutorial
    // from following this replay.
    static engine::Event<> OnTutorialReplay;

protected:
    void Start() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    static void Open(const std::string& url);
};

}  // namespace GameUI
