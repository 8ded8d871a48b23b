/*
 * Builds the settings window in code, as a tree of objects with a title, a bar of tab buttons and
 * one content object per tab. BuildSettingsWindow creates the root switched off and calls one
 * builder per tab, from left to right. Each builder makes its controls with the shared helpers and
 * stores those the tab must reach in the tab's own fields. The language and region builders make a
 * single hidden item, which the tab's list multiplies when shown. No stored option is read here;
 * the tabs do that when they start.
 */
#include "game/menu/settings_window_template.h"

// Sections: shared parts (flags, toggles, tabs); one builder per tab; the window.

#include <memory>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <glm/vec3.hpp>

#include "engine/render/quality_settings.h"

#include "engine/core/game_object.h"
#include "engine/device/device.h"
#include "engine/localization/localization.h"
#include "engine/ui/ui_atlas.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_progress_bar.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_tools.h"
#include "engine/ui/ui_widget.h"
#include "game/menu/settings_battle_tab.h"
#include "game/menu/settings_debug_tab.h"
#include "game/menu/settings_game_tab.h"
#include "game/menu/settings_language_tab.h"
#include "game/menu/settings_media_tab.h"
#include "game/menu/settings_other_tab.h"
#include "game/menu/settings_region_tab.h"
#include "game/menu/settings_window.h"
#include "game/platform/account_linking_controls.h"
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
    // Takes all languages, not only the enabled ones, so a language enabled later has its flag
    // already. SettingsLanguageTabItem::Fill finds a flag by this code.
    std::vector<std::string> codes;
    for (const engine::Language& language : engine::Localization::Languages())
        codes.emplace_back(language.code);
    return Atlas("Flags", codes, 96, 64);
}

// An on/off toggle: a box that shows a check while on, and its caption.
Additional::UIToggle* Toggle(GameObject* parent, const char* name, glm::vec3 position,
                             const char* term) {
    // The box is the parent of everything else in the toggle, so its collider and button take the
    // taps for the whole control.
    UISprite* box = Sprite(parent, name, position, 72, 72, "ToggleBox");
    GameObject* go = box->gameObject();
    engine::ui::UITools::AddWidgetCollider(go, true);
    go->AddComponent<UIButton>();
    auto* toggle = go->AddComponent<Additional::UIToggle>();
    // The check and the empty mark lie on the same spot; the toggle shows the one that fits its
    // state.
    toggle->_onObj = Sprite(go, "On", glm::vec3(0.0f), 56, 56, "ToggleCheck")->gameObject();
    toggle->_offObj = Sprite(go, "Off", glm::vec3(0.0f), 56, 56, "ToggleEmpty")->gameObject();
    // Called once the button and both state objects are in place. The off state set next is only a
    // start value: the game and media tabs put in the stored one in Start.
    toggle->SetUpInEditor();
    toggle->SetState(false);
    Term(go, "Caption", {200.0f, 0.0f, 0.0f}, 300, 28, term);
    return toggle;
}

// A horizontal slider with its caption above and a value label at its end;
// a change calls `onChange` on `target`.
template <class P>
engine::ui::UISlider* Slider(GameObject* parent, const char* name, glm::vec3 position,
                             const char* term, P* target, void (P::*onChange)(),
                             engine::ui::UILabel** valueLabel) {
    // The background carries the collider and the slider component, so the whole 600 by 40 bar
    // takes the touch, not just its filled part.
    UISprite* back = Sprite(parent, name, position, 600, 40, "SliderBack");
    GameObject* go = back->gameObject();
    engine::ui::UITools::AddWidgetCollider(go, true);
    UISprite* fill = Sprite(go, "Fill", glm::vec3(0.0f), 600, 40, "SliderFill");
    // A filled sprite is cut to a share of its width instead of being resized: at 0.25 the bar
    // shows 150 of its 600 units.
    fill->SetType(UISprite::Type::Filled);
    fill->fillDirection = UISprite::FillDirection::Horizontal;
    // Draws the fill over the background, which has the same size and place and could otherwise
    // cover it.
    fill->SetDepth(1);
    auto* slider = go->AddComponent<engine::ui::UISlider>();
    slider->backgroundWidget = back;
    slider->foregroundWidget = fill;
    slider->onChange.emplace_back(target, onChange);
    Term(go, "Caption", {0.0f, 50.0f, 0.0f}, 600, 28, term);
    // A caller that wants no number passes null. At 380 from the centre the label lies past the
    // end of the bar, which is at 300.
    if (valueLabel)
        *valueLabel = Label(go, "Value", {380.0f, 0.0f, 0.0f}, 160, 28);
    return slider;
}

// A button with a localised caption.
template <class P>
UIButton* TextButton(GameObject* parent, const char* name, glm::vec3 position, const char* term,
                     P* target, void (P::*onClick)()) {
    UIButton* button = Button(parent, name, position, 360, 90, "BtnGreyMood", target, onClick);
    // Sets a term and not a text, so the caption follows a change of language.
    Caption(button)->SetTerm(term);
    return button;
}

// A group of toggles in a row, one per caption term (or per value, when
// the captions are written in code).
Additional::ComplexUIToggle* Choice(GameObject* parent, const char* name, glm::vec3 position,
                                    const char* term, int count) {
    // The group's object draws nothing itself; it holds the title and the toggles, which are
    // placed relative to it.
    GameObject* go = Child(parent, name, position);
    Term(go, "Title", {0.0f, 80.0f, 0.0f}, 400, 28, term);
    auto* group = go->AddComponent<Additional::ComplexUIToggle>();
    for (int i = 0; i < count; ++i) {
        // The names carry the index, such as "Quality0" and "Quality1", and the toggles stand 200
        // apart, so the fourth is at 600. Each toggle comes with a localised caption; its
        // UILocalize is switched off below so that it cannot write over the text set by the
        // caller.
        Additional::UIToggle* choice = Toggle(go, (std::string(name) + std::to_string(i)).c_str(),
                                              {200.0f * static_cast<float>(i), 0.0f, 0.0f}, "");
        // The caption is the choice's value, written in code.
        choice->gameObject()->GetComponentInChildren<engine::ui::UILocalize>(true)->SetEnabled(
            false);
        // The position in this list is the index the group works with, so toggles must be added in
        // the order of the values they stand for.
        group->_toggles.emplace_back(choice);
    }
    return group;
}

// A tab: its button in the bar at `column`, its content object in the
// window's middle, hidden until the tab is shown.
template <class T>
T* Tab(SettingsWindow* window, GameObject* bar, int column, const char* name, const char* term,
       GameObject*& content) {
    // The columns are 240 apart and the buttons 230 wide, which leaves a gap of 10. Column 0 is at
    // -720 and column 6 at 720, so seven tabs sit centred in the bar.
    return TemplateWidgets::Tab<T>(window, bar,
                                   {-720.0f + 240.0f * static_cast<float>(column), 0.0f, 0.0f}, 230,
                                   name, term, content);
}

// [SECTION] Tabs

void BuildGameTab(SettingsWindow* window, GameObject* bar, int column) {
    // Tab fills this in with the tab's content object, the parent of all controls below.
    GameObject* content = nullptr;
    auto* tab = Tab<SettingsGameTab>(window, bar, column, "TabGame", "Settings/tabGame", content);
    engine::ui::UILabel* value = nullptr;
    tab->_sensSlider =
        Slider(content, "Sensitivity", {-300.0f, 280.0f, 0.0f}, "Settings/lblSensitivity", tab,
               &SettingsGameTab::OnSensSliderChanged, &value);
    // The same variable serves both sliders, so it must be stored before the next Slider call
    // overwrites it.
    tab->_sensValue = value;
    tab->_resolutionSlider =
        Slider(content, "Resolution", {-300.0f, 140.0f, 0.0f}, "Settings/lblResolution", tab,
               &SettingsGameTab::OnResolutionSliderChanged, &value);
    tab->_resolutionValue = value;
    tab->_autoShootingToggle =
        Toggle(content, "AutoShoot", {-600.0f, 20.0f, 0.0f}, "Settings/lblAutoShoot");
    tab->_autoAimingToggle =
        Toggle(content, "AutoAim", {-600.0f, -80.0f, 0.0f}, "Settings/lblAutoAim");
    // The two schemes are plain toggles and not a Choice group; the handlers of SettingsGameTab
    // keep them exclusive.
    tab->_wsSwipeToggle = Toggle(content, "Swipe", {100.0f, 20.0f, 0.0f}, "Settings/lblSwipe");
    tab->_wsButtonToggle =
        Toggle(content, "Buttons", {100.0f, -80.0f, 0.0f}, "Settings/lblButtons");
    TextButton(content, "BtnDefault", {-300.0f, -300.0f, 0.0f}, "Settings/btnDefault", tab,
               &SettingsGameTab::OnDefaultBtnClicked);
    // Listed as menu-only, so SettingsWindow::Prepare hides the button in battle, where there is
    // no layout editor to open.
    window->_onlyMenuObjects.emplace_back(
        TextButton(content, "BtnHudLayout", {300.0f, -300.0f, 0.0f}, "Settings/btnHudLayout", tab,
                   &SettingsGameTab::OnHudLayoutBtnClicked)
            ->gameObject());
}

void BuildMediaTab(SettingsWindow* window, GameObject* bar, int column) {
    GameObject* content = nullptr;
    auto* tab =
        Tab<SettingsMediaTab>(window, bar, column, "TabMedia", "Settings/tabMedia", content);
    // The number of choices follows the engine's quality levels, so toggle i stands for level i.
    // SettingsMediaTab passes that index on unchanged, and a reordered list here would apply the
    // wrong level.
    const int levels = static_cast<int>(engine::QualitySettings::names().size());
    Additional::ComplexUIToggle* quality =
        Choice(content, "Quality", {-600.0f, 280.0f, 0.0f}, "Settings/lblQuality", levels);
    // Writes the engine's own level names, which are not localised. The search includes inactive
    // children, which matters because the window is still switched off.
    for (int i = 0; i < levels; ++i)
        quality->_toggles[static_cast<size_t>(i)]
            ->gameObject()
            ->GetComponentInChildren<engine::ui::UILabel>(true)
            ->SetText(engine::QualitySettings::names()[static_cast<size_t>(i)]);
    tab->_qualityToggle = quality;
    engine::ui::UILabel* value = nullptr;
    tab->_generalVolumeSlider =
        Slider(content, "Volume", {-300.0f, 120.0f, 0.0f}, "Settings/lblVolume", tab,
               &SettingsMediaTab::OnGeneralVolumeSliderChanged, &value);
    tab->_generalVolumeSliderValueLabel = value;
    tab->_vSyncSelector = Toggle(content, "VSync", {-600.0f, 0.0f, 0.0f}, "Settings/lblVSync");
    // Keeps the object and not the label, because the tab only switches the warning on and off
    // along with vertical sync.
    tab->_vSyncWarningLabelObj =
        Term(content, "VSyncWarning", {300.0f, 0.0f, 0.0f}, 600, 24, "Settings/lblVSyncWarning")
            ->gameObject();
    tab->_soundMuteSelector = Toggle(content, "Mute", {-600.0f, -100.0f, 0.0f}, "Settings/lblMute");
    tab->_FrameRateSelector =
        Toggle(content, "FrameRate", {-600.0f, -200.0f, 0.0f}, "Settings/lblFrameRate");
    TextButton(content, "BtnDefault", {0.0f, -300.0f, 0.0f}, "Settings/btnDefault", tab,
               &SettingsMediaTab::OnDefaultBtnClicked);
}

void BuildRegionTab(SettingsWindow* window, GameObject* bar, int column) {
    GameObject* content = nullptr;
    auto* tab =
        Tab<SettingsRegionTab>(window, bar, column, "TabRegion", "Settings/tabRegion", content);
    // The list's parent: SettingsRegionTab fills this object with one item per region and then has
    // the grid lay them out.
    GameObject* gridObject = Child(content, "Grid", {0.0f, 240.0f, 0.0f});
    auto* grid = gridObject->AddComponent<engine::ui::UIGrid>();
    grid->arrangement = engine::ui::UIGrid::Arrangement::Vertical;
    // Items are named by their index: the name order is the list's order.
    grid->sorting = engine::ui::UILayout::Sorting::Alphabetic;
    // The cells are larger than the 460 by 96 items, which leaves 40 between them across and 14
    // down.
    grid->cellWidth = 500.0f;
    grid->cellHeight = 110.0f;
    grid->pivot = engine::ui::UIWidget::Pivot::Top;
    tab->_grid = grid;

    // The single item from which the tab makes one per region.
    UISprite* back = Sprite(gridObject, "RegionItem", glm::vec3(0.0f), 460, 96, "ItemBack");
    GameObject* go = back->gameObject();
    engine::ui::UITools::AddWidgetCollider(go, true);
    auto* item = go->AddComponent<SettingsRegionItem>();
    // The two faces have the same size and place; Fill shows one of them and hides the other.
    item->_active = Sprite(go, "Selected", glm::vec3(0.0f), 460, 96, "ItemSelected")->gameObject();
    item->_inActive = Sprite(go, "Unselected", glm::vec3(0.0f), 460, 96, "ItemBack")->gameObject();
    engine::ui::UILocalize* name = Term(go, "Name", glm::vec3(0.0f), 420, 32, "");
    // Lifts the name above the box and whichever face is shown.
    name->gameObject()->GetComponent<engine::ui::UILabel>()->SetDepth(3);
    // Fill writes the region's term to every entry, so a further label only needs to be added
    // here.
    item->_names.emplace_back(name);
    go->AddComponent<UIButton>()->onClick.emplace_back(item, &SettingsRegionItem::OnClicked);
    // Hidden so that the unfilled item is not seen before the tab fills the list.
    go->SetActive(false);
}

void BuildDebugTab(SettingsWindow* window, GameObject* bar, int column) {
    GameObject* content = nullptr;
    auto* tab =
        Tab<SettingsDebugTab>(window, bar, column, "TabDebug", "Settings/tabDebug", content);
    engine::ui::UILabel* value = nullptr;
    tab->_radiusSlider = Slider(content, "Radius", {-300.0f, 280.0f, 0.0f}, "Settings/lblRadius",
                                tab, &SettingsDebugTab::OnRadiusSliderChanged, &value);
    // Stored before the power slider reuses the variable, as in the game tab.
    tab->_radiusValue = value;
    tab->_powerSlider = Slider(content, "Power", {-300.0f, 140.0f, 0.0f}, "Settings/lblPower", tab,
                               &SettingsDebugTab::OnPowerSliderChanged, &value);
    tab->_powerValue = value;
    // One toggle per entry of _resolutionsFactor, in the same order, so the index of a toggle is
    // also the index of its factor.
    Additional::ComplexUIToggle* factors =
        Choice(content, "Resolution", {-600.0f, 0.0f, 0.0f}, "Settings/lblResolution",
               static_cast<int>(tab->_resolutionsFactor.size()));
    // The captions are the bare factors: the first toggle reads "0.25" and the second "0.5".
    for (size_t i = 0; i < tab->_resolutionsFactor.size(); ++i)
        factors->_toggles[i]
            ->gameObject()
            ->GetComponentInChildren<engine::ui::UILabel>(true)
            ->SetText(fmt::format("{}", tab->_resolutionsFactor[i]));
    tab->_resolutionToggles = factors;
    tab->_fpsToggle =
        Toggle(content, "FpsDependent", {-600.0f, -120.0f, 0.0f}, "Settings/lblFpsDependent");
    tab->_sensityToggle =
        Toggle(content, "SensDependent", {100.0f, -120.0f, 0.0f}, "Settings/lblSensDependent");
    // Both buttons are kept in the tab's fields as well as wired, so the tab can reach them later.
    tab->_statsBtn = TextButton(content, "BtnStats", {-420.0f, -300.0f, 0.0f}, "Settings/btnStats",
                                tab, &SettingsDebugTab::OnStatsBtnClicked);
    tab->_changeNameButton =
        TextButton(content, "BtnChangeName", {0.0f, -300.0f, 0.0f}, "Settings/btnChangeName", tab,
                   &SettingsDebugTab::OnChangeNameBtnClicked);
}

void BuildLanguageTab(SettingsWindow* window, GameObject* bar, int column) {
    GameObject* content = nullptr;
    auto* tab = Tab<SettingsLanguageTab>(window, bar, column, "TabLanguage", "Settings/tabLanguage",
                                         content);
    GameObject* gridObject = Child(content, "Grid", {-480.0f, 240.0f, 0.0f});
    auto* grid = gridObject->AddComponent<engine::ui::UIGrid>();
    // Five flags to a line, so the sixth starts the second row. The cells exceed the 200 by 140
    // items by 40 across and 20 down.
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
    // Made without a sprite name, since Fill chooses the flag by language code.
    view->_flagSprite = Sprite(item, "Flag", glm::vec3(0.0f), 96, 64, "");
    // Gives the sprite the flag atlas in place of the one the helper set. Fill looks the code up
    // in the sprite's own atlas, so without this no flag would be found.
    view->_flagSprite->SetAtlas(FlagAtlas());
    // Puts the flag in front of the item's background.
    view->_flagSprite->SetDepth(1);
    item->AddComponent<UIButton>()->onClick.emplace_back(view, &SettingsLanguageTabItem::OnClicked);
    // As with the region item, hidden until the list is filled.
    item->SetActive(false);
}

// The account section: links a guest to the platform's games account,
// unlinks a linked player (the linker is the platform's own).
void BuildAccountButton(GameObject* content, glm::vec3 position) {
    // Made without a click target, because the component that handles the click sits on the
    // button's own object and can only be added afterwards. With null arguments the target's type
    // cannot be deduced, so it is named explicitly.
    UIButton* button = Button<SocialPlatformConnectButton>(content, "BtnAccount", position, 420, 90,
                                                           "BtnGreyMood", nullptr, nullptr);
    GameObject* go = button->gameObject();
    auto* connect = go->AddComponent<SocialPlatformConnectButton>();
    button->onClick.emplace_back(connect, &SocialPlatformConnectButton::OnChangeUserClicked);
    // Each state has its own object with its own caption, so changing the state takes no new text,
    // only a change of the object shown.
    connect->_stateConnected = Child(go, "Connected", glm::vec3(0.0f));
    Term(connect->_stateConnected.Get(), "Caption", glm::vec3(0.0f), 400, 30,
         "Settings/btnAccountUnlink");
    connect->_stateDisconnected = Child(go, "Disconnected", glm::vec3(0.0f));
    Term(connect->_stateDisconnected.Get(), "Caption", glm::vec3(0.0f), 400, 30,
         "Settings/btnAccountLink");
}

void BuildOtherTab(SettingsWindow* window, GameObject* bar, int column) {
    GameObject* content = nullptr;
    auto* tab =
        Tab<SettingsOtherTab>(window, bar, column, "TabOther", "Settings/tabOther", content);
    // Describes a button by object name, caption term and handler, so that one loop builds them
    // all and a new button is one more row.
    struct Link {
        const char* name;
        const char* term;
        void (SettingsOtherTab::*onClick)();
    };
    // The order of the rows is the order on screen, from top to bottom.
    const Link links[] = {
        {"BtnHelp", "Settings/btnHelp", &SettingsOtherTab::OnHelpBtnClicked},
        {"BtnPrivacy", "Settings/btnPrivacy", &SettingsOtherTab::OnConfidentialityBtnClicked},
        {"BtnTerms", "Settings/btnTerms", &SettingsOtherTab::OnTermsBtnClicked},
        {"BtnSocial", "Settings/btnSocial", &SettingsOtherTab::OnSocialBtnClicked},
        {"BtnTutorial", "Settings/btnTutorial", &SettingsOtherTab::OnTutorialBtnClicked},
    };
    // The five buttons come out at 240, 120, 0, -120 and -240, with 30 between them at a height of
    // 90. After the loop y is -360, the first free place, which the administrators' object takes.
    float y = 240.0f;
    for (const Link& link : links) {
        Caption(
            Button(content, link.name, {0.0f, y, 0.0f}, 420, 90, "BtnGreyMood", tab, link.onClick))
            ->SetTerm(link.term);
        y -= 120.0f;
    }
    // Other platforms get no account button here. It stands to the right of the first link, so the
    // column of links is the same with or without it.
    if (engine::Device::GetPlatform() == engine::Platform::iOS) {
        BuildAccountButton(content, {480.0f, 240.0f, 0.0f});
    }
    tab->_adminDebugObj = Child(content, "AdminDebug", {0.0f, y, 0.0f});
    // Starts hidden; SettingsOtherTab::Start shows it to administrators.
    tab->_adminDebugObj->SetActive(false);
}

void BuildBattleTab(SettingsWindow* window, GameObject* bar, int column) {
    GameObject* content = nullptr;
    auto* tab =
        Tab<SettingsBattleTab>(window, bar, column, "TabBattle", "Settings/tabBattle", content);

    // The field of view: its title, then one choice per value.
    Additional::ComplexUIToggle* group =
        Choice(content, "Fov", {-600.0f, 240.0f, 0.0f}, "Settings/lblFov",
               static_cast<int>(tab->_fovValues.size()));
    // The group has as many toggles as _fovValues has entries, so a value added there needs no
    // change in this builder.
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
    // Switched off before the window component is added, so that the window comes alive only when
    // whole. Its Awake walks the menu and battle lists, which the builders below are still
    // filling.
    root->SetActive(false);
    auto* widget = root->AddComponent<engine::ui::UIWidget>();
    widget->SetDimensions(1920, 1080);
    auto* window = root->AddComponent<SettingsWindow>();
    window->SetType(WindowType::Settings);
    // The window anchors this widget to its parent in Awake, so the 1920 by 1080 above is only the
    // size it starts from.
    window->_widget = widget;
    Term(root, "Title", {0.0f, 480.0f, 0.0f}, 600, 40, "Settings/title");

    GameObject* bar = Child(root, "Tabs", {0.0f, 380.0f, 0.0f});
    // Each builder takes the next column, so the order of the calls is the order in the bar. An
    // eighth tab would be centred at 960, on the edge of the 1920 wide window.
    int column = 0;
    BuildGameTab(window, bar, column++);
    BuildMediaTab(window, bar, column++);
    BuildLanguageTab(window, bar, column++);
    BuildRegionTab(window, bar, column++);
    BuildOtherTab(window, bar, column++);
    BuildDebugTab(window, bar, column++);
    BuildBattleTab(window, bar, column++);
    // Finds the button by the name given in BuildBattleTab, so the two names must stay the same.
    // Hiding the button keeps the tab out of reach in the menu, and as the last column it leaves
    // no hole between the others.
    window->_onlyBattleObjects.emplace_back(bar->transform()->Find("TabBattle")->gameObject());

    // The search must include inactive objects, because the root is still switched off.
    window->SetDefaultTab(root->GetComponentInChildren<SettingsGameTab>(true));
    // Returned still switched off; showing the window is up to the caller.
    return window;
}

}  // namespace GameUI
