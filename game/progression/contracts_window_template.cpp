/*
 * Builds in code the object trees of the contracts window and of its replacement popup, and wires
 * their buttons to the handlers of the window's components. BuildContractsWindow creates the root,
 * then the daily and chests tabs, each with a button in a shared bar and a content object. Both
 * kinds of daily row come from the Row template, which fills in the references that the rows' Fill
 * methods later write through. The popup is not built with the window: its builder is registered
 * under a prefab path, which has to be done before the popup is first asked for.
 */
#include "game/progression/contracts_window_template.h"

// Sections: the rows; the tabs; the window; the replacement popup.

#include <string>

#include <glm/vec3.hpp>

#include "engine/core/game_object.h"
#include "engine/resources/resources.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_progress_bar.h"
#include "engine/ui/ui_table.h"
#include "engine/ui/ui_widget.h"
#include "game/progression/contracts_window.h"
#include "game/ui/popup_manager.h"
#include "game/ui/tab_button.h"
#include "game/ui/template_widgets.h"

namespace GameUI {
namespace {

using engine::GameObject;
using engine::ui::UIButton;
using engine::ui::UISprite;
using namespace TemplateWidgets;

// [SECTION] The rows

// The parts every row has: chest icon, task text, progress slider with its
// label, and the "Active" (claim) and "Inactive" state objects.
template <class P>
GameObject* Row(GameObject* parent, const char* name, P*& item) {
    // Builds the common part for either row type and hands the new component back through item, so
    // the caller can add what only its own type has. The returned object is the row's root.
    UISprite* back = Sprite(parent, name, glm::vec3(0.0f), 1400, 160, "ContractBack");
    GameObject* go = back->gameObject();
    item = go->AddComponent<P>();
    // The virtual handlers, through the base: each row answers in its way.
    ContractWindowDailyTabItemBase* base = item;
    // The button's own sprite doubles as the chest picture: the reference kept here is the one to
    // which each row's Fill gives the sprite name of its reward chest.
    item->_chestSprite = Button(go, "Chest", {-600.0f, 0.0f, 0.0f}, 120, 120, "", base,
                                &ContractWindowDailyTabItemBase::OnChestIconClicked)
                             ->gameObject()
                             ->template GetComponent<UISprite>();
    item->_taskLabel = Term(go, "Task", {-200.0f, 30.0f, 0.0f}, 600, 30, "");
    UISprite* sliderBack = Sprite(go, "Progress", {-200.0f, -40.0f, 0.0f}, 600, 30, "SliderBack");
    // The fill has the same 600 by 30 size as its background, so a full slider covers it exactly.
    // Depth 1 puts it over the background, and the label's depth 3 keeps the numbers above both.
    UISprite* fill =
        Sprite(sliderBack->gameObject(), "Fill", glm::vec3(0.0f), 600, 30, "SliderFill");
    fill->SetType(UISprite::Type::Filled);
    fill->fillDirection = UISprite::FillDirection::Horizontal;
    fill->SetDepth(1);
    auto* slider = sliderBack->gameObject()->AddComponent<engine::ui::UISlider>();
    slider->backgroundWidget = sliderBack;
    slider->foregroundWidget = fill;
    item->_progressSlider = slider;
    item->_progressLabel = Label(sliderBack->gameObject(), "Value", {0.0f, 0.0f, 0.0f}, 200, 26);
    item->_progressLabel->SetDepth(3);
    GameObject* active = Child(go, "Active", {450.0f, 0.0f, 0.0f});
    Caption(Button(active, "BtnGet", glm::vec3(0.0f), 240, 90, "BtnGreen", base,
                   &ContractWindowDailyTabItemBase::OnGetBtnClicked))
        ->SetTerm("Contracts/btnGet");
    item->_activeState = active;
    // Stands at the same position as "Active"; ShowProgress turns one on and the other off, so
    // they do not overlap on screen.
    GameObject* inactive = Child(go, "Inactive", {450.0f, 0.0f, 0.0f});
    Term(inactive, "Text", glm::vec3(0.0f), 240, 26, "Contracts/lblInProgress");
    item->_inactiveState = inactive;
    return go;
}

void BuildTaskRow(GameObject* table) {
    ContractWindowDailyTabTaskItem* item = nullptr;
    GameObject* go = Row(table, "TaskItem", item);
    // The path repeats the child names given in Row. Renaming "Active" or "BtnGet" there without
    // changing it here would make the lookup fail, and its result is used without a check.
    item->_takeRewardBtn =
        go->transform()->Find("Active/BtnGet")->gameObject()->GetComponent<UIButton>();
    // Bound to the concrete row type, unlike the buttons in Row, because the base class has no
    // replace handler.
    UIButton* replace = Button(go, "BtnCancel", {650.0f, 0.0f, 0.0f}, 90, 90, "BtnReplace", item,
                               &ContractWindowDailyTabTaskItem::OnReplaceBtnClicked);
    item->_replaceBtnObj = replace->gameObject();
    // The row is built hidden, as it has no contract yet; the daily tab's Fill supplies the
    // contracts and handlers for the rows of this table.
    go->SetActive(false);
}

// [SECTION] The tabs

template <class T>
T* Tab(ContractsWindow* window, GameObject* bar, int column, const char* name, const char* term,
       GameObject*& content) {
    // Column 0 is centred at -240 and column 1 at 240. With buttons 460 wide on a step of 480, a
    // gap of 20 stays between them; a third column would no longer be centred under the title.
    return TemplateWidgets::Tab<T>(window, bar,
                                   {-240.0f + 480.0f * static_cast<float>(column), 0.0f, 0.0f}, 460,
                                   name, term, content);
}

ContractsWindowDailyTab* BuildDailyTab(ContractsWindow* window, GameObject* bar) {
    GameObject* content = nullptr;
    auto* tab =
        Tab<ContractsWindowDailyTab>(window, bar, 0, "TabDaily", "Contracts/tabDaily", content);
    GameObject* tableObject = Child(content, "Tasks", {0.0f, 320.0f, 0.0f});
    auto* table = tableObject->AddComponent<engine::ui::UITable>();
    table->columns = 1;
    table->padding = {0.0f, 10.0f};
    table->cellAlignment = engine::ui::UIWidget::Pivot::Top;
    tab->_tasksTable = table;
    BuildTaskRow(tableObject);

    // The timer is a child of the table, so it is laid out together with the contract rows and
    // follows directly after the last one. Its widget gives it the rows' width of 1400.
    GameObject* timerObject = Child(tableObject, "Timer", glm::vec3(0.0f));
    timerObject->AddComponent<engine::ui::UIWidget>()->SetDimensions(1400, 80);
    auto* timer = timerObject->AddComponent<ContractWindowDailyTabTimerItem>();
    timer->_label = Term(timerObject, "Time", glm::vec3(0.0f), 600, 30, "");
    // The parameters sit on the same object as the time text;
    // ContractWindowDailyTabTimerItem::Fill passes the two together to set the countdown.
    timer->_params = timer->_label->gameObject()->AddComponent<engine::ui::UILocalizeParams>();
    Term(timerObject, "Caption", {0.0f, 40.0f, 0.0f}, 600, 24, "Contracts/lblNextContract");
    tab->_timerItem = timer;

    ContractWindowDailyTabCountableItem* all = nullptr;
    // Placed under the content and not under the table, so it keeps its fixed position however
    // many contracts are listed.
    Row(content, "AllThree", all)->transform()->SetLocalPosition({0.0f, -380.0f, 0.0f});
    // The row needs its own title because ContractWindowDailyTabCountableItem::Fill leaves the
    // shared task text untouched.
    Term(all->gameObject(), "Title", {-200.0f, 70.0f, 0.0f}, 600, 26, "Contracts/lblAllThree");
    tab->_countableItem = all;
    return tab;
}

ContractsWindowChestsTab* BuildChestsTab(ContractsWindow* window, GameObject* bar) {
    GameObject* content = nullptr;
    auto* tab =
        Tab<ContractsWindowChestsTab>(window, bar, 1, "TabChests", "Contracts/tabChests", content);
    Caption(Button(content, "BtnAddChest", {0.0f, -300.0f, 0.0f}, 360, 90, "BtnGreyMood", tab,
                   &ContractsWindowChestsTab::OnAddChestBtnClicked))
        ->SetTerm("Contracts/btnAddChest");
    return tab;
}

// [SECTION] The replacement popup

GameObject* BuildContractReplacementPopup() {
    GameObject* root = Root("ContractReplacementPopup");
    auto* popup = root->AddComponent<ContractReplacementPopup>();
    // Must be the type that OnReplaceBtnClicked asks the popup manager for, and the one whose name
    // forms the prefab path below.
    popup->SetCurrentType(PopupType::ContractReplacementPopup);
    Sprite(root, "Back", glm::vec3(0.0f), 800, 500, "PopupBack");
    Term(root, "Title", {0.0f, 180.0f, 0.0f}, 700, 36, "Contracts/txtReplaceTitle");
    Term(root, "Text", {0.0f, 40.0f, 0.0f}, 700, 28, "Contracts/txtReplaceMsg");
    Button(root, "BtnClose", {360.0f, 210.0f, 0.0f}, 72, 72, "BtnClose", popup,
           &ContractReplacementPopup::OnCloseBtnClicked);
    Caption(Button(root, "BtnPlayAds", {0.0f, -160.0f, 0.0f}, 360, 90, "BtnGreen", popup,
                   &ContractReplacementPopup::OnPlayAdsBtnClicked))
        ->SetTerm("Contracts/btnWatchAd");
    return root;
}

}  // namespace

// [SECTION] The window

ContractsWindow* BuildContractsWindow(GameObject* parent) {
    GameObject* root = engine::ui::UITools::AddChild(parent, "ContractsWindow");
    // Switched off before the window component is added, so the window is not active while its tab
    // references are still empty. Nothing here switches it on again; that is left to whoever shows
    // the window.
    root->SetActive(false);
    root->AddComponent<engine::ui::UIWidget>()->SetDimensions(1920, 1080);
    auto* window = root->AddComponent<ContractsWindow>();
    window->SetType(WindowType::Contracts);
    Term(root, "Title", {0.0f, 480.0f, 0.0f}, 600, 40, "Contracts/title");
    GameObject* bar = Child(root, "Tabs", {0.0f, 400.0f, 0.0f});
    window->_dailyTab = BuildDailyTab(window, bar);
    window->_chestsTab = BuildChestsTab(window, bar);
    // Has to follow the building of the daily tab, since the reference is empty until then.
    window->SetDefaultTab(window->_dailyTab.Get());
    return window;
}

void RegisterContractReplacementPopup() {
    const std::string path =
        std::string(PopupManager::POPUP_PATH) + PopupTypeName(PopupType::ContractReplacementPopup);
    // The check makes repeated calls harmless: a prefab already registered under this path is
    // kept.
    if (!engine::Resources::HasPrefab(path))
        engine::Resources::RegisterPrefab(path, &BuildContractReplacementPopup);
}

}  // namespace GameUI
