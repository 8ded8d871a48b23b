// Every term a built window or popup shows has its text in the shipped
// tables (data/localization/en.json and ru.json), and every parameter its
// label fills appears in that text.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/localization/localization.h"
#include "engine/resources/asset.h"
#include "engine/resources/resources.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "game/battle/game_score.h"
#include "game/battle_ui/battle_ui_templates.h"
#include "game/battle_ui/hud_layout_editor.h"
#include "game/battle_ui/message_panel.h"
#include "game/battle_ui/message_table.h"
#include "game/foundation/error_info.h"
#include "game/foundation/shop_cost.h"
#include "game/foundation/tips_manager.h"
#include "game/matchmaking/acces_limiter_ui_hover.h"
#include "game/matchmaking/modes_window_template.h"
#include "game/menu/change_name_popup.h"
#include "game/menu/home_screen_template.h"
#include "game/menu/settings_window_template.h"
#include "game/platform/account_linking_controls.h"
#include "game/platform/free_gems_popup.h"
#include "game/progression/achievements_tab.h"
#include "game/progression/contracts_window_template.h"
#include "game/progression/daily_bonus_popup.h"
#include "game/progression/new_level_popup.h"
#include "game/progression/reward_achievment_popup.h"
#include "game/shop/chest.h"
#include "game/shop/chest_info_popup.h"
#include "game/shop/chest_opening_popup.h"
#include "game/shop/shop_manager.h"
#include "game/shop/windows/shop_window.h"
#include "game/social/clan.h"
#include "game/social/clan_enums.h"
#include "game/social/clan_manager_wrapper.h"
#include "game/ui/game_error_popup.h"
#include "game/ui/popup_manager.h"
#include "game/ui/prompt_popup.h"
#include "game/ui/stock_popup_templates.h"
#include "tests/support/fresh_engine.h"

#include <nlohmann/json.hpp>

namespace {

constexpr int32_t kNoFriend = 77;

// The terms of every localised label under `root`, hidden ones too, with
// the names of the parameters its label fills, and of parameters that are
// terms themselves.
using Terms = std::map<std::string, std::set<std::string>>;

void CollectTerms(const engine::GameObject* root, Terms& terms) {
    for (const auto* localize : root->GetComponentsInChildren<engine::ui::UILocalize>(true)) {
        if (localize->term().empty())
            continue;
        std::set<std::string>& names = terms[localize->term()];
        if (const auto* params =
                localize->gameObject()->GetComponent<engine::ui::UILocalizeParams>())
            for (const auto& p : params->parameters())
                names.insert(p.name);
    }
    for (const auto* params : root->GetComponentsInChildren<engine::ui::UILocalizeParams>(true))
        for (const auto& p : params->parameters())
            if (p.isTerm)
                terms[p.value];
}

// Parameters a label declares that its text may leave out: the centre
// message declares two for all its messages and only some use them; the
// plain battle caption gets a count only while a countdown runs on it.
bool FilledByCode(const std::string& term, const std::string& name) {
    if (term.starts_with("Battlescreens/txtWaiting") && (name == "p0" || name == "p1"))
        return false;
    return !(term == "Battlescreens/btnBattle" && name == "value");
}

class WindowTermsTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    Terms terms;

    void SetUp() override { engine::Localization::Reload(); }  // the shipped tables

    // Every window, popup and hover the program builds, menu and battle.
    void CollectProgramTerms() {
        // The windows, built under a parent that never wakes them.
        engine::GameObject* parent = engine::GameObject::Create("Windows");
        parent->SetActive(false);
        GameUI::BuildMainMenuHead(parent);
        GameUI::BuildHomeWindow(parent);
        GameUI::BuildSettingsWindow(parent);
        GameUI::BuildContractsWindow(parent);
        GameUI::BuildModesWindow(parent);
        GameUI::BuildBattleSettingsWindow(parent);
        GameHUDConstructor::BuildHUDConstructorWindow(parent);
        GameUI::BuildShopWindow(parent);
        engine::GameObject* tabBar = engine::GameObject::Create("TabBar");
        tabBar->transform()->SetParent(parent->transform(), false);
        GameUI::PlayerInfo::BuildAchievementsTab(tabBar, parent);
        CollectTerms(parent, terms);

        // Every popup and hover template the program registers, the battle
        // UI's root (with its HUD and centre message) and popups among them.
        GameUI::RegisterStockPopupTemplates();
        GameUI::DailyBonusPopup::RegisterTemplate();
        GameUI::NewLevelPopup::RegisterTemplate();
        GameUI::RewardAchievmentPopup::RegisterTemplate();
        GameUI::ChestOpeningPopup::RegisterTemplate();
        GameUI::ChestInfoPopup::RegisterTemplate();
        GameUI::FreeGemsPopup::RegisterTemplate();
        GameUI::InstallAccountLinkingPopups();
        GameUI::RegisterChangeNamePopupTemplate();
        GameUI::RegisterContractReplacementPopup();
        GameUI::RegisterAccesLimiterUIHoverTemplate();
        GameUI::RegisterBattleUiTemplates();
        const auto prefabs = engine::Resources::ListPaths("", engine::AssetType::Prefab);
        EXPECT_GE(prefabs.size(), 25u);
        for (const std::string& path : prefabs) {
            engine::GameObject* built = engine::Resources::LoadPrefab(path);
            ASSERT_NE(built, nullptr) << path;
            CollectTerms(built, terms);
            engine::DestroyImmediate(built);
        }
        EXPECT_GE(terms.size(), 80u) << "the walk found the labels";
        for (const char* shown : {"Battlescreens/btnLeaveBattle", "Battlescreens/txtBattleResults",
                                  "Modes/tabFast", "Settings/btnSave"})
            EXPECT_TRUE(terms.contains(shown)) << shown << " is under the walk";
    }
};

TEST_F(WindowTermsTest, EveryTermOfTheBuiltWindowsHasItsEnglishText) {
    CollectProgramTerms();

    // The clan popups, as the clan actions show them.
    ClanManagerWrapper::LeaveClan(Clan(), {});
    CollectTerms(GameUI::PopupManager::Instance()->gameObject(), terms);
    EXPECT_TRUE(terms.contains("Popups/txtDoYouWantToLeaveClanTitle"));
    GameUI::PopupManager::Instance()->ShowExcludedFromClanWarningPopup(std::string("Wolves"));
    bool removedShown = false;
    for (const auto* label : GameUI::PopupManager::Instance()
                                 ->gameObject()
                                 ->GetComponentsInChildren<engine::ui::UILabel>())
        removedShown = removedShown || label->text().find("Wolves") != std::string::npos;
    EXPECT_TRUE(removedShown) << "the removal text has its English form";

    // What the clan popups and the access hover write at run time.
    terms[std::string(ClansLogic::CLAN_REQUEST_STATE_TITLE_TERM)];
    for (int32_t s = 0; s <= static_cast<int32_t>(ClansLogic::ClanRequestState::UnknownError); ++s)
        terms[ClansLogic::ClanRequestStateTerm(static_cast<ClansLogic::ClanRequestState>(s))];
    terms[GameUI::AccesLimiterUIHover::COMING_SOON_TERM];
    terms[GameUI::AccesLimiterUIHover::LEVEL_TERM];

    for (const auto& [term, names] : terms)
        EXPECT_TRUE(engine::Localization::GetTextInLanguage(term, "English").has_value()) << term;
}

TEST_F(WindowTermsTest, EveryTermHasItsRussianTextWithTheParametersItsLabelFills) {
    CollectProgramTerms();
    for (const auto& [term, names] : terms) {
        for (const char* language : {"English", "Russian"}) {
            const auto text = engine::Localization::GetTextInLanguage(term, language);
            if (!text) {
                ADD_FAILURE() << term << " has no " << language << " text";
                continue;
            }
            for (const std::string& name : names) {
                if (!FilledByCode(term, name))
                    continue;
                EXPECT_NE(text->find("{[" + name + "]}"), std::string::npos)
                    << language << " " << term << ": \"" << *text << "\" lacks {[" << name << "]}";
            }
        }
    }
}

TEST_F(WindowTermsTest, EveryEnglishTermHasItsRussianText) {
    for (const std::string& term : engine::Localization::TermKeys()) {
        const auto english = engine::Localization::GetTextInLanguage(term, "English");
        const auto russian = engine::Localization::GetTextInLanguage(term, "Russian");
        EXPECT_TRUE(english.has_value()) << term << " is only in another table";
        EXPECT_TRUE(russian.has_value()) << term << " has no Russian text";
    }
}

// The terms the battle writes at run time, built as the code builds them,
// with the parameters it fills in each language.
TEST_F(WindowTermsTest, TermsComposedAtRunTimeHaveTheirTextsAndParameters) {
    struct Case {
        std::string term;
        std::vector<std::string> marks;  // what the code replaces in the text
    };
    using Item = GameUI::MessageTableItem;
    std::vector<Case> cases;
    // The centre messages and the parameters their sequences set.
    using Message = GameUI::CenterMessageType;
    cases.push_back(
        {GameUI::MessagePanel::GetMessageTerm(Message::WaitingPlayers), {"{[p0]}", "{[p1]}"}});
    cases.push_back(
        {GameUI::MessagePanel::GetMessageTerm(Message::WaitingTeamPlayers), {"{[p0]}", "{[p1]}"}});
    cases.push_back(
        {GameUI::MessagePanel::GetMessageTerm(Message::WaitingBossInfection), {"{[p0]}"}});
    cases.push_back({GameUI::MessagePanel::GetMessageTerm(Message::WaitingForNewRound), {}});
    cases.push_back({GameUI::MessagePanel::GetMessageTerm(Message::WaitnigForEndRound), {}});
    // Without a score the zombie round end names no winner; the same stem
    // ends in each winner's colour.
    const std::string zombieTie =
        GameUI::MessagePanel::GetMessageTerm(Message::ZombieEndOfRoundInfo);
    ASSERT_TRUE(zombieTie.ends_with("_0")) << zombieTie;
    const std::string zombieStem = zombieTie.substr(0, zombieTie.size() - 1);
    for (auto winner :
         {ScoreTeam::TeamColor::None, ScoreTeam::TeamColor::Red, ScoreTeam::TeamColor::Blue})
        cases.push_back({zombieStem + std::to_string(static_cast<int32_t>(winner)), {"{[p0]}"}});
    // The join and leave lines of each team; no friend list names a friend.
    for (Item::ItemType type : {Item::ItemType::Join, Item::ItemType::Leave})
        for (int32_t team : {0, 1, 2, 3})
            cases.push_back({Item::Term(type, kNoFriend, team), {"{name}"}});
    cases.push_back({"Battlescreens/uJoin11", {"{name}"}});
    cases.push_back({"Battlescreens/uLeave11", {"{name}"}});

    for (const Case& c : cases) {
        for (const char* language : {"English", "Russian"}) {
            const auto text = engine::Localization::GetTextInLanguage(c.term, language);
            ASSERT_TRUE(text.has_value() && !text->empty()) << c.term << " in " << language;
            for (const std::string& mark : c.marks)
                EXPECT_NE(text->find(mark), std::string::npos)
                    << language << " " << c.term << ": \"" << *text << "\" lacks " << mark;
        }
    }
}

// The purchase questions in both currencies name the item and the price,
// in each language.
TEST_F(WindowTermsTest, PurchaseQuestionsNameTheItemAndThePriceInEachCurrency) {
    struct Case {
        ShopCost cost;
        std::string price;
        bool taunt;
    };
    const Case cases[] = {
        {ShopCost(150, 0), "150", false},
        {ShopCost(0, 85), "85", false},
        {ShopCost(320, 0), "320", true},
        {ShopCost(0, 45), "45", true},
    };
    for (const char* language : {"English", "Russian"}) {
        ASSERT_TRUE(engine::Localization::SetCurrentLanguage(language));
        const std::string name = engine::Localization::GetText("Gui/btnGold");
        ASSERT_FALSE(name.empty());
        for (const Case& c : cases) {
            GameUI::PopupManager* popups = GameUI::PopupManager::Instance();
            GameUI::PromptPopup* popup =
                c.taunt ? popups->ShowTauntPurchaseConfirmationPopup("Gui/btnGold", &c.cost, 7, {})
                        : popups->ShowPurchaseConfirmationPopup("Gui/btnGold", &c.cost, {});
            ASSERT_NE(popup, nullptr);
            std::string shown;
            for (const auto* label :
                 popup->gameObject()->GetComponentsInChildren<engine::ui::UILabel>(true))
                shown += label->text() + "\n";
            SCOPED_TRACE(std::string(language) + (c.taunt ? " taunt " : " item ") + c.price +
                         ":\n" + shown);
            EXPECT_NE(shown.find(engine::Localization::GetText("Popups/titlePurchase")),
                      std::string::npos);
            EXPECT_FALSE(engine::Localization::GetText("Popups/titlePurchase").empty());
            EXPECT_NE(shown.find(name), std::string::npos) << "the item's name";
            EXPECT_NE(shown.find(c.price), std::string::npos) << "the price";
            EXPECT_EQ(shown.find('{'), std::string::npos) << "every mark filled";
            popups->DestroyAllPopupsInAllLayers();
        }
    }
}

// Every chest kind the backend's drop table names, and every clan access
// type and member level, has its name in each language.
TEST_F(WindowTermsTest, ChestKindsAndClanRanksHaveTheirNames) {
    std::ifstream file(engine::Resources::DataFolder() / "backend" / "chest_drops.json");
    ASSERT_TRUE(file.good());
    const nlohmann::json drops = nlohmann::json::parse(file);
    std::vector<std::string> wanted;
    for (const auto& [kind, entry] : drops.at("kinds").items()) {
        const auto type = static_cast<Chest::ChestType>(std::stoi(kind));
        wanted.push_back(Chest::GetNameTerm(type));
        wanted.push_back(Chest::GetDescTerm(type));
        wanted.push_back(Chest::GetRewardCountTerm(type));
    }
    EXPECT_GE(wanted.size(), 3u * 8u);
    using namespace ClansLogic;
    for (auto t : {ClanAccessType::Disable, ClanAccessType::ByInvite, ClanAccessType::Open})
        wanted.push_back(ClanAccessTypeTerm(t));
    for (int32_t l = 0; l <= static_cast<int32_t>(MemberAccessLevel::Owner); ++l)
        wanted.push_back(MemberAccessLevelTerm(static_cast<MemberAccessLevel>(l)));
    for (const std::string& term : wanted)
        for (const char* language : {"English", "Russian"}) {
            const auto text = engine::Localization::GetTextInLanguage(term, language);
            EXPECT_TRUE(text && !text->empty()) << term << " in " << language;
        }
}

// Every weapon, wear, grenade and booster of the backend's shop catalogue,
// read as the shop reads it, has its name in each language.
TEST_F(WindowTermsTest, EveryItemOfTheShopCatalogueHasItsName) {
    std::ifstream file(engine::Resources::DataFolder() / "backend" / "catalogues" / "shop.json");
    ASSERT_TRUE(file.good());
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    const auto shop = GameLogic::JSON::JSON_ShopItems::Parse(text);
    std::vector<std::string> names;
    for (const auto& r : shop.weap.items)
        names.push_back(Weapon(r).Name());
    for (const auto& r : shop.wear.items)
        names.push_back(Wear(r).Name());
    for (const auto& r : shop.gr.items)
        names.push_back(Grenade(r).Name());
    for (const auto& r : shop.bo.items)
        names.push_back(Booster(r).Name());
    EXPECT_GE(names.size(), 150u) << "the catalogue was read";
    std::set<std::string> seen;
    for (const std::string& term : names) {
        EXPECT_TRUE(seen.insert(term).second) << term << " names two items";
        for (const char* language : {"English", "Russian"}) {
            const auto name = engine::Localization::GetTextInLanguage(term, language);
            EXPECT_TRUE(name && !name->empty()) << term << " in " << language;
        }
    }
}

// Every error code the servers or the client can raise shows a title, a
// description (not the code's bare name) and a button in each language.
TEST_F(WindowTermsTest, EveryErrorPopupHasItsTitleDescriptionAndButton) {
    struct Code {
        ErrorInfo::CODE code;
        const char* name;
    };
#define ERROR_CASE(name, number) Code{ErrorInfo::CODE::name, #name},
    const Code codes[] = {ERROR_INFO_CODES(ERROR_CASE)};
#undef ERROR_CASE
    GameUI::PopupManager* popups = GameUI::PopupManager::Instance();
    for (const char* language : {"English", "Russian"}) {
        ASSERT_TRUE(engine::Localization::SetCurrentLanguage(language));
        for (const Code& c : codes) {
            if (c.code == ErrorInfo::CODE::NONE)
                continue;  // never shown
            GameUI::GameErrorPopup* popup = popups->ShowErrorPopup(c.code);
            ASSERT_NE(popup, nullptr) << c.name;
            std::set<std::string> shownTerms;
            for (const auto* localize :
                 popup->gameObject()->GetComponentsInChildren<engine::ui::UILocalize>(true)) {
                if (!localize->enabled())
                    continue;
                shownTerms.insert(localize->term());
                EXPECT_FALSE(localize->LocalizedText().empty())
                    << language << " " << localize->term();
            }
            for (const char* stem :
                 {"ErrorsInfoTitles/", "ErrorsInfoDescr/", "ErrorsInfoMainButton/"})
                EXPECT_TRUE(shownTerms.contains(stem + std::string(c.name)))
                    << language << " " << stem << c.name << " is not shown";
            for (const auto* label :
                 popup->gameObject()->GetComponentsInChildren<engine::ui::UILabel>(true))
                EXPECT_NE(label->text(), c.name) << language << ": the bare code is shown";
            popups->DestroyAllPopupsInAllLayers();
        }
    }
}

// Every screen with a tip field has tips, numbered from 1 without gaps, in
// each language; the battle's loading window shows one.
TEST_F(WindowTermsTest, EveryTipCategoryHasTipsInEachLanguage) {
    using Category = TipsManager::Category;
    for (int32_t c = static_cast<int32_t>(Category::LoadingScreen);
         c <= static_cast<int32_t>(Category::BankScreen_PremiumsTab); ++c) {
        const std::string tip = TipsManager::GetTip(static_cast<Category>(c));
        const std::string stem = tip.substr(0, tip.rfind('_') + 1);  // "Tips/HomeScreen_"
        ASSERT_TRUE(stem.starts_with("Tips/")) << tip;
        int32_t count = 0;
        for (const std::string& key : engine::Localization::TermKeys())
            count += key.starts_with(stem) ? 1 : 0;
        EXPECT_GE(count, 1) << stem;
        for (int32_t n = 1; n <= count; ++n)
            for (const char* language : {"English", "Russian"}) {
                const auto text =
                    engine::Localization::GetTextInLanguage(stem + std::to_string(n), language);
                EXPECT_TRUE(text && !text->empty()) << stem << n << " in " << language;
            }
    }
}

}  // namespace
