// The program's set-up fills every slot and hears every hook event of the
// subsystems built: each declared slot is filled and each declared event has
// a handler once the menu shows, and each event is raised somewhere in the
// code of the folder that declares itself its raiser (an event declared
// unraised, nowhere in its folder). A declaration whose
// owner or raiser is a folder of game/LAYERS not built yet is left out until
// that folder exists; an owner may name a folder's part ("soldier/appearance")
// when that part of a built folder is what fills the slot.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/transform.h"
#include "engine/resources/resources.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_sprite.h"
#include "game/foundation/wiring.h"
#include "game/menu/main_menu_head.h"
#include "game/platform/account_linking_controls.h"
#include "game/platform/authorize_game_center.h"
#include "game/platform/social_platform_authorizer.h"
#include "game/shop/windows/banners.h"
#include "game/shop/windows/premium_panels.h"
#include "game/shop/windows/shop_tabs.h"
#include "game/shop/windows/shop_window.h"
#include "game/shop/windows/week_items_panel.h"
#include "game/tutorial/menu_tutorial_controller.h"
#include "game/tutorial/menu_tutorial_view.h"
#include "game/ui/prompt_popup.h"
#include "tests/apps/client/client_set_up_fixture.h"

namespace {

namespace fs = std::filesystem;

const fs::path kGame = GAME_SOURCE_DIR;

// The folders game/LAYERS names.
std::set<std::string> LayerFolders() {
    std::set<std::string> folders;
    std::ifstream in(kGame / "LAYERS");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string word;
        words >> word;  // the layer's number
        while (words >> word)
            folders.insert(word);
    }
    return folders;
}

std::string SourcesOf(const std::string& folder) {
    std::string text;
    for (const auto& entry : fs::recursive_directory_iterator(kGame / folder)) {
        if (entry.path().extension() != ".cpp" && entry.path().extension() != ".h")
            continue;
        std::ifstream in(entry.path());
        text.append(std::istreambuf_iterator<char>(in), {});
        text += '\n';
    }
    return text;
}

// "X::OnSomething()(...)" for a class-level event behind an accessor,
// ".OnSomething(" or "->OnSomething(" for one an instance holds, and
// "OnSomething(...)" opening a statement for an event object its own class
// raises.
bool Raises(const std::string& sources, const std::string& eventName) {
    const std::string member = eventName.substr(eventName.rfind(':') + 1);
    const std::regex raise("\\b" + member + "\\(\\)\\(|(\\.|->)" + member + "\\(|[;{}]\\s*" +
                           member + "\\(");
    return std::regex_search(sources, raise);
}

class ClientWiringTest : public test::ClientSetUpTest {};

TEST_F(ClientWiringTest, TheProgramsSetUpLeavesNoSlotEmptyAndNoHookEventUnheardOrUnraised) {
    ASSERT_TRUE(ToMenu()) << "scene: " << engine::Scenes::ActiveSceneName();
    const std::set<std::string> layers = LayerFolders();
    ASSERT_FALSE(layers.empty());
    std::vector<std::string> faults;
    size_t checked = 0;
    // A folder not built yet is no fault; a folder the layers do not know is.
    auto builtYet = [&](const std::string& folder, const std::string& name) {
        if (!layers.count(folder.substr(0, folder.find('/')))) {
            faults.push_back(name + ": \"" + folder + "\" is no folder of game/LAYERS");
            return false;
        }
        return fs::is_directory(kGame / folder);
    };
    for (const Wiring::Entry& e : Wiring::Entries()) {
        if (e.kind == Wiring::Kind::UnraisedEvent) {
            if (!builtYet(e.owner, e.name))
                continue;
            ++checked;
            if (Raises(SourcesOf(e.owner), e.name))
                faults.push_back(e.name + ": declared unraised, yet " + e.owner +
                                 "/ raises it (declare its hearer)");
            continue;
        }
        const bool slot = e.kind == Wiring::Kind::Slot;
        if (!builtYet(e.owner, e.name) || (!slot && !builtYet(e.raiser, e.name)))
            continue;
        ++checked;
        if (!e.connected())
            faults.push_back(e.name + (slot ? ": empty (filled by " : ": unheard (heard by ") +
                             e.owner + ")");
        if (!slot && !Raises(SourcesOf(e.raiser), e.name))
            faults.push_back(e.name + ": nothing in " + e.raiser + "/ raises it");
    }
    EXPECT_GT(checked, 0u);
    std::string list;
    for (const std::string& f : faults)
        list += "\n  " + f;
    EXPECT_TRUE(faults.empty()) << faults.size() << " wiring faults:" << list;
}

// The home screen's entries reach windows the menu holds.
TEST_F(ClientWiringTest, TheMenuHoldsTheEquipmentWindowsTheHomeScreenOpens) {
    ASSERT_TRUE(ToMenu());
    auto* wm = engine::FindObjectOfType<GameUI::WindowsManager>();
    ASSERT_NE(wm, nullptr);
    for (GameUI::WindowType kind :
         {GameUI::WindowType::Weapons, GameUI::WindowType::WeaponPartWindow,
          GameUI::WindowType::Boosts, GameUI::WindowType::Wears, GameUI::WindowType::FriendsWindow,
          GameUI::WindowType::WeaponUpgradeWindow, GameUI::WindowType::WearUpgradeWindow,
          GameUI::WindowType::WeaponCraftWindow, GameUI::WindowType::WearCraftWindow}) {
        GameUI::WindowBase* window = nullptr;
        EXPECT_NO_THROW(window = wm->GetWindowBase(kind)) << GameUI::WindowTypeName(kind);
        EXPECT_NE(window, nullptr) << GameUI::WindowTypeName(kind);
    }
}

// The home screen's clan button reaches the clan window, and its popups
// have templates.
TEST_F(ClientWiringTest, TheMenuHoldsTheClanWindowAndItsPopups) {
    ASSERT_TRUE(ToMenu());
    auto* wm = engine::FindObjectOfType<GameUI::WindowsManager>();
    ASSERT_NE(wm, nullptr);
    GameUI::WindowBase* window = nullptr;
    EXPECT_NO_THROW(window = wm->GetWindowBase(GameUI::WindowType::ClanWindow));
    EXPECT_NE(window, nullptr);
    for (PopupType kind : {PopupType::ClanMemberOptionsPopup, PopupType::ClanEnterRequestPopup,
                           PopupType::ClanAskBlueprintsPopup})
        EXPECT_TRUE(engine::Resources::HasPrefab(std::string(GameUI::PopupManager::POPUP_PATH) +
                                                 PopupTypeName(kind)))
            << PopupTypeName(kind);
}

// The clan windows a player without a clan goes through, and the clan
// popups' templates.
TEST_F(ClientWiringTest, TheMenuHoldsTheClanListWindowsAndPopups) {
    ASSERT_TRUE(ToMenu());
    auto* wm = engine::FindObjectOfType<GameUI::WindowsManager>();
    ASSERT_NE(wm, nullptr);
    for (GameUI::WindowType kind :
         {GameUI::WindowType::ClanTopListWindow, GameUI::WindowType::ClanSearchWindow,
          GameUI::WindowType::ClanInfoWindow, GameUI::WindowType::ClanCreateWindow})
        EXPECT_NE(wm->FindWindowBase(kind), nullptr) << GameUI::WindowTypeName(kind);
    for (PopupType kind : {PopupType::ClanChangeNameTagDescPopup, PopupType::ClanEnterRequestPopup})
        EXPECT_TRUE(engine::Resources::HasPrefab(std::string(GameUI::PopupManager::POPUP_PATH) +
                                                 PopupTypeName(kind)))
            << PopupTypeName(kind);
}

// The settings window's account section is the iOS client's, with the iOS
// games bridge's linker behind its button; other platforms have none.
class ClientIosWiringTest : public test::ClientSetUpTest {
protected:
    ClientIosWiringTest() : ClientSetUpTest(engine::Platform::iOS) {}
};

TEST_F(ClientIosWiringTest, TheSettingsAccountButtonLinksThroughTheIosGamesBridge) {
    ASSERT_TRUE(ToMenu());
    engine::GameObject* button = Named("BtnAccount");
    ASSERT_NE(button, nullptr);
    EXPECT_NE(button->GetComponent<GameUI::SocialPlatformConnectButton>(), nullptr);
    EXPECT_EQ(AuthorizerByButtonFactory::Get(),
              SocialPlatformAuthorizations::AuthorizeGameCenter::Instance());
}

TEST_F(ClientWiringTest, TheAndroidSettingsHaveNoAccountSection) {
    ASSERT_TRUE(ToMenu());
    EXPECT_EQ(Named("BtnAccount"), nullptr);
}

// Every way into the shop window lands on its tab: the home screen's and the
// head bar's buttons, the not-enough-currency prompt's buy answer, and the
// entry the equipment and contracts windows call ("find" a blueprint in the
// chests, "stock" in the packs, "add chest").
TEST_F(ClientWiringTest, EachEntryPointOfTheShopLandsOnItsTab) {
    using GameUI::ShopTab;
    ASSERT_TRUE(ToIdleMenu());
    auto* head = engine::FindObjectOfType<GameUI::MainMenuHead>();
    ASSERT_NE(head, nullptr);
    auto tapPlus = [this](GameUI::MainMenuHeadItem* counter) {
        player.Tap(counter->transform()->Find("BtnPlus")->gameObject());
    };
    auto noMoneyBuy = [this](bool lowMoney) {
        GameUI::PopupManager::Instance()->ShowNoMoneyPopup(lowMoney, false);
        GameUI::PopupInfo* prompt =
            GameUI::PopupManager::Instance()->GetPopupIfItContained(PopupType::PromptPopup);
        ASSERT_NE(prompt, nullptr);
        player.Tap(prompt->transform()->Find("BtnYes")->gameObject());
    };
    struct Entry {
        const char* name;
        std::function<void()> open;
        ShopTab tab;
    };
    const Entry entries[] = {
        {"home: gifts button", [&] { player.Tap(Named("BtnGifts")); }, ShopTab::Gems},
        {"head bar: gold plus", [&] { tapPlus(head->_goldCountItem.Get()); }, ShopTab::Gold},
        {"head bar: gems plus", [&] { tapPlus(head->_gemsCountItem.Get()); }, ShopTab::Gems},
        {"not enough gold: buy", [&] { noMoneyBuy(true); }, ShopTab::Gold},
        {"not enough gems: buy", [&] { noMoneyBuy(false); }, ShopTab::Gems},
        {"find (equipment windows)", [] { GameUI::OpenShop(ShopTab::Chests); }, ShopTab::Chests},
        {"stock (equipment windows)", [] { GameUI::OpenShop(ShopTab::Packs); }, ShopTab::Packs},
        {"add chest (contracts window)", [] { GameUI::OpenShop(ShopTab::Chests); },
         ShopTab::Chests},
    };
    auto* wm = GameUI::WindowsManager::Instance();
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        e.open();
        ASSERT_TRUE(Drive([&] {
            auto* shop = dynamic_cast<GameUI::ShopWindow*>(wm->ActiveWindow());
            return shop && !wm->IsBlocked() && shop->ActiveTab() == shop->GetShopTab(e.tab) &&
                   shop->GetShopTab(e.tab)->Content()->activeInHierarchy();
        }));
        player.Tap(Named("BtnBack"));
        ASSERT_TRUE(Drive([&] {
            return wm->ActiveWindow() && wm->ActiveWindow()->Type() == GameUI::WindowType::Home &&
                   !wm->IsBlocked();
        }));
    }
}

// The home screen's offers are on it: the banner strip, the items of the
// week, the premium and reclaim panels; a tap on the strip lands on the
// shown offer's tab.
TEST_F(ClientWiringTest, TheHomeScreenShowsItsOffersAndTheBannerOpensTheShop) {
    ASSERT_TRUE(ToIdleMenu());
    auto* home = GameUI::WindowsManager::Instance()->ActiveWindow();
    ASSERT_EQ(home->Type(), GameUI::WindowType::Home);
    auto* strip = home->gameObject()->GetComponentInChildren<Banners::BannersManager>();
    EXPECT_TRUE(Active(strip));
    EXPECT_TRUE(Active(home->gameObject()->GetComponentInChildren<GameUI::WeekItemsPanel>()));
    EXPECT_TRUE(Active(home->gameObject()->GetComponentInChildren<PremiumPanel>()));
    EXPECT_TRUE(Active(home->gameObject()->GetComponentInChildren<GameUI::ReclaimPanel>()));
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(Drive([&] {
        return strip->CurrentBannerView() &&
               strip->CurrentBannerView()->Data() == strip->CurrentBanner() &&
               strip->GetComponent<engine::ui::UISprite>()->finalAlpha() >= 1.0f;
    }));
    using GameUI::ShopTab;
    const Banners::BannerType kind = strip->CurrentBanner()->Type;
    const ShopTab tab = kind == Banners::BannerType::BankSet    ? ShopTab::Packs
                        : kind == Banners::BannerType::BankGems ? ShopTab::Gems
                                                                : ShopTab::Premium;
    ASSERT_NE(player.Tap(strip->gameObject()), nullptr);
    auto* wm = GameUI::WindowsManager::Instance();
    EXPECT_TRUE(Drive([&] {
        auto* shop = dynamic_cast<GameUI::ShopWindow*>(wm->ActiveWindow());
        return shop && !wm->IsBlocked() && shop->ActiveTab() == shop->GetShopTab(tab);
    }));
}

// The menu tutorial's hand-over finds its controller on the menu, and its
// table names every menu object the steps point at, the upgrade window's
// aside (their steps skip).
TEST_F(ClientWiringTest, TheMenuHoldsTheTutorialAndEveryObjectItsStepsPointAt) {
    ASSERT_TRUE(ToMenu());
    MenuTutorial::MenuTutorialController* tutorial =
        MenuTutorial::MenuTutorialController::Instance();
    ASSERT_NE(tutorial, nullptr);
    ASSERT_NE(tutorial->_referencesCollector.Get(), nullptr);
    ASSERT_NE(tutorial->_menuTutorPrefab.Get(), nullptr);
    using T = MenuTutorial::TutorGOType;
    for (T type : {T::OpenContractsWinBtn, T::OpenWpnWinBtn, T::EquipWpnBtn, T::BackBtn,
                   T::OpenEquipmentWinBtn, T::BuyWearBtn, T::EquipWearBtn, T::FastBattleBtn}) {
        engine::GameObject* go = tutorial->_referencesCollector->GetRef(type);
        ASSERT_NE(go, nullptr) << MenuTutorial::TutorGOTypeName(type);
        EXPECT_NE(go->GetComponent<engine::ui::UIButton>(), nullptr)
            << MenuTutorial::TutorGOTypeName(type);
    }
}

}  // namespace
