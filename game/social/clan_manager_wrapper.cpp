/*
 * Wraps the popups around leaving and entering a clan, while ClansAjaxManager makes the requests.
 * Each entry point puts a copy of the clan and the callback into a shared Call, which the popup
 * and request lambdas hold after the function has returned. Call::inProgress links the request to
 * the waiting popup: the popup stays while it is true, and the answer clears it. A cancel, an
 * immediate refusal and an answer all end in the caller's callback, if one was given.
 */
#include "game/social/clan_manager_wrapper.h"

#include <memory>

#include "game/social/clans_ajax_manager.h"
#include "game/ui/game_error_popup.h"
#include "game/ui/popup_manager.h"
#include "game/ui/prompt_popup.h"
#include "game/ui/waiting_popup.h"

using ClansLogic::ClanRequestState;

namespace {

// What one call keeps: the clan, the caller's callback and whether the
// waiting popup stays.
template <class Callback>
struct Call {
    // A copy of its own, so the caller's clan may change or go away while the prompt or the
    // request is pending.
    std::shared_ptr<Clan> clan;
    Callback callback;
    bool inProgress = false;
};

void ShowStateError(ClanRequestState state) {
    auto* popup = GameUI::PopupManager::Instance()->ShowPopup<GameUI::GameErrorPopup>(
        PopupType::GameErrorPopup);
    if (popup)
        popup->InitWithLocalization(std::string(ClansLogic::CLAN_REQUEST_STATE_TITLE_TERM),
                                    ClansLogic::ClanRequestStateTerm(state), "Gui/btnOk");
}

}  // namespace

void ClanManagerWrapper::LeaveClan(const Clan& clan,
                                   std::function<void(bool)> onLeaveRequestProcessed) {
    auto call = std::make_shared<Call<std::function<void(bool)>>>();
    call->clan = std::make_shared<Clan>(clan);
    call->callback = std::move(onLeaveRequestProcessed);
    auto* prompt =
        GameUI::PopupManager::Instance()->ShowPopup<GameUI::PromptPopup>(PopupType::PromptPopup);
    // Without a prompt the player cannot confirm, so nothing is sent and the caller hears false.
    if (!prompt) {
        if (call->callback)
            call->callback(false);
        return;
    }
    prompt->FillWithLocalization("Popups/txtDoYouWantToLeaveClanTitle",
                                 "Popups/txtDoYouWantToLeaveClanDesc");
    prompt->AddDestroyEventListener([call](const std::string& result) {
        // Any result but the yes button counts as a no.
        if (result != GameUI::PromptPopup::YES_BTN_CLICKED) {
            if (call->callback)
                call->callback(false);
            return;
        }
        // Set before the waiting popup is shown, so that its condition already holds when first
        // checked.
        call->inProgress = true;
        GameUI::WaitingPopup::ShowPopupWhile([call] { return call->inProgress; });
        ClansAjaxManager::Instance()->LeaveClan(*call->clan, [call](bool ok) {
            call->inProgress = false;
            if (call->callback)
                call->callback(ok);
        });
    });
}

void ClanManagerWrapper::SendEntranceRequest(
    const Clan& clan, std::function<void(ClanRequestState)> onEnterTheClanRequestProcessed) {
    auto call = std::make_shared<Call<std::function<void(ClanRequestState)>>>();
    call->clan = std::make_shared<Clan>(clan);
    call->callback = std::move(onEnterTheClanRequestProcessed);
    // The outcome comes in two stages. The returned state tells at once whether the request was
    // taken; if it is not OK, it is final and handled below. Only after OK does the waiting popup
    // show, and the lambda then brings the answer.
    const ClanRequestState state =
        ClansAjaxManager::Instance()->TryEnterClan(call->clan.get(), [call](ClanRequestState s) {
            call->inProgress = false;
            if (s != ClanRequestState::OK) {
                ShowStateError(s);
            } else if (call->clan->ClanAccessType == ClansLogic::ClanAccessType::ByInvite) {
                // For a clan entered by invitation, OK means only that the request was sent, so
                // the player is told that instead of being left to expect membership.
                auto* popup = GameUI::PopupManager::Instance()->ShowPopup<GameUI::GameErrorPopup>(
                    PopupType::GameErrorPopup);
                if (popup)
                    popup->InitWithLocalization("Popups/txtClanEntranceRequestHasBeenSentTitle",
                                                "Popups/txtClanEntranceRequestHasBeenSentDesc",
                                                "Gui/btnOk");
            }
            if (call->callback)
                call->callback(s);
        });
    if (state == ClanRequestState::OK) {
        call->inProgress = true;
        GameUI::WaitingPopup::ShowPopupWhile([call] { return call->inProgress; });
        return;
    }
    ShowStateError(state);
    if (call->callback)
        call->callback(state);
}
