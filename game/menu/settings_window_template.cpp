#include "game/menu/settings_window_template.h"

// Sections: shared parts (flags, toggles, tabs); one builder per tab; the window.

#include <memory>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/core/game_object.h"
#include "engine/localization/localization.h"
#include "engine/ui/ui_atlas.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_tools.h"
#include "engine/ui/ui_widget.h"
#include "game/menu/settings_battle_tab.h"
#include "game/menu/settings_language_tab.h"
#include "game/menu/settings_other_tab.h"
#include "game/menu/settings_window.h"
#include "game/ui/tab_button.h"
#include "game/ui/template_widgets.h"
#include "game/ui/ui_toggle.h"

namespace GameUI {
namespace {

using engine::GameObject;
using engine::ui::UIButton;
using engine::ui::UISprite;
using namespace TemplateWidgets;

// [SECTION] Shared parts

// One flag per interface language, named by its code.
std::shared_ptr<const engine::ui::UIAtlas> FlagAtlas() {
    auto atlas = std::make_shared<engine::ui::UIAtlas>("Flags");
    for (const engine::Language& language : engine::Localization::Languages()) {
        engine::ui::UISpriteData flag;
        flag.name = std::string(language.code);
        flag.width = 96;
        flag.height = 64;
        atlas->AddSprite(flag);
    }
    return atlas;
}

// An on/off toggle: a box that shows a check while on, and its caption.
Additional::UIToggle* Toggle(GameObject* parent, const char* name, glm::vec3 position,
                             const char* term) {
    UISprite* box = Sprite(parent, name, position, 72, 72, "ToggleBox");
    GameObject* go = box->gameObject();
    engine::ui::UITools::AddWidgetCollider(go, true);
    go->AddComponent<UIButton>();
    auto* toggle = go->AddComponent<Additional::UIToggle>();
    toggle->_onObj = Sprite(go, "On", glm::vec3(0.0f), 56, 56, "ToggleCheck")->gameObject();
    toggle->_offObj = Sprite(go, "Off", glm::vec3(0.0f), 56, 56, "ToggleEmpty")->gameObject();
    toggle->SetUpInEditor();
    toggle->SetState(false);
    Term(go, "Caption", {200.0f, 0.0f, 0.0f}, 300, 28, term);
    return toggle;
}

// A tab: its button in the bar at `column`, its content object in the
// window's middle, hidden until the tab is shown.
template <class T>
T* Tab(SettingsWindow* window, GameObject* bar, int column, const char* name, const char* term,
       GameObject*& content) {
    UISprite* back = Sprite(bar, name, {-720.0f + 240.0f * static_cast<float>(column), 0.0f, 0.0f},
                            230, 80, "TabInactive");
    GameObject* go = back->gameObject();
    engine::ui::UITools::AddWidgetCollider(go, true);
    auto* tab = go->AddComponent<T>();
    tab->_inactiveSprite = back;
    tab->_activeSprite = Sprite(go, "Active", glm::vec3(0.0f), 230, 80, "TabActive");
    tab->_activeSprite->SetDepth(1);
    engine::ui::UILabel* caption = nullptr;
    auto* button = go->AddComponent<UIButton>();
    tab->_textLocalize = Caption(button, &caption);
    tab->_textLocalize->SetTerm(term);
    tab->_textLabel = caption;
    auto* tabButton = go->AddComponent<TabButton>();
    tabButton->_window = window;
    tabButton->_tab = tab;
    button->onClick.emplace_back(tabButton, &TabButton::OnClick);

    content =
        Child(window->gameObject(), (std::string("Content") + name).c_str(), {0.0f, -60.0f, 0.0f});
    content->SetActive(false);
    tab->SetContent(content);
    tab->SetView(false);
    return tab;
}

// [SECTION] Tabs

void BuildLanguageTab(SettingsWindow* window, GameObject* bar, int column) {
    GameObject* content = nullptr;
    auto* tab = Tab<SettingsLanguageTab>(window, bar, column, "TabLanguage", "Settings/tabLanguage",
                                         content);
    GameObject* gridObject = Child(content, "Grid", {-480.0f, 240.0f, 0.0f});
    auto* grid = gridObject->AddComponent<engine::ui::UIGrid>();
    grid->maxPerLine = 5;
    grid->cellWidth = 240.0f;
    grid->cellHeight = 160.0f;
    grid->pivot = engine::ui::UIWidget::Pivot::Top;
    tab->_grid = grid;

    // The one item the list clones.
    UISprite* back = Sprite(gridObject, "LanguageItem", glm::vec3(0.0f), 200, 140, "ItemBack");
    GameObject* item = back->gameObject();
    engine::ui::UITools::AddWidgetCollider(item, true);
    auto* view = item->AddComponent<SettingsLanguageTabItem>();
    view->_flagSprite = Sprite(item, "Flag", glm::vec3(0.0f), 96, 64, "");
    view->_flagSprite->SetAtlas(FlagAtlas());
    view->_flagSprite->SetDepth(1);
    item->AddComponent<UIButton>()->onClick.emplace_back(view, &SettingsLanguageTabItem::OnClicked);
    item->SetActive(false);
}

void BuildOtherTab(SettingsWindow* window, GameObject* bar, int column) {
    GameObject* content = nullptr;
    auto* tab =
        Tab<SettingsOtherTab>(window, bar, column, "TabOther", "Settings/tabOther", content);
    struct Link {
        const char* name;
        const char* term;
        void (SettingsOtherTab::*onClick)();
    };
    const Link links[] = {
        {"BtnHelp", "Settings/btnHelp", &SettingsOtherTab::OnHelpBtnClicked},
        {"BtnPrivacy", "Settings/btnPrivacy", &SettingsOtherTab::OnConfidentialityBtnClicked},
        {"BtnTerms", "Settings/btnTerms", &SettingsOtherTab::OnTermsBtnClicked},
        {"BtnSocial", "Settings/btnSocial", &SettingsOtherTab::OnSocialBtnClicked},
    };
    float y = 240.0f;
    for (const Link& link : links) {
        Caption(
            Button(content, link.name, {0.0f, y, 0.0f}, 420, 90, "BtnGreyMood", tab, link.onClick))
            ->SetTerm(link.term);
        y -= 120.0f;
    }
    tab->_adminDebugObj = Child(content, "AdminDebug", {0.0f, y, 0.0f});
    tab->_adminDebugObj->SetActive(false);
}

void BuildBattleTab(SettingsWindow* window, GameObject* bar, int column) {
    GameObject* content = nullptr;
    auto* tab =
        Tab<SettingsBattleTab>(window, bar, column, "TabBattle", "Settings/tabBattle", content);

    // The field of view: a background, then one choice per value.
    GameObject* fov = Child(content, "Fov", {-600.0f, 240.0f, 0.0f});
    Term(fov, "Title", {0.0f, 80.0f, 0.0f}, 400, 28, "Settings/lblFov");
    auto* group = fov->AddComponent<Additional::ComplexUIToggle>();
    for (size_t i = 0; i < tab->_fovValues.size(); ++i) {
        Additional::UIToggle* choice = Toggle(fov, ("Fov" + std::to_string(i)).c_str(),
                                              {200.0f * static_cast<float>(i), 0.0f, 0.0f}, "");
        // The value is the caption's text, written when the tab opens.
        choice->gameObject()->GetComponentInChildren<engine::ui::UILocalize>(true)->SetEnabled(
            false);
        group->_toggles.emplace_back(choice);
    }
    tab->_fovToggle = group;
    tab->_coldDLightToggle =
        Toggle(content, "ColdLight", {-600.0f, 60.0f, 0.0f}, "Settings/lblColdLight");
    tab->_warmDLightToggle =
        Toggle(content, "WarmLight", {-600.0f, -60.0f, 0.0f}, "Settings/lblWarmLight");
    tab->_popupCameraToggle =
        Toggle(content, "PopupsCamera", {-600.0f, -180.0f, 0.0f}, "Settings/lblPopupsCamera");
}

}  // namespace

// [SECTION] The window

SettingsWindow* BuildSettingsWindow(GameObject* parent) {
    GameObject* root = engine::ui::UITools::AddChild(parent, "SettingsWindow");
    root->SetActive(false);
    auto* widget = root->AddComponent<engine::ui::UIWidget>();
    widget->SetDimensions(1920, 1080);
    auto* window = root->AddComponent<SettingsWindow>();
    window->SetType(WindowType::Settings);
    window->_widget = widget;
    Term(root, "Title", {0.0f, 480.0f, 0.0f}, 600, 40, "Settings/title");

    GameObject* bar = Child(root, "Tabs", {0.0f, 380.0f, 0.0f});
    int column = 0;
    BuildLanguageTab(window, bar, column++);
    BuildOtherTab(window, bar, column++);
    BuildBattleTab(window, bar, column++);
    window->_onlyBattleObjects.emplace_back(bar->transform()->Find("TabBattle")->gameObject());

    window->SetDefaultTab(root->GetComponentInChildren<SettingsLanguageTab>(true));
    return window;
}

}  // namespace GameUI
