/*
 * Runs the wrapper's leave and entrance request flows against the test backend and watches which
 * popups they open. A hook on OnPopupOpen records the type of each popup and keeps the newest
 * prompt, which Answer then closes as a player's click would. Server answers arrive only while web
 * is driven, so a result present before that was decided locally.
 */
#include "game/social/clan_manager_wrapper.h"

#include <gtest/gtest.h>

#include "game/social/clan_membership.h"
#include "game/ui/popup_info.h"
#include "game/ui/popup_manager.h"
#include "game/ui/prompt_popup.h"
#include "tests/game/social/clan_web_fixture.h"

namespace {

using S = ClansLogic::ClanRequestState;

class ClanManagerWrapperTest : public test::ClanWebTest {
protected:
    // Closes the newest prompt with the given button's result.
    void Answer(const char* result) {
        // The pointer is not cleared after closing, so each Answer needs a flow that has just
        // opened a new prompt.
        ASSERT_TRUE(prompt);
        prompt->SetClosingResult(result);
        prompt->Destroy();
    }
    GameUI::PromptPopup* prompt = nullptr;
    engine::EventToken token = GameUI::PopupManager::Instance()->OnPopupOpen +=
        [this](GameUI::PopupInfo* p) {
            // Other popups, such as the waiting one, fail the cast and leave the remembered prompt
            // in place.
            if (auto* asPrompt = dynamic_cast<GameUI::PromptPopup*>(p))
                prompt = asPrompt;
            opened.push_back(p->CurrentType());
        };
    std::vector<PopupType> opened;
};

TEST_F(ClanManagerWrapperTest, LeavingAsksFirst) {
    const int32_t cid = Clans().Create(me, "Wolves", "WLF");
    const auto clan = Load(cid);
    std::vector<bool> results;
    ClanManagerWrapper::LeaveClan(*clan, [&](bool ok) { results.push_back(ok); });
    Answer(GameUI::PromptPopup::CLOSE_BTN_CLICKED);
    // The refusal is reported at once, before any time passes; the half second that follows shows
    // that no request went out late.
    EXPECT_EQ(results, std::vector<bool>{false});
    web.Advance(0.5);
    EXPECT_TRUE(web.Calls("clan", "leave").empty());

    ClanManagerWrapper::LeaveClan(*clan, [&](bool ok) { results.push_back(ok); });
    Answer(GameUI::PromptPopup::YES_BTN_CLICKED);
    ASSERT_TRUE(web.Drive([&] { return results.size() == 2; }));
    EXPECT_TRUE(results[1]);
    EXPECT_NE(std::find(opened.begin(), opened.end(), PopupType::WaitingPopup), opened.end());
    EXPECT_EQ(Clans().ClanOf(me), std::nullopt);
}

TEST_F(ClanManagerWrapperTest, OnlyARequestToAClanByInviteConfirmsItWasSent) {
    // Access 2 lets the player straight in, so there is nothing to confirm; access 1 only files a
    // request.
    for (const auto& [access, confirms] : {std::pair{2, false}, std::pair{1, true}}) {
        opened.clear();
        const auto clan = Load(Clans().Create(100 + access, "Clan" + std::to_string(access),
                                              "CL" + std::to_string(access), access));
        std::vector<S> states;
        ClanManagerWrapper::SendEntranceRequest(*clan, [&](S s) { states.push_back(s); });
        ASSERT_TRUE(web.Drive([&] { return !states.empty(); }));
        EXPECT_EQ(states[0], S::OK);
        EXPECT_EQ(Shows("Popups/txtClanEntranceRequestHasBeenSentTitle"), confirms) << access;
        // Out of the open clan again for the next round.
        web.Drive([&] { return ClanMembership::Clan() != nullptr || confirms; });
        // Only the open round gets here with a clan. It is left on the server and then removed
        // locally, so that the next request starts from no clan.
        if (auto mine = ClanMembership::Clan()) {
            bool left = false;
            ClansAjaxManager::Instance()->LeaveClan(*mine, [&](bool) { left = true; });
            ASSERT_TRUE(web.Drive([&] { return left; }));
            ClanMembership::RemoveClan(false);
        }
    }
}

TEST_F(ClanManagerWrapperTest, ALocalRefusalShowsItsState) {
    const auto clan = Load(Clans().Create(100, "Closed", "CLS", 0));
    std::vector<S> states;
    ClanManagerWrapper::SendEntranceRequest(*clan, [&](S s) { states.push_back(s); });
    // Checked without driving web: the callback has already run inside the call.
    EXPECT_EQ(states, std::vector<S>{S::ClanIsClosed});
    EXPECT_TRUE(Shows("Clan/ClanRequestState_ClanIsClosed"));
    EXPECT_TRUE(Shows("Clan/ClanRequestState_Title"));
}

}  // namespace
