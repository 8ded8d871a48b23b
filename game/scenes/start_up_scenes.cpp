/*
 * Builds the start-up scenes in code and registers a builder function with the engine for each
 * scene name. A builder creates its objects and components and hands the widgets to the fields of
 * the scene's controller. Two of the loading scenes keep the controller's root inactive until that
 * wiring is done, so the controller wakes with its fields filled. RegisterStartUpScenes is the way
 * in: it registers the table of builders, then the map scenes, and the training scene last, so its
 * own builder stands for that name.
 */
#include "game/scenes/start_up_scenes.h"

#include <memory>

#include "engine/core/game_object.h"
#include "engine/core/scenes.h"
#include "engine/maps/map_data.h"
#include "engine/render/material.h"
#include "engine/resources/resources.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_progress_bar.h"
#include "engine/ui/ui_root.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_texture.h"
#include "engine/ui/ui_tools.h"
#include "game/foundation/scenes_names.h"
#include "game/menu/loading_battle_window.h"
#include "game/scenes/back_key_handler.h"
#include "game/scenes/first_loading_auth_manager.h"
#include "game/scenes/first_loading_main_manager.h"
#include "game/scenes/first_loading_perfomance_manager.h"
#include "game/scenes/map_scenes.h"
#include "game/scenes/menu_scene.h"
#include "game/scenes/quality_test_manager.h"
#include "game/scenes/unload_battle_scene.h"
#include "game/tutorial/battle_tutorial_scene.h"

namespace game::scenes {
namespace {

using engine::GameObject;
using engine::ui::UITools;

// The terms consent panel: its text and the agree button, hidden until the
// controller shows it.
GameObject* BuildTermsPanel(GameObject* uiRoot, FirstLoadingPerfomanceManager* manager) {
    GameObject* panel = UITools::AddChild(uiRoot, "TermsPopup");
    // The panel's widgets are layered by depth: the button's sprite has 1, the terms text 2 and
    // the button's caption 3, so the caption lies above the sprite it labels. The backing keeps
    // the default.
    panel->AddComponent<engine::ui::UIPanel>()->SetDepth(10);
    auto* back = UITools::AddChild(panel, "Back")->AddComponent<engine::ui::UISprite>();
    back->SetSpriteName("PopupBack");
    back->SetDimensions(900, 600);

    auto* text = UITools::AddChild(panel, "Text")->AddComponent<engine::ui::UILabel>();
    text->transform()->SetLocalPosition({0.0f, 80.0f, 0.0f});
    text->SetDimensions(800, 240);
    text->SetDepth(2);
    // The label gets a localization term instead of fixed text, so its words follow the language.
    text->gameObject()->AddComponent<engine::ui::UILocalize>()->SetTerm("FirstLoading/txtTerms");

    GameObject* agree = UITools::AddChild(panel, "AgreeBtn");
    agree->transform()->SetLocalPosition({0.0f, -200.0f, 0.0f});
    auto* sprite = agree->AddComponent<engine::ui::UISprite>();
    sprite->SetSpriteName("BtnYellowBattle");
    sprite->SetDimensions(320, 100);
    sprite->SetDepth(1);
    // Added after the sprite and its dimensions, as the collider is made for the widget on this
    // object.
    UITools::AddWidgetCollider(agree, true);
    auto* button = agree->AddComponent<engine::ui::UIButton>();
    // The click goes to the manager, which sits on another root object, so the manager has to
    // exist before this panel is built.
    button->onClick.emplace_back(manager, &FirstLoadingPerfomanceManager::OnClickAgree);
    auto* caption = UITools::AddChild(agree, "Label")->AddComponent<engine::ui::UILabel>();
    caption->SetDimensions(300, 60);
    caption->SetDepth(3);
    caption->gameObject()->AddComponent<engine::ui::UILocalize>()->SetTerm("FirstLoading/btnAgree");
    panel->SetActive(false);
    return panel;
}

void BuildFirstLoadingPerfomance() {
    GameObject* root = GameObject::Create("FirstLoadingPerfomance");
    root->SetActive(false);  // wakes once the scene is complete
    auto* test = root->AddComponent<QualityTestManager>();
    auto* manager = root->AddComponent<FirstLoadingPerfomanceManager>();

    // As a child of the inactive root, the frame-rate test sleeps along with it while its fields
    // are being set.
    GameObject* testObject = UITools::AddChild(root, "QualityTestObject");
    auto* frameRateTest = testObject->AddComponent<BaseQualityTestObject>();
    // The capsules and cubes of the load are gathered under this object. Without it the test would
    // parent them to its own transform.
    frameRateTest->_testObjectsParent = UITools::AddChild(testObject, "TestObjects");
    frameRateTest->_testMaterial = std::make_shared<engine::Material>("QualityTestMaterial");
    // Without this link QualityTestManager::StartTest ends after the memory check, with no
    // frame-rate test.
    test->_baseQualityTestObject = frameRateTest;

    // A root of its own, outside the inactive one: only the calibration and its controller wait
    // for the scene to be complete.
    GameObject* uiRoot = GameObject::Create("UI Root");
    uiRoot->AddComponent<engine::ui::UIRoot>();
    uiRoot->AddComponent<engine::ui::UIPanel>();
    manager->TermsPopup = BuildTermsPanel(uiRoot, manager);
    // Has to stay the last step: from here on the components run and may use the test object and
    // the terms panel.
    root->SetActive(true);
}

void BuildFirstLoadingAuth() {
    // There are no widgets to hand over, so this object can be active from the moment it is made.
    GameObject::Create("FirstLoadingAuth")->AddComponent<FirstLoadingAuthManager>();
}

// The loading bar with its percentage and the version text; the chain's
// controller wakes once they are in place.
void BuildFirstLoadingMain() {
    GameObject* root = GameObject::Create("FirstLoadingMain");
    root->SetActive(false);
    auto* manager = root->AddComponent<GameUI::FirstLoadingMainManager>();

    GameObject* uiRoot = GameObject::Create("UI Root");
    uiRoot->AddComponent<engine::ui::UIRoot>();
    uiRoot->AddComponent<engine::ui::UIPanel>();
    GameObject* bar = UITools::AddChild(uiRoot, "ProgressBar");
    bar->transform()->SetLocalPosition({0.0f, -400.0f, 0.0f});
    auto* back = bar->AddComponent<engine::ui::UISprite>();
    back->SetSpriteName("ProgressBack");
    back->SetDimensions(1200, 40);
    auto* fill = UITools::AddChild(bar, "Foreground")->AddComponent<engine::ui::UISprite>();
    fill->SetSpriteName("ProgressFill");
    fill->SetDimensions(1200, 40);
    // The fill has the same 1200 by 40 size as the backing, so it needs the higher depth to be
    // seen above it; the percentage goes over both with depth 2.
    fill->SetDepth(1);
    auto* progress = bar->AddComponent<engine::ui::UIProgressBar>();
    // The bar component sits on the backing and works on the fill through this field, so the fill
    // is made first.
    progress->foregroundWidget = fill;
    manager->_progressBar = progress;

    auto* percent = UITools::AddChild(bar, "Percent")->AddComponent<engine::ui::UILabel>();
    percent->SetDimensions(200, 40);
    percent->SetDepth(2);
    manager->_progressPercent = percent;

    auto* version = UITools::AddChild(uiRoot, "Version")->AddComponent<engine::ui::UILabel>();
    version->transform()->SetLocalPosition({800.0f, -500.0f, 0.0f});
    version->SetDimensions(300, 40);
    version->gameObject()->AddComponent<engine::ui::UILocalize>()->SetTerm(
        "FirstLoading/txtVersion");
    // The manager gets the params component and not the label: it supplies a value, and the
    // wording stays in the localized term.
    manager->_versionTextParamManager =
        version->gameObject()->AddComponent<engine::ui::UILocalizeParams>();
    root->SetActive(true);
}

// The battle loading screen: map icon and name, tip, percentage, version
// and server text. The connector that loaded the scene inits the window
// before it starts.
void BuildLoadingBattle() {
    GameObject* uiRoot = GameObject::Create("UI Root");
    uiRoot->AddComponent<engine::ui::UIRoot>();
    uiRoot->AddComponent<engine::ui::UIPanel>();
    GameObject* window = UITools::AddChild(uiRoot, "LoadingBattleWindow");
    // Unlike the two loading scenes above, nothing is held inactive here. The component is added
    // while its fields are still empty, so its Awake could not count on them; they are filled by
    // the time this builder returns.
    auto* screen = window->AddComponent<LoadingBattleWindow>();

    auto* icon = UITools::AddChild(window, "MapIcon")->AddComponent<engine::ui::UITexture>();
    icon->SetDimensions(1024, 512);
    screen->_mapIcon = icon;
    auto* mapName = UITools::AddChild(window, "MapName")->AddComponent<engine::ui::UILabel>();
    mapName->transform()->SetLocalPosition({0.0f, 300.0f, 0.0f});
    mapName->SetDimensions(600, 60);
    // No term is set here, unlike for the version text: the window holds the localize component
    // and can choose the term for the map. The tip below works the same way.
    screen->_mapName = mapName->gameObject()->AddComponent<engine::ui::UILocalize>();
    auto* tip = UITools::AddChild(window, "Tip")->AddComponent<engine::ui::UILabel>();
    tip->transform()->SetLocalPosition({0.0f, -320.0f, 0.0f});
    tip->SetDimensions(1200, 80);
    screen->_tipLoc = tip->gameObject()->AddComponent<engine::ui::UILocalize>();
    auto* percent = UITools::AddChild(window, "Percent")->AddComponent<engine::ui::UILabel>();
    percent->transform()->SetLocalPosition({0.0f, -420.0f, 0.0f});
    percent->SetDimensions(200, 60);
    screen->precLoading = percent;
    auto* version = UITools::AddChild(window, "Version")->AddComponent<engine::ui::UILabel>();
    version->transform()->SetLocalPosition({800.0f, -500.0f, 0.0f});
    version->SetDimensions(300, 40);
    version->gameObject()->AddComponent<engine::ui::UILocalize>()->SetTerm(
        "FirstLoading/txtVersion");
    screen->_versionTextParamManager =
        version->gameObject()->AddComponent<engine::ui::UILocalizeParams>();
    auto* serverText = UITools::AddChild(window, "Server")->AddComponent<engine::ui::UILabel>();
    serverText->transform()->SetLocalPosition({-800.0f, -500.0f, 0.0f});
    serverText->SetDimensions(300, 40);
    screen->_serverTextParamManager =
        serverText->gameObject()->AddComponent<engine::ui::UILocalizeParams>();
}

// The training ground is map data with the battle tutorial above it.
void BuildTrainingCamp() {
    const std::string name(ScenesNames::Training);
    // Without the map there is nothing to put the tutorial on, so the builder stops here.
    if (!BuildMapScene(name))
        return;
    std::string error;
    // The map file is read here for its spawn points. The tutorial is built at the first one, or
    // at the origin when the file cannot be read or lists none.
    const auto map = engine::maps::ReadMapFile(
        engine::maps::MapFile(engine::Resources::DataFolder() / "maps", name), &error);
    BattleTutorialScene::Build(map && !map->spawns.empty() ? map->spawns.front().position
                                                           : glm::vec3(0));
}

void BuildUnloadBattleScene() {
    GameObject::Create("UnloadBattleScene")->AddComponent<UnloadBattleScene>();
}

}  // namespace

void RegisterStartUpScenes(bool keepRegistered) {
    const std::pair<std::string_view, void (*)()> scenes[] = {
        {ScenesNames::FirstLoadingPerfomance, BuildFirstLoadingPerfomance},
        {ScenesNames::FirstLoadingAuth, BuildFirstLoadingAuth},
        {ScenesNames::FirstLoadingMain, BuildFirstLoadingMain},
        {ScenesNames::UnloadBattle, BuildUnloadBattleScene},
        {ScenesNames::LoadingBattle, BuildLoadingBattle},
        {ScenesNames::Menu, BuildMenuScene},
    };
    for (const auto& [name, builder] : scenes) {
        // With keepRegistered, a "Menu" registered earlier stays while names still free get their
        // builder. Without it, the whole table is registered whatever was there.
        if (keepRegistered && engine::Scenes::CanLoad(name))
            continue;
        engine::Scenes::Register(std::string(name), builder);
    }
    // Asked before the map scenes are registered: a scene added there under the training name
    // would make CanLoad true, and the builder with the tutorial would be passed over.
    const bool trainingKept = keepRegistered && engine::Scenes::CanLoad(ScenesNames::Training);
    RegisterMapScenes(keepRegistered);
    // Comes after RegisterMapScenes, so the builder with the tutorial is the one that remains for
    // this name.
    if (!trainingKept)
        engine::Scenes::Register(std::string(ScenesNames::Training), BuildTrainingCamp);
    BackKeyHandler::Install();
}

}  // namespace game::scenes
