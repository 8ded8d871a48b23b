// Every term a built window or popup shows has an English text in the
// shipped table (data/localization/en.json).

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/localization/localization.h"
#include "engine/resources/asset.h"
#include "engine/resources/resources.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "game/matchmaking/acces_limiter_ui_hover.h"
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
#include "game/shop/chest_info_popup.h"
#include "game/shop/chest_opening_popup.h"
#include "game/social/clan.h"
#include "game/social/clan_enums.h"
#include "game/social/clan_manager_wrapper.h"
#include "game/ui/popup_manager.h"
#include "game/ui/stock_popup_templates.h"
#include "tests/support/fresh_engine.h"

namespace {

// The terms of every localised label under `root`, hidden ones too, and of
// parameters that are terms themselves.
void CollectTerms(const engine::GameObject* root, std::set<std::string>& terms) {
    for (const auto* localize : root->GetComponentsInChildren<engine::ui::UILocalize>(true))
        if (!localize->term().empty())
            terms.insert(localize->term());
    for (const auto* params : root->GetComponentsInChildren<engine::ui::UILocalizeParams>(true))
        for (const auto& p : params->parameters())
            if (p.isTerm)
                terms.insert(p.value);
}

TEST(WindowTermsTest, EveryTermOfTheBuiltWindowsHasItsEnglishText) {
    test::FreshEngine fresh;
    engine::Localization::Reload();  // the shipped tables

    // The windows, built under a parent that never wakes them.
    engine::GameObject* parent = engine::GameObject::Create("Windows");
    parent->SetActive(false);
    GameUI::BuildMainMenuHead(parent);
    GameUI::BuildHomeWindow(parent);
    GameUI::BuildSettingsWindow(parent);
    GameUI::BuildContractsWindow(parent);
    engine::GameObject* tabBar = engine::GameObject::Create("TabBar");
    tabBar->transform()->SetParent(parent->transform(), false);
    GameUI::PlayerInfo::BuildAchievementsTab(tabBar, parent);
    std::set<std::string> terms;
    CollectTerms(parent, terms);

    // Every popup and hover template the program registers.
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
    const auto prefabs = engine::Resources::ListPaths("", engine::AssetType::Prefab);
    EXPECT_GE(prefabs.size(), 15u);
    for (const std::string& path : prefabs) {
        engine::GameObject* built = engine::Resources::LoadPrefab(path);
        ASSERT_NE(built, nullptr) << path;
        CollectTerms(built, terms);
        engine::DestroyImmediate(built);
    }
    EXPECT_GE(terms.size(), 40u) << "the walk found the labels";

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
    terms.insert(std::string(ClansLogic::CLAN_REQUEST_STATE_TITLE_TERM));
    for (int32_t s = 0; s <= static_cast<int32_t>(ClansLogic::ClanRequestState::UnknownError); ++s)
        terms.insert(
            ClansLogic::ClanRequestStateTerm(static_cast<ClansLogic::ClanRequestState>(s)));
    terms.insert(GameUI::AccesLimiterUIHover::COMING_SOON_TERM);
    terms.insert(GameUI::AccesLimiterUIHover::LEVEL_TERM);

    for (const std::string& term : terms)
        EXPECT_TRUE(engine::Localization::GetTextInLanguage(term, "English").has_value()) << term;
}

}  // namespace
