// The clan window's settings tab and its change popup against the local
// backend: the rights by rank, the entry rules saved when the tab is left
// (only by the owner, only when changed), the selectors' wrap-around, and a
// rename that counts only when the web API took it.
//
// The clan window that hosts the tab in the program is built apart; here a
// bare tabbed window holds the tab the program's template builds.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/game_object.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_input.h"
#include "game/shop/price_view.h"
#include "game/social/clan_list/clan_forms.h"
#include "game/social/clan_list/clan_list_template.h"
#include "game/social/clan_membership.h"
#include "game/ui/popup_manager.h"
#include "game/ui/tabs_window_base.h"
#include "game/ui/value_selector_with_buttons.h"
#include "tests/game/social/clan_web_fixture.h"

namespace {

using ClansLogic::MemberAccessLevel;
using GameUI::ClanChangeNameTagDescPopup;
using GameUI::Clans::Tabs::ClanSettingsTab;

// Two ranks are in play: the one the backend keeps, set by the constructor, and the one in the
// client's model, set by SetOwnRank. Tests make them agree or differ to tell the client's own
// checks from the web API's refusals.
class ClanSettingsTabTest : public test::ClanWebTest {
protected:
    // The player in the clan of player 9 at `rank` as the web API keeps it.
    explicit ClanSettingsTabTest(int32_t rank = 5) {
        // Registered first, since the tab's buttons open these popups.
        GameUI::Clans::RegisterClanPopups();
        // Player 9 founds the clan and the local player is added to it, so the clan has another
        // member besides the player in every test here. The last argument is the access type, 1,
        // which the selector test expects back after a refill.
        cid = Clans().Create(9, "Wolves", "WLF", 1);
        Clans().AddMember(cid, me, rank);
        clan = Load(cid);
        ClanMembership::SetClan(clan, false);
        engine::GameObject* host = engine::GameObject::Create("ClanWindow");
        auto* window = host->AddComponent<GameUI::TabsWindowBase>();
        engine::GameObject* bar = engine::GameObject::Create("Tabs");
        bar->transform()->SetParent(host->transform());
        tab = GameUI::Clans::BuildClanSettingsTab(window, bar, 0.0f);
        tab->Fill(clan);
    }
    // Changes only the client's copy of the rank. The refill is needed because the tab's buttons
    // follow the rank when it is filled.
    void SetOwnRank(MemberAccessLevel level) {
        ClanMembership::ClanMember()->MemberAccess = level;
        tab->Fill(clan);
    }
    // A selector may have no such button at all; a null component counts as hidden.
    static bool Shown(const engine::Component* c) { return c && c->gameObject()->activeSelf(); }
    // Shows the tab, runs `moves`, leaves the tab; the change-access calls made.
    size_t Visit(const std::function<void()>& moves) {
        // The web fixture keeps the calls of the whole test, so the earlier ones are subtracted to
        // leave those of this visit.
        const size_t before = web.Calls("clan", "caccess").size();
        tab->SetContentState(true);
        moves();
        // Hiding the tab is what triggers the save. The half second after it gives a call time to
        // go out, so a result of 0 means that none was made and not that it was still waiting.
        tab->SetContentState(false);
        web.Advance(0.5);
        return web.Calls("clan", "caccess").size() - before;
    }
    // Searches the open popups by type and gives null when no change popup is open, so tests can
    // also use it to check that the popup is still there.
    ClanChangeNameTagDescPopup* ChangePopup() {
        for (GameUI::PopupInfo* p : GameUI::PopupManager::Instance()->Popups())
            if (auto* popup = dynamic_cast<ClanChangeNameTagDescPopup*>(p))
                return popup;
        return nullptr;
    }

    int32_t cid = 0;
    std::shared_ptr<ClanExtended> clan;
    ClanSettingsTab* tab = nullptr;
};

TEST_F(ClanSettingsTabTest, EachRankSeesTheButtonsItsRightsAllow) {
    struct Case {
        MemberAccessLevel rank;
        bool changeTexts, changeRules;
    };
    // Rights grow in two steps: an admin may change the name, the tag and the description, but
    // only the owner may change the entry rules.
    const Case cases[] = {{MemberAccessLevel::User, false, false},
                          {MemberAccessLevel::Moder, false, false},
                          {MemberAccessLevel::Admin, true, false},
                          {MemberAccessLevel::Owner, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(ClansLogic::ToString(c.rank));
        SetOwnRank(c.rank);
        EXPECT_EQ(tab->_changeNameTagBtnGO->activeSelf(), c.changeTexts);
        EXPECT_EQ(tab->_changeDescBtnGO->activeSelf(), c.changeTexts);
        // Goes with the rule selectors, because only they are saved without a button.
        EXPECT_EQ(tab->_allChangesSavesAutoLabelGO->activeSelf(), c.changeRules);
        for (auto* selector : {tab->_minLevelSelector.Get(), tab->_minTropiesSelector.Get(),
                               tab->_clanAccessSelector.Get()}) {
            EXPECT_EQ(Shown(selector->_leftBtn.Get()), c.changeRules);
            EXPECT_EQ(Shown(selector->_rightBtn.Get()), c.changeRules);
        }
    }
}

TEST_F(ClanSettingsTabTest, TheOwnersRulesAreSavedWhenTheTabIsLeftAndOnlyWhenChanged) {
    SetOwnRank(MemberAccessLevel::Owner);
    EXPECT_EQ(Visit([] {}), 0u) << "nothing moved, nothing sent";

    const size_t sent = Visit([&] {
        // The level moves by 1 a step, so 15 steps from 0 give 15. One step of trophies is worth
        // 50, and one step of access goes from the stored 1 to 2. All three leave in a single
        // call.
        for (int i = 0; i < 15; ++i)
            tab->_minLevelSelector->OnRightBtnClicked();
        tab->_minTropiesSelector->OnRightBtnClicked();
        tab->_clanAccessSelector->OnRightBtnClicked();
    });
    ASSERT_EQ(sent, 1u);
    const auto call = web.Calls("clan", "caccess").back();
    EXPECT_NE(call.target.find("type=2"), std::string::npos) << call.target;
    EXPECT_NE(call.target.find("lvl=15"), std::string::npos) << call.target;
    EXPECT_NE(call.target.find("trop=50"), std::string::npos) << call.target;
    // The backend handles the call some frames later, so the test waits for the level. The other
    // two rules came in the same call and can then be read at once.
    ASSERT_TRUE(web.Drive([&] { return Clans().Find(cid)->minLevel == 15; }));
    EXPECT_EQ(Clans().Find(cid)->minTrophies, 50);
    EXPECT_EQ(Clans().Find(cid)->access, 2);

    // An admin moves nothing (no buttons) and sends nothing even when moved.
    SetOwnRank(MemberAccessLevel::Admin);
    // The web API still ranks the player 5, so it is the client that holds back here: no call is
    // made at all, as opposed to one being refused.
    EXPECT_EQ(Visit([&] { tab->_minLevelSelector->OnRightBtnClicked(); }), 0u);
}

TEST_F(ClanSettingsTabTest, SelectorsWrapAroundTheirRangesAndARefillResetsThem) {
    SetOwnRank(MemberAccessLevel::Owner);
    tab->SetContentState(true);
    tab->_minLevelSelector->OnLeftBtnClicked();
    // The level runs from 0 to 1000; a step left of 0 lands on the top, and a step right of the
    // top returns to 0.
    EXPECT_EQ(tab->_minLevelSelector->CurrentIndex(), 1000);
    tab->_minLevelSelector->OnRightBtnClicked();
    EXPECT_EQ(tab->_minLevelSelector->CurrentIndex(), 0);
    tab->_minTropiesSelector->OnLeftBtnClicked();
    // The trophies wrap the same way, to 500000, although they move by 50.
    EXPECT_EQ(tab->_minTropiesSelector->CurrentIndex(), 500000);
    tab->_clanAccessSelector->OnLeftBtnClicked();
    // No wrap here: the access starts at the stored 1, so one step left is 0, the closed clan.
    EXPECT_EQ(tab->_clanAccessSelector->CurrentIndex(), 0);
    EXPECT_EQ(tab->_clanAccessLvlLocLabel->term(), "Clan/ClanAccessType_Disable");
    // A refill (a clan event) puts the stored rules back.
    tab->Fill(clan);
    EXPECT_EQ(tab->_minTropiesSelector->CurrentIndex(), 0);
    // A 0 here would be the unsaved move from above surviving the refill.
    EXPECT_EQ(tab->_clanAccessSelector->CurrentIndex(), 1);
    EXPECT_EQ(tab->_clanAccessLvlLocLabel->term(), "Clan/ClanAccessType_ByInvite");
}

class ModeratorsSettingsTabTest : public ClanSettingsTabTest {
protected:
    // The web API keeps rank 3, which it does not let rename the clan, whatever the client's copy
    // is raised to.
    ModeratorsSettingsTabTest() : ClanSettingsTabTest(3) {}
};

TEST_F(ModeratorsSettingsTabTest, ARenameTheWebApiRefusesLeavesThePopupOpenAndSaysWhy) {
    // The client believes it may (a stale rank); the web API knows better.
    SetOwnRank(MemberAccessLevel::Admin);
    tab->OnChangeNameBtnClicked();
    ClanChangeNameTagDescPopup* popup = ChangePopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->_nameInput->value(), "Wolves");
    std::string result;
    // The listener runs when the popup is destroyed, so an empty result later shows that it has
    // not closed with one.
    popup->AddDestroyEventListener([&](const std::string& r) { result = r; });
    popup->_nameInput->Set("Wolf Pack");
    popup->_tagInput->Set("WLP");
    popup->OnChangeNameTagBtnClicked();
    EXPECT_FALSE(popup->_changeNameTagBtn->_btn->isEnabled()) << "off while the call runs";
    // The refusal reaches the player as a general error message, not as a marker beside one of the
    // fields.
    ASSERT_TRUE(web.Drive([&] { return Shows("Clan/ClanRequestState_UnknownError"); }));
    EXPECT_TRUE(result.empty()) << result;
    EXPECT_EQ(ChangePopup(), popup);
    EXPECT_TRUE(popup->_changeNameTagBtn->_btn->isEnabled());
    EXPECT_EQ(Clans().Find(cid)->name, "Wolves");

    // Refused before sending: the marker of the field, nothing sent.
    const size_t sent = web.Calls("clan", "cnamtag").size();
    // A one-letter tag is too short. The name still holds the valid "Wolf Pack", so only the tag's
    // marker may appear.
    popup->_tagInput->Set("W");
    popup->OnChangeNameTagBtnClicked();
    EXPECT_TRUE(popup->_tagErrorPanel->IsShownWith(ClansLogic::ClanRequestState::InvalidTagLength));
    EXPECT_FALSE(popup->_nameErrorPanel->gameObject()->activeSelf());
    web.Advance(0.5);
    EXPECT_EQ(web.Calls("clan", "cnamtag").size(), sent);
}

TEST_F(ClanSettingsTabTest, ARenameClosesThePopupAsChangedOnlyWhenTaken) {
    SetOwnRank(MemberAccessLevel::Owner);
    tab->OnChangeNameBtnClicked();
    ClanChangeNameTagDescPopup* popup = ChangePopup();
    ASSERT_NE(popup, nullptr);
    std::string result;
    popup->AddDestroyEventListener([&](const std::string& r) { result = r; });
    // The web API's own refusal of a name: the name marker, the popup stays.
    Clans().Create(8, "Wolf Pack", "OTH");
    // The name now belongs to player 8's clan, while the tag is free, so the name alone is to
    // blame.
    popup->_nameInput->Set("Wolf Pack");
    popup->_tagInput->Set("WLP");
    popup->OnChangeNameTagBtnClicked();
    ASSERT_TRUE(web.Drive([&] {
        return popup->_nameErrorPanel->IsShownWith(ClansLogic::ClanRequestState::NameAlreadyExists);
    }));
    EXPECT_TRUE(popup->_changeNameTagBtn->_btn->isEnabled());
    EXPECT_TRUE(result.empty());

    // The tag field keeps "WLP" from the refused try; the same popup can be corrected and sent
    // again.
    popup->_nameInput->Set("Grey Wolves");
    popup->OnChangeNameTagBtnClicked();
    ASSERT_TRUE(web.Drive([&] { return !result.empty(); }));
    EXPECT_EQ(result, ClanChangeNameTagDescPopup::NAME_OR_TAG_HAS_BEEN_CHANGED);
    EXPECT_EQ(Clans().Find(cid)->name, "Grey Wolves");
    // Once the web API has taken the change, the client also relays it under the ChangeNameTag
    // code; an empty list here would mean no relay was made.
    ASSERT_FALSE(relays.empty());
    EXPECT_EQ(relays.back().code, Torva::Network::Netlink::Clan::OperationCode::ChangeNameTag);
}

TEST_F(ClanSettingsTabTest, TheOwnerOfAClanWithMembersIsToldBeforeLeaving) {
    // Player 9 is still in the clan, so the owner is not the last member and leaving is stopped on
    // the client.
    SetOwnRank(MemberAccessLevel::Owner);
    tab->OnLeaveClanBtnClicked();
    EXPECT_TRUE(Shows("ClanList/txtOwnerCannotLeave"));
    // Time for a call to go out; without it the empty list below would prove little.
    web.Advance(0.5);
    EXPECT_TRUE(web.Calls("clan", "leave").empty());
}

}  // namespace
