/*
 * Assembles the menu tutorial's object tree in code and hands over to it after the battle
 * tutorial. BuildMenuTutorial fills a table with the menu's real buttons, then gives a controller
 * that table and an inactive overlay template. The template is layered by panel depth: dim 80,
 * highlight frame 81, copies 82, arrow and message 84. The Build helpers also wire the fields that
 * the view, arrow and message panel read later. StartAfterBattleTutorial needs the controller to
 * exist already, since it looks it up through Instance().
 */
#include "game/tutorial/menu_tutorial_template.h"

#include <exception>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/tweens.h"
#include "engine/ui/ui_anchor.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_tools.h"
#include "game/equipment_ui/weapons_window.h"
#include "game/equipment_ui/wears_window.h"
#include "game/foundation/exception_analytic.h"
#include "game/menu/home_window.h"
#include "game/menu/main_menu_head.h"
#include "game/progression/quests_manager.h"
#include "game/tutorial/menu_tutorial_controller.h"
#include "game/tutorial/menu_tutorial_services.h"
#include "game/ui/template_widgets.h"

namespace MenuTutorial {

namespace {

namespace W = GameUI::TemplateWidgets;
using engine::GameObject;

// Above the menu's windows, blocker and fader (up to 60), below the popups
// (100), so the popups a step waits for show above the dim.
constexpr int32_t kDimDepth = 80;
constexpr int32_t kCopiesDepth = 82;
constexpr int32_t kGuidesDepth = 84;

GameObject* Panel(GameObject* parent, const char* name, int32_t depth) {
    GameObject* go = W::Child(parent, name, glm::vec3(0.0f));
    go->AddComponent<engine::ui::UIPanel>()->SetDepth(depth);
    return go;
}

// The person is a sibling of the bubble's object, not its child, because it hangs on its own
// anchor. Switching the panel off therefore does not hide the picture, so both are switched off
// here and SetState has to switch both.
MenuTutorialMessagePanel* BuildMessagePanel(GameObject* parent) {
    GameObject* go = W::Child(parent, "MessagePanel", {0.0f, -380.0f, 0.0f});
    auto* panel = go->AddComponent<MenuTutorialMessagePanel>();
    panel->_msgBGSprite = W::Sprite(go, "Bubble", glm::vec3(0.0f), 900, 200, "TutorialBubble");
    panel->_label = W::Label(go, "Text", glm::vec3(0.0f), 820, 30);
    panel->_label->SetDepth(2);
    GameObject* person = W::Child(parent, "Person", {0.0f, -540.0f, 0.0f});
    panel->_personAnchor = person->AddComponent<engine::ui::UIAnchor>();
    panel->_personAnchor->side = engine::ui::UIAnchor::Side::BottomRight;
    panel->_personSprite =
        W::Sprite(person, "Picture", glm::vec3(0.0f), 300, 400, "TutorialPerson");
    go->SetActive(false);
    person->transform()->Find("Picture")->gameObject()->SetActive(false);
    return panel;
}

// Tween and sprite share the picture's object, and hiding the arrow switches only that object. The
// component's own object stays on. The tween gets no end points here: ComputeSlide writes them as
// world positions, which is why worldSpace is set.
TutorialArrow* BuildArrow(GameObject* parent) {
    GameObject* go = W::Child(parent, "Arrow", glm::vec3(0.0f));
    auto* arrow = go->AddComponent<TutorialArrow>();
    arrow->_sprite = W::Sprite(go, "Picture", glm::vec3(0.0f), 80, 120, "TutorialArrow");
    auto* tween = arrow->_sprite->gameObject()->AddComponent<engine::ui::TweenPosition>();
    tween->duration = 0.6f;
    tween->style = engine::ui::UITweener::Style::PingPong;
    tween->worldSpace = true;
    arrow->_tween = tween;
    arrow->_sprite->gameObject()->SetActive(false);
    return arrow;
}

// The root goes inactive before its parts are added, so the template itself does not show or catch
// touches; SetViewState(true) is what turns a view on. Depth decides what covers what, not the
// order of creation.
GameObject* BuildViewTemplate(GameObject* parent) {
    GameObject* root = W::Child(parent, "MenuTutorialView", glm::vec3(0.0f));
    root->SetActive(false);
    root->AddComponent<engine::ui::UIPanel>()->SetDepth(kDimDepth);
    auto* view = root->AddComponent<MenuTutorialView>();
    // The dim catches every touch the copies above it do not.
    view->_faderSprite = W::Sprite(root, "Dim", glm::vec3(0.0f), 4000, 4000, "Black");
    view->_faderSprite->SetAlpha(0.6f);
    engine::ui::UITools::AddWidgetCollider(view->_faderSprite->gameObject(), true);
    GameObject* guides = Panel(root, "Guides", kGuidesDepth);
    view->_highlightingBGSprite = W::Sprite(Panel(root, "Frame", kCopiesDepth - 1), "Highlight",
                                            glm::vec3(0.0f), 100, 100, "TutorialHighlight");
    view->_highlightingBGSprite->gameObject()->SetActive(false);
    view->_clonedBtnsParent = Panel(root, "Copies", kCopiesDepth)->transform();
    view->_arrowCtrl = BuildArrow(guides);
    view->_messagePanel = BuildMessagePanel(guides);
    return root;
}

// A missing owner or path adds no record and raises no error here. It shows up later: HasRef
// answers false for that type, and GetRef logs and returns null.
void Add(TutorRefCollector* refs, TutorGOType type, engine::Component* under, const char* path) {
    engine::Transform* t = under ? under->transform()->Find(path) : nullptr;
    if (t)
        refs->_tutorialObjects.push_back({type, t->gameObject()});
}

}  // namespace

MenuTutorialController* BuildMenuTutorial(GameObject* menuRoot, GameUI::HomeWindow* home,
                                          GameUI::MainMenuHead* head,
                                          GameUI::WeaponsWindow* weapons,
                                          GameUI::Wears::WearsWindow* wears) {
    GameObject* go = W::Child(menuRoot, "MenuTutorial", glm::vec3(0.0f));
    auto* refs = go->AddComponent<TutorRefCollector>();
    Add(refs, TutorGOType::OpenContractsWinBtn, home, "BtnContracts");
    Add(refs, TutorGOType::OpenWpnWinBtn, home, "BtnWeapons");
    // The weapons and wears windows may be null. Their buttons are looked up under the info panel
    // rather than the window, so these paths start at "States".
    Add(refs, TutorGOType::EquipWpnBtn, weapons ? weapons->_wpnInfo.Get() : nullptr,
        "States/Owned/BtnEquip");
    Add(refs, TutorGOType::BackBtn, head, "BtnBack");
    Add(refs, TutorGOType::OpenEquipmentWinBtn, home, "BtnEquipment");
    Add(refs, TutorGOType::BuyWearBtn, wears ? wears->_infoPanel.Get() : nullptr,
        "States/Purchasable/BtnBuy");
    Add(refs, TutorGOType::EquipWearBtn, wears ? wears->_infoPanel.Get() : nullptr,
        "States/Owned/BtnEquip");
    Add(refs, TutorGOType::FastBattleBtn, home, "BtnBattle");
    auto* controller = go->AddComponent<MenuTutorialController>();
    controller->_referencesCollector = refs;
    // The template is a child of the controller's object, beside the table in the same
    // "MenuTutorial" branch.
    controller->_menuTutorPrefab = BuildViewTemplate(go);
    return controller;
}

bool StartAfterBattleTutorial() {
    // A replay from the settings ends in the menu, the contract untouched.
    if (!HandOverOn())
        return false;
    MenuTutorialController* controller = MenuTutorialController::Instance();
    // Checked before the quest call, so a menu without a controller leaves the contract uncounted.
    if (!controller) {
        ExceptionAnalytic::Instance()->AddException(
            "[MenuTutorial] the menu has no tutorial controller to hand over to");
        return false;
    }
    Quests::QuestsManager::Instance()->OnBattleTutorialDone();
    // An exception from Init is reported and also gives false, but by then the contract has been
    // counted. StartTutor runs only after Init has returned normally.
    try {
        controller->Init();
    } catch (const std::exception& e) {
        // The stack trace argument is empty because std::exception carries none.
        ExceptionAnalytic::Instance()->AddException(
            "[MenuTutorialController.StartTutor(Action)] Exception msg={0}, Stacktrace={1}",
            std::string(e.what()), std::string());
        return false;
    }
    controller->StartTutor({});
    return true;
}

}  // namespace MenuTutorial
