// [SECTION] slots and sending    the callback slots and the frame of one action
// [SECTION] shared steps         error popups and the parsed error state
// [SECTION] entering and leaving
// [SECTION] clans
// [SECTION] requests and members
// [SECTION] settings
// [SECTION] blueprints
// [SECTION] game-logic server

#include "game/social/clans_ajax_manager.h"

#include <any>

#include "engine/core/log.h"
#include "engine/core/singleton.h"
#include "engine/core/utf8.h"
#include "engine/http/form.h"
#include "engine/json/json_read.h"
#include "game/foundation/configuration.h"
#include "game/foundation/exception_analytic.h"
#include "game/net/ajax.h"
#include "game/net/request_keys.h"
#include "game/net/web_urls.h"
#include "game/shop/shop_manager.h"
#include "game/social/clan_membership.h"
#include "game/social/clan_profile.h"
#include "game/social/clan_server_relay.h"
#include "game/social/clan_utils.h"
#include "game/ui/game_error_popup.h"
#include "game/ui/popup_manager.h"

using ClansLogic::ClanRequestState;
using ClansLogic::ClanUtils;
using Torva::Network::Netlink::Clan::OperationCode;
namespace J = GameLogic::JSON;

// [SECTION] slots and sending

struct ClansAjaxManager::Slots {
    // One slot per action, not per request. A second call of the same action before the first
    // answer replaces the handler, so both answers then reach the newer one. Apart from the search
    // slot, a slot keeps its handler after the answer, so whatever that handler captured stays
    // alive until the next call of the action.
    ClansHandler _gettingClansListHandler;
    SearchHandler _clanSearchingHandler;
    CreationHandler _clanCreationHandler;
    ClanHandler _clanInfoGettingHandler;
    StateHandler _joiningDoneHandler;
    BoolHandler _leavingClanCHandler;
    StateHandler _nameTagChangingHandler;
    StateHandler _descChangingHandler;
    BoolHandler _removeMemberDoneHandler;
    BoolHandler _changingMemberAccessLevelHandler;
    StateHandler _requestApprovalHandler;
    BoolHandler _rejectionResultHandler;
    RequestIdHandler _blueprintRequestResultHandler;
    BoolHandler _donationResultHandler;
    BoolHandler _onRoomJoiningDoneHandler;
    StateHandler _onClanJoiningDoneHandler;
    BoolHandler _changingClanAccessLevelHandler;
    StateHandler _onJoiningAsFounderDoneHandler;
    BoolHandler _onSendToGMDoneHandler;
};

ClansAjaxManager::ClansAjaxManager() : _slots(std::make_unique<Slots>()) {}
// Defaulted here rather than in the header because unique_ptr needs the complete Slots type to
// delete it, and Slots is defined in this file.
ClansAjaxManager::~ClansAjaxManager() = default;

ClansAjaxManager* ClansAjaxManager::Instance() {
    return engine::LazyInstance<ClansAjaxManager>();
}

namespace {

using Slots = ClansAjaxManager::Slots;

// The answer lambdas run long after the method that sent the request has returned. They reach the
// slots through the singleton instead of capturing this.
Slots& S() {
    return ClansAjaxManager::Instance()->GetSlots();
}

// Calls whatever the slot holds now.
template <class H, class... A>
void CallSlot(H Slots::*slot, A&&... args) {
    // The handler is copied before the call because it may start the same action again, which
    // assigns to this slot. Calling through the slot itself would then replace the function object
    // while it is running. An empty slot is skipped.
    H handler = S().*slot;
    if (handler)
        handler(std::forward<A>(args)...);
}

// Reads back the clan id that Make stored. The pointer form of any_cast gives null instead of
// throwing when the tag holds another type, and the id then becomes 0.
int32_t TagOf(const AjaxRequest& request) {
    const int32_t* id = std::any_cast<int32_t>(&request.Tag());
    return id ? *id : 0;
}

std::string TextOf(const AjaxResult& result) {
    return result.ToString();
}

// A request to the endpoint with the query, the clan id as its tag, and a
// form when given.
std::shared_ptr<AjaxRequest> Make(std::string url, int32_t clanId,
                                  std::optional<engine::http::Form> form = std::nullopt) {
    if (form)
        return std::make_shared<AjaxRequest>(std::move(url), std::any(clanId), std::move(*form));
    // The tag must hold exactly an int32_t, since any_cast in TagOf matches the type without
    // converting. Storing an int64_t here, for example, would make the tag read back as 0.
    return std::make_shared<AjaxRequest>(std::move(url), std::any(clanId));
}

// Why an answer gave no record: not a JSON object, or a member of the wrong
// type (the reader's message); empty when it gave one.
struct Reading {
    std::string text;
    // Filled when the reader throws. A text that gives no record without a throw leaves this
    // empty, so test the record to learn whether reading worked and use this just for the reason.
    std::string error;
};

// The frame of one action: the answer read into its record (none when the
// text is no JSON object or a member has the wrong type), the error and
// fail texts to one handler.
template <class Record>
void Send(const char* action, const std::shared_ptr<AjaxRequest>& request,
          std::function<void(const std::optional<Record>&, AjaxRequest&, const Reading&)> complete,
          std::function<void(const std::string&, AjaxRequest&)> failed) {
    // Copied into a string because the lambdas below outlive this call, while the caller's pointer
    // carries no promise of doing so.
    const std::string name = action;
    request->OnComplete += [name, complete](const AjaxResult& answer, AjaxRequest& r) {
        Reading reading{TextOf(answer), {}};
        std::optional<Record> record;
        try {
            // FromText has two ways to give no record: an empty optional, or a json::Error for a
            // member of the wrong type. Both reach complete as an empty record, so complete runs
            // in either case and can still answer its caller.
            record = Record::FromText(reading.text);
        } catch (const engine::json::Error& e) {
            reading.error = e.what();
            engine::Log::Error("[ClansAjaxManager.{}] {}", name, reading.error);
        }
        // Record types not derived from JSON_Response need not have result and code, so this
        // logging is compiled just for those that are.
        if constexpr (std::is_base_of_v<J::JSON_Response, Record>) {
            if (record)
                engine::Log::Debug("[ClansAjaxManager.{}] result={} code={}", name, record->result,
                                   record->code);
            else
                engine::Log::Debug("[ClansAjaxManager.{}] no answer record", name);
        }
        // The record and the reading are locals of this lambda. A complete function that starts
        // another request must copy out what it needs later, as JoinAction does with the signed
        // text.
        complete(record, r, reading);
    };
    auto onFailure = [name, failed](const AjaxResult& reason, AjaxRequest& r) {
        const std::string text = TextOf(reason);
        engine::Log::Error("[ClansAjaxManager.{}] {}", name, text);
        failed(text, r);
    };
    // Both events share one handler, so an action has a single failure path. They are attached
    // before Ajax::Request so that an early answer still finds them.
    request->OnError += onFailure;
    request->OnFail += onFailure;
    Ajax::Request(request);
}

// The code is cast to the enum unchecked, so numbers without an enumerator also reach the
// converter.
ClanRequestState StateOf(int32_t code) {
    return ClanUtils::ConvertErrorCodeToClanRequestState(static_cast<ErrorInfo::CODE>(code));
}

}  // namespace

// [SECTION] shared steps

namespace {

// Logs the whole answer first, so the error is on record even when the popup manager gives no
// popup. The popup text is the localization term of the code, or the code's decimal digits when it
// has no term: a code 123 without one would show "123".
void ShowEnvelopePopup(const J::JSON_Response& envelope) {
    engine::Log::Error("[ClansAjaxManager.ShowErrorPopup] {}", envelope.ToString());
    auto* popup = GameUI::PopupManager::Instance()->ShowPopup<GameUI::GameErrorPopup>(
        PopupType::GameErrorPopup);
    if (!popup)
        return;
    const auto name = ErrorInfoHelper::GetLocalizationTerm(envelope.code);
    popup->InitWithText("Clan error!", name ? std::string(*name) : std::to_string(envelope.code));
}

// Reads a text as the common web answer. On failure it returns nothing and writes the reason to
// why, which must therefore point to a string; on success why is left as it was.
std::optional<J::JSON_Response> EnvelopeOf(const std::string& text, std::string* why) {
    try {
        auto envelope = J::JSON_Response::FromText(text);
        if (!envelope)
            *why = "the text is not a web answer";
        return envelope;
    } catch (const engine::json::Error& e) {
        *why = e.what();
        return std::nullopt;
    }
}

// Shows a popup if the text can be read as a web answer. Other texts, such as a plain transport
// message, go to analytics without a popup. The action's handler is not called here, so the caller
// still has to do that.
void ShowTextPopup(const std::string& text) {
    std::string why;
    if (auto envelope = EnvelopeOf(text, &why)) {
        ShowEnvelopePopup(*envelope);
        return;
    }
    ExceptionAnalytic::Instance()->AddException(
        "[ClansAjaxManager.ShowErrorPopup(string)] Exception. Message={0}, StackTrace={1}", why,
        "");
}

// A failed request may still carry a web answer as its text, and then the code in it gives the
// state. A text that cannot be read is reported together with its reason and becomes UnknownError,
// so the handler gets a state either way.
ClanRequestState TryToParseRequestState(const std::string& text) {
    std::string why;
    if (auto envelope = EnvelopeOf(text, &why))
        return StateOf(envelope->code);
    ExceptionAnalytic::Instance()->AddException(
        "[ClansAjaxManager.TryToParseRequestState(object)] Exception! Message={0}, StackTrace={1}, "
        "result={2}",
        why, "", text);
    return ClanRequestState::UnknownError;
}

void ShowBlueprintDonationError(const std::string& text) {
    std::string why;
    auto envelope = EnvelopeOf(text, &why);
    if (!envelope) {
        ExceptionAnalytic::Instance()->AddException(
            "[ClansAjaxManager.ShowBlueprintDonationError(string)] Exception! Message={0}, "
            "StackTrace={1}, result={2}",
            why, "", text);
        return;
    }
    // The incorrect count code is kept from the popup here as it is in the success path of
    // DonateBlueprints, so a donation refused for its count looks the same whichever way the
    // answer arrives.
    if (envelope->GetErrorInfo() != ErrorInfo::CODE::CLAN_BLUEPRINT_INCORRECT_COUNT)
        ShowEnvelopePopup(*envelope);
}

// The state family: the state of the answer's code; no popup.
void StateAction(const char* action, const std::shared_ptr<AjaxRequest>& request,
                 ClansAjaxManager::StateHandler Slots::*slot, std::optional<OperationCode> relay) {
    // A refused answer is not an error here: it skips the relay, and its code still becomes the
    // state the handler hears. Without a relay code the web answer is just reported. The relay
    // goes out before the handler runs, so a handler can count on it having been sent.
    Send<J::JSON_ClanResponse>(
        action, request,
        [slot, relay](const std::optional<J::JSON_ClanResponse>& r, AjaxRequest& req,
                      const Reading&) {
            if (!r) {
                CallSlot(slot, ClanRequestState::UnknownError);
                return;
            }
            if (r->result && relay) {
                // The clan id is remembered once the web server has accepted the request, so
                // HasOpenEntranceRequest does not report one that was refused.
                if (*relay == OperationCode::AddInvite)
                    ClansAjaxManager::Instance()->RememberEntranceRequest(TagOf(req));
                ClanServerRelay::SendRequest(*relay, TagOf(req), r->req);
            }
            CallSlot(slot, StateOf(r->code));
        },
        [slot](const std::string& text, AjaxRequest&) {
            CallSlot(slot, TryToParseRequestState(text));
        });
}

// The bool family: true after the relay; the clan error popup, then false.
void BoolAction(const char* action, const std::shared_ptr<AjaxRequest>& request,
                ClansAjaxManager::BoolHandler Slots::*slot, OperationCode relay) {
    // Differs from StateAction in who tells the player about an error: the handler gets just a
    // bool, so the popup has to be shown here. An answer without a record gives false with no
    // popup, as there is no code to show.
    Send<J::JSON_ClanResponse>(
        action, request,
        [slot, relay](const std::optional<J::JSON_ClanResponse>& r, AjaxRequest& req,
                      const Reading&) {
            if (!r) {
                CallSlot(slot, false);
                return;
            }
            if (!r->result) {
                ShowEnvelopePopup(*r);
                CallSlot(slot, false);
                return;
            }
            // The tag supplies the clan id and r->req the text from the web answer that the
            // game-logic server is to receive. A refused answer returns above, so the relay is not
            // told of a change the web server turned down.
            ClanServerRelay::SendRequest(relay, TagOf(req), r->req);
            CallSlot(slot, true);
        },
        [slot](const std::string& text, AjaxRequest&) {
            ShowTextPopup(text);
            CallSlot(slot, false);
        });
}

// Joining as founder or member: the callback hears the web answer at once;
// the clan then loads, becomes the player's, and the join is relayed.
void JoinAction(const char* action, const std::shared_ptr<AjaxRequest>& request,
                ClansAjaxManager::StateHandler Slots::*slot) {
    Send<J::JSON_ClanResponse>(
        action, request,
        [slot](const std::optional<J::JSON_ClanResponse>& r, AjaxRequest& req, const Reading&) {
            if (!r) {
                CallSlot(slot, ClanRequestState::UnknownError);
                return;
            }
            if (r->result) {
                // Copied because the record is gone by the time the clan has loaded.
                const std::string signedJoin = r->req;
                // This takes over the clan info slot, so a GetClanInfo call still waiting for its
                // answer loses its handler to this one. The same happens to this handler if
                // another GetClanInfo starts before the clan arrives; the join is then not relayed
                // from here.
                ClansAjaxManager::Instance()->GetClanInfo(
                    TagOf(req), [signedJoin](ClansAjaxManager::ClanPtr clan) {
                        // A clan that did not load leaves the membership alone and sends no Join.
                        // The joining handler has its state from the web answer and is not called
                        // again.
                        if (!clan)
                            return;
                        ClanMembership::SetClan(clan, true);
                        ClanServerRelay::SendRequest(OperationCode::Join, clan->ClanID, signedJoin);
                    });
            }
            CallSlot(slot, StateOf(r->code));
        },
        [slot](const std::string& text, AjaxRequest&) {
            CallSlot(slot, TryToParseRequestState(text));
        });
}

// Appends the clan id to the endpoint. Further parameters are joined on as plain text, so their
// keys bring their own separator, as "&iuid=" does.
std::string ClanQuery(std::string endpoint, int32_t clanId) {
    return endpoint + RequestKeys::Param(RequestKeys::ClanIdKey, clanId);
}

// The comparison is strict, so a player exactly at the minimum may enter: with a minimum of 5,
// level 4 is below and level 5 is not.
bool BelowClanLevel() {
    return ClanProfile::Level() < Configuration::MinLevelToEnterClan();
}

}  // namespace

// [SECTION] entering and leaving

ClanRequestState ClansAjaxManager::JoinRoom(const Clan* clan, BoolHandler handler) {
    // The returned state tells whether the request was sent, not whether the room was joined. On
    // anything but OK the handler is neither stored nor called, so the caller must act on the
    // returned state itself; CreateClan depends on this. The level is tested before the pointer,
    // so a low level hides a null clan.
    if (BelowClanLevel())
        return ClanRequestState::NotEnoughUserLevel;
    if (!clan)
        return ClanRequestState::UnknownError;
    _slots->_onRoomJoiningDoneHandler = std::move(handler);
    BoolAction("JoinRoom",
               Make(ClanQuery(WebUrls::CLAN_JOIN_ROOM_URL(), clan->ClanID), clan->ClanID),
               &Slots::_onRoomJoiningDoneHandler, OperationCode::Join);
    return ClanRequestState::OK;
}

ClanRequestState ClansAjaxManager::JoinClanAsFounder(const Clan* clan, StateHandler handler) {
    // The clan is read right after this check, so the check must answer something other than OK
    // for a null clan. As in JoinRoom, a refusal returns without touching the slot.
    const ClanRequestState check = ClanUtils::CanLocalUserJoinAsFounder(clan);
    if (check != ClanRequestState::OK)
        return check;
    _slots->_onJoiningAsFounderDoneHandler = std::move(handler);
    JoinAction("JoinClanAsFounder",
               Make(ClanQuery(WebUrls::CLAN_JOIN_FOUNDER_URL(), clan->ClanID), clan->ClanID),
               &Slots::_onJoiningAsFounderDoneHandler);
    return ClanRequestState::OK;
}

ClanRequestState ClansAjaxManager::JoinClan(const Clan* clan, StateHandler handler) {
    // The access type passed in is the one this route serves. SendEnterRequest makes the same
    // check with ByInvite, so calling the wrong method for a clan is left to the check to refuse.
    const ClanRequestState check =
        ClanUtils::CanLocalUserEnterTheClan(clan, ClansLogic::ClanAccessType::Open);
    if (check != ClanRequestState::OK)
        return check;
    _slots->_onClanJoiningDoneHandler = std::move(handler);
    JoinAction("JoinClan",
               Make(ClanQuery(WebUrls::CLAN_JOIN_MEMBER_URL(), clan->ClanID), clan->ClanID),
               &Slots::_onClanJoiningDoneHandler);
    return ClanRequestState::OK;
}

ClanRequestState ClansAjaxManager::SendEnterRequest(const Clan* clan, StateHandler handler) {
    const ClanRequestState check =
        ClanUtils::CanLocalUserEnterTheClan(clan, ClansLogic::ClanAccessType::ByInvite);
    if (check != ClanRequestState::OK)
        return check;
    _slots->_joiningDoneHandler = std::move(handler);
    // OK from here means the request to enter is on its way. AddInvite also makes StateAction
    // record the clan id when the web server accepts, which the other relay codes do not.
    StateAction("SendEnterRequest",
                Make(ClanQuery(WebUrls::CLAN_ADD_INVITE_URL(), clan->ClanID), clan->ClanID),
                &Slots::_joiningDoneHandler, OperationCode::AddInvite);
    return ClanRequestState::OK;
}

ClanRequestState ClansAjaxManager::TryEnterClan(const Clan* clan, StateHandler handler) {
    if (BelowClanLevel())
        return ClanRequestState::NotEnoughUserLevel;
    if (!clan)
        return ClanRequestState::UnknownError;
    // The founder is recognised before the access type is looked at, so a founder is sent down the
    // founder route even when the clan is Disable or ByInvite. Moving this below the switch would
    // answer ClanIsClosed to the founder of a closed clan.
    if (clan->FounderID == ClanProfile::UserID())
        return JoinClanAsFounder(clan, std::move(handler));
    switch (clan->ClanAccessType) {
        case ClansLogic::ClanAccessType::Open:
            return JoinClan(clan, std::move(handler));
        case ClansLogic::ClanAccessType::ByInvite:
            return SendEnterRequest(clan, std::move(handler));
        case ClansLogic::ClanAccessType::Disable:
            return ClanRequestState::ClanIsClosed;
    }
    // Reached when the access type is none of the three values above, which can happen if it comes
    // from a number the enum does not name.
    return ClanRequestState::UnknownError;
}

// Answers from the ids remembered in this object and asks no server.
bool ClansAjaxManager::HasOpenEntranceRequest(int32_t clanId) const {
    return _openEntranceRequests.contains(clanId);
}

// Drops the ids of all clans at once. The web server is not told, so this changes what the client
// believes and withdraws nothing.
void ClansAjaxManager::ForgetEntranceRequests() {
    _openEntranceRequests.clear();
}

void ClansAjaxManager::RememberEntranceRequest(int32_t clanId) {
    _openEntranceRequests.insert(clanId);
}

void ClansAjaxManager::LeaveClan(const Clan& clan, BoolHandler handler) {
    // Leaving has no local check, so the request goes out on each call and the result reaches the
    // caller through the handler alone.
    _slots->_leavingClanCHandler = std::move(handler);
    BoolAction("LeaveClan", Make(ClanQuery(WebUrls::CLAN_LEAVE_URL(), clan.ClanID), clan.ClanID),
               &Slots::_leavingClanCHandler, OperationCode::Leave);
}

// [SECTION] clans

void ClansAjaxManager::GetClansList(ClansHandler handler) {
    // The list belongs to no single clan, so its request carries 0 as the tag.
    _slots->_gettingClansListHandler = std::move(handler);
    Send<J::JSON_ClansList>(
        "GetClansList", Make(WebUrls::CLAN_GET_LIST_URL(), 0),
        [](const std::optional<J::JSON_ClansList>& r, AjaxRequest&, const Reading& reading) {
            if (!reading.error.empty())
                ExceptionAnalytic::Instance()->AddException(
                    "[ClansAjaxManager.OnClansListGetComplete(...)] Exception! result={0}, "
                    "Msg={1}, StackTrace={2}",
                    reading.text, reading.error, "");
            if (r && !r->result)
                ShowEnvelopePopup(*r);
            // No list is passed as nullopt, while a good answer with no clans in it gives an empty
            // vector. Callers can thus tell a failure from an empty result. A successful answer
            // without d also ends here, without a popup.
            if (!r || !r->result || !r->d) {
                CallSlot(&Slots::_gettingClansListHandler, std::nullopt);
                return;
            }
            std::vector<std::shared_ptr<Clan>> clans;
            for (const auto& c : *r->d)
                clans.push_back(std::make_shared<Clan>(c));
            CallSlot(&Slots::_gettingClansListHandler, std::move(clans));
        },
        [](const std::string& text, AjaxRequest&) {
            ShowTextPopup(text);
            CallSlot(&Slots::_gettingClansListHandler, std::nullopt);
        });
}

bool ClansAjaxManager::SearchClan(const std::string& query, SearchHandler handler) {
    // Counts UTF-16 units, not bytes. Two Cyrillic letters take 4 bytes but 2 units and are
    // refused, "abc" has 3 and is sent, and two emoji outside the basic plane have 4 and pass.
    // False means nothing was sent and the handler will not be called.
    if (engine::utf8::Utf16Length(query) < 3)
        return false;
    _slots->_clanSearchingHandler = std::move(handler);
    engine::http::Form form;
    form.AddField("val", query);
    // The slot is emptied after its answer, so a second answer is dropped.
    auto deliver = [](std::optional<std::vector<ClanPtr>> clans) {
        SearchHandler handler = std::move(S()._clanSearchingHandler);
        // A moved-from std::function is left in an unspecified state, so the slot is emptied
        // explicitly. Doing it before the call matters too: a handler that starts a new search
        // fills the slot again, and clearing it afterwards would wipe that new handler.
        S()._clanSearchingHandler = nullptr;
        if (handler)
            handler(std::move(clans));
    };
    auto request = Make(WebUrls::CLAN_SEARCH_URL(), 0, std::move(form));
    Send<J::JSON_ClansList>(
        "SearchClan", request,
        [deliver](const std::optional<J::JSON_ClansList>& r, AjaxRequest&, const Reading& reading) {
            // Holds the reading by reference, which is fine while it is used inside this answer
            // and must not be kept beyond it.
            auto report = [&reading](const std::string& why) {
                ExceptionAnalytic::Instance()->AddException(
                    "[ClansAjaxManager.OnSearchCompleted(...)] Exception! result={0}, Msg={1}, "
                    "StackTrace={2}",
                    reading.text, why, "");
            };
            if (!r) {
                // A text that is no JSON object gives no record and no reason, so it ends the
                // search without a report. A member of the wrong type has a reason and is
                // reported.
                if (!reading.error.empty())
                    report(reading.error);
                deliver(std::nullopt);
                return;
            }
            if (!r->result) {
                ShowEnvelopePopup(*r);
                deliver(std::nullopt);
                return;
            }
            if (!r->d) {
                report("the answer has no clans");
                deliver(std::nullopt);
                return;
            }
            std::vector<ClanPtr> clans;
            for (const auto& c : *r->d)
                clans.push_back(std::make_shared<ClanExtended>(c));
            deliver(std::move(clans));
        },
        [deliver](const std::string& text, AjaxRequest&) {
            ShowTextPopup(text);
            deliver(std::nullopt);
        });
    return true;
}

void ClansAjaxManager::GetClanInfo(int32_t clanID, ClanHandler handler) {
    // One slot serves outside callers as well as JoinAction and CreateClan, so two loads at the
    // same time share the later handler even when they ask for different clans.
    _slots->_clanInfoGettingHandler = std::move(handler);
    Send<J::JSON_ClanExtended>(
        "GetClanInfo", Make(ClanQuery(WebUrls::CLAN_GET_CLAN_INFO_URL(), clanID), clanID),
        [](const std::optional<J::JSON_ClanExtended>& r, AjaxRequest&, const Reading&) {
            // A record can be read and still lack i, and that counts as no clan. This path gives
            // null without a popup, while a failed request shows one if its text can be read.
            if (!r || !r->i) {
                CallSlot(&Slots::_clanInfoGettingHandler, nullptr);
                return;
            }
            CallSlot(&Slots::_clanInfoGettingHandler, std::make_shared<ClanExtended>(*r));
        },
        [](const std::string& text, AjaxRequest&) {
            ShowTextPopup(text);
            CallSlot(&Slots::_clanInfoGettingHandler, nullptr);
        });
}

ClanRequestState ClansAjaxManager::CreateClan(const std::string& name, const std::string& tag,
                                              const std::string& desc, CreationHandler handler) {
    if (ClanProfile::Level() < Configuration::MinLevelToCreateClan())
        return ClanRequestState::NotEnoughUserLevel;
    // All three checks run while the list is built, and the loop then returns the first that is
    // not OK. With both a bad name and a bad tag, the caller hears about the name.
    for (ClanRequestState check :
         {ClanUtils::IsValidName(name), ClanUtils::IsValidTag(tag), ClanUtils::IsValidDesc(desc)})
        if (check != ClanRequestState::OK)
            return check;
    // Money comes last, so the price is looked at only once the level and the texts have passed. A
    // refusal up to here is returned directly and the handler is not kept.
    if (!ClanProfile::CanBuyCheck(Configuration::ClanCreationCost(), true))
        return ClanRequestState::NotEnoughMoney;
    _slots->_clanCreationHandler = std::move(handler);
    engine::http::Form form;
    form.AddField("data[name]", name);
    form.AddField("data[tag]", tag);
    form.AddField("data[desc]", desc);
    // Each ending of the creation goes through this one function. It finds the handler in the slot
    // at that moment, so the steps below need not carry it along.
    auto created = [](ClanPtr clan, ClanRequestState state) {
        CallSlot(&Slots::_clanCreationHandler, std::move(clan), state);
    };
    Send<J::JSON_CreationClanResponse>(
        "CreateClan", Make(WebUrls::CLAN_CREATE_URL(), 0, std::move(form)),
        [created](const std::optional<J::JSON_CreationClanResponse>& r, AjaxRequest&,
                  const Reading&) {
            if (!r) {
                created(nullptr, ClanRequestState::UnknownError);
                return;
            }
            const ClanRequestState state = StateOf(r->code);
            if (!r->result) {
                created(nullptr, state);
                return;
            }
            // Set as soon as the web server confirms the creation, before the clan is loaded. A
            // failed load or room join below does not undo it, since the clan exists by then.
            ClanMembership::SetHaveUserCreatedClan(true);
            Instance()->GetClanInfo(r->id, [created, state](ClanPtr clan) {
                // The caller waits for exactly one answer, also when the
                // clan cannot be loaded or its room cannot be joined.
                if (!clan) {
                    created(nullptr, state);
                    return;
                }
                ClanMembership::SetClan(clan, true);
                // JoinRoom calls its handler only if it returns OK, so any other result has to be
                // answered below. The lambda holds the shared pointer to keep the clan alive until
                // the room answers.
                const ClanRequestState join =
                    Instance()->JoinRoom(clan.get(), [created, state, clan](bool joined) {
                        // The state is the one from the creation answer, not from the room. A
                        // failed join therefore gives a null clan beside a state that may be OK,
                        // so callers must test the clan as well.
                        created(joined ? clan : nullptr, state);
                    });
                if (join != ClanRequestState::OK)
                    created(nullptr, state);
            });
        },
        [created](const std::string& text, AjaxRequest&) {
            created(nullptr, TryToParseRequestState(text));
        });
    return ClanRequestState::OK;
}

// [SECTION] requests and members

void ClansAjaxManager::ApproveRequest(const Clan& clan, const ClansLogic::ClanRequest& request,
                                      StateHandler handler) {
    _slots->_requestApprovalHandler = std::move(handler);
    // There is no return value to refuse with, so a full clan is answered through the handler,
    // before this method returns. The slot must be filled first because CallSlot reads the handler
    // from it.
    if (clan.IsFull()) {
        CallSlot(&Slots::_requestApprovalHandler, ClanRequestState::ClanIsFull);
        return;
    }
    // The tag is the clan's id even though the request concerns a user. The relay needs the clan,
    // and the user id travels in the query.
    StateAction("ApproveRequest",
                Make(ClanQuery(WebUrls::CLAN_REQUEST_APPROVE_URL(), clan.ClanID) +
                         RequestKeys::Param(RequestKeys::UserIdsKey, request.InvitedUserID),
                     clan.ClanID),
                &Slots::_requestApprovalHandler, OperationCode::AcceptInvite);
}

void ClansAjaxManager::RejectRequest(const Clan& clan, const ClansLogic::ClanRequest& request,
                                     BoolHandler handler) {
    _slots->_rejectionResultHandler = std::move(handler);
    // Unlike an approval, a rejection names the inviter as well as the invited user, and it
    // reports through a bool with a popup instead of a state.
    BoolAction("RejectRequest",
               Make(ClanQuery(WebUrls::CLAN_REQUEST_REJECT_URL(), clan.ClanID) +
                        RequestKeys::Param(RequestKeys::UserIdsKey, request.InvitedUserID) +
                        RequestKeys::Param("&iuid=", request.InviterID),
                    clan.ClanID),
               &Slots::_rejectionResultHandler, OperationCode::DeclineInvite);
}

bool ClansAjaxManager::RemoveMember(const ClansLogic::ClanMember& member, const Clan& clan,
                                    BoolHandler handler) {
    // False means the local player may not remove this member: nothing was sent and the handler is
    // dropped uncalled. True just means the request is on its way, and the handler brings the
    // outcome.
    if (!ClanUtils::CanLocalUserRemoveMember(member))
        return false;
    _slots->_removeMemberDoneHandler = std::move(handler);
    BoolAction("RemoveMember",
               Make(WebUrls::CLAN_REMOVE_MEMBER_URL() +
                        RequestKeys::Param(RequestKeys::UserIdsKey, member.UserID) +
                        RequestKeys::Param(RequestKeys::ClanIdKey, clan.ClanID),
                    clan.ClanID),
               &Slots::_removeMemberDoneHandler, OperationCode::Remove);
    return true;
}

bool ClansAjaxManager::ChangeMemberAccessLevel(const ClansLogic::ClanMember& member,
                                               const Clan& clan,
                                               ClansLogic::MemberAccessLevel level,
                                               BoolHandler handler) {
    // The check gets the new level along with the member, so permission can depend on what the
    // member would become. The level is then sent as its enum number, which ties the order of the
    // enumerators to the web server.
    if (!ClanUtils::CanLocalUserChangeMemberAccessLevel(member, level))
        return false;
    _slots->_changingMemberAccessLevelHandler = std::move(handler);
    BoolAction("ChangeMemberAccessLevel",
               Make(WebUrls::CLAN_CHANGE_MEMBER_ACCESS_LEVEL_URL() +
                        RequestKeys::Param(RequestKeys::UserIdsKey, member.UserID) +
                        RequestKeys::Param(RequestKeys::ClanIdKey, clan.ClanID) +
                        RequestKeys::Param("&mlvl=", static_cast<int32_t>(level)),
                    clan.ClanID),
               &Slots::_changingMemberAccessLevelHandler, OperationCode::ChangeMemberLevel);
    return true;
}

// [SECTION] settings

ClanRequestState ClansAjaxManager::ChangeNameAndTag(const Clan& clan, const std::string& name,
                                                    const std::string& tag, StateHandler handler) {
    // Same order as in CreateClan: texts first, then the price, then the slot. A bad name is
    // reported ahead of a bad tag.
    for (ClanRequestState check : {ClanUtils::IsValidName(name), ClanUtils::IsValidTag(tag)})
        if (check != ClanRequestState::OK)
            return check;
    if (!ClanProfile::CanBuyCheck(Configuration::ClanNameTagChangingCost(), true))
        return ClanRequestState::NotEnoughMoney;
    _slots->_nameTagChangingHandler = std::move(handler);
    engine::http::Form form;
    form.AddField("data[name]", name);
    form.AddField("data[tag]", tag);
    StateAction("ChangeNameAndTag",
                Make(ClanQuery(WebUrls::CLAN_CHANGE_NAME_TAG_URL(), clan.ClanID), clan.ClanID,
                     std::move(form)),
                &Slots::_nameTagChangingHandler, OperationCode::ChangeNameTag);
    return ClanRequestState::OK;
}

ClanRequestState ClansAjaxManager::ChangeDescription(const Clan& clan, const std::string& desc,
                                                     StateHandler handler) {
    const ClanRequestState check = ClanUtils::IsValidDesc(desc);
    if (check != ClanRequestState::OK)
        return check;
    _slots->_descChangingHandler = std::move(handler);
    engine::http::Form form;
    form.AddField("data[desc]", desc);
    // The description has no price check, unlike the name and tag. An invalid text has returned
    // above, before the slot was touched.
    StateAction(
        "ChangeDescription",
        Make(ClanQuery(WebUrls::CLAN_CHANGE_DESC_URL(), clan.ClanID), clan.ClanID, std::move(form)),
        &Slots::_descChangingHandler, OperationCode::ChangeDescription);
    return ClanRequestState::OK;
}

bool ClansAjaxManager::ChangeClanAccessLevel(const Clan& clan, ClansLogic::ClanAccessType type,
                                             int32_t minLevel, int32_t minTrophies,
                                             BoolHandler handler) {
    if (!ClanUtils::CanLocalUserChangeClanAccessLevel())
        return false;
    // Settings equal to the current ones are not sent, and false is returned as for a missing
    // right. One difference is enough to send: the same type and level with trophies going from
    // 100 to 200 passes, and all three values are then sent together.
    if (type == clan.ClanAccessType && minLevel == clan.MinUserLevelToEnterClan &&
        minTrophies == clan.MinUserTropiesToEnterClan)
        return false;
    _slots->_changingClanAccessLevelHandler = std::move(handler);
    BoolAction("ChangeClanAccessLevel",
               Make(ClanQuery(WebUrls::CLAN_CHANGE_ACCESS_URL(), clan.ClanID) +
                        RequestKeys::Param("&type=", static_cast<int32_t>(type)) +
                        RequestKeys::Param(RequestKeys::Level, minLevel) +
                        RequestKeys::Param("&trop=", minTrophies),
                    clan.ClanID),
               &Slots::_changingClanAccessLevelHandler, OperationCode::ChangeAccess);
    return true;
}

// [SECTION] blueprints

bool ClansAjaxManager::AskBlueprints(const Clan& clan, const Blueprint& blueprint,
                                     RequestIdHandler handler) {
    // A count of 0 is refused here, before the handler is stored, so the caller sees false and
    // gets no later call.
    if (blueprint.CurrentCount() < 1)
        return false;
    const int32_t blueprintId = blueprint.ID;
    _slots->_blueprintRequestResultHandler = std::move(handler);
    Send<J::JSON_ClanBlueprintRequestResponse>(
        "AskBlueprints",
        Make(ClanQuery(WebUrls::CLAN_REQUEST_BP_URL(), clan.ClanID) +
                 RequestKeys::Param("&bid=", blueprintId),
             clan.ClanID),
        [](const std::optional<J::JSON_ClanBlueprintRequestResponse>& r, AjaxRequest& req,
           const Reading&) {
            if (!r) {
                // The handler takes a request id, and -1 stands for no request. The endings
                // without success use it, so callers should test for it before keeping the id.
                CallSlot(&Slots::_blueprintRequestResultHandler, -1);
                return;
            }
            if (!r->result) {
                ShowEnvelopePopup(*r);
                CallSlot(&Slots::_blueprintRequestResultHandler, -1);
                return;
            }
            ClanServerRelay::SendRequest(OperationCode::BlueprintRequest, TagOf(req), r->req);
            CallSlot(&Slots::_blueprintRequestResultHandler, r->id);
        },
        [](const std::string& text, AjaxRequest&) {
            ShowTextPopup(text);
            CallSlot(&Slots::_blueprintRequestResultHandler, -1);
        });
    return true;
}

bool ClansAjaxManager::DonateBlueprints(const Clan& clan,
                                        const ClansLogic::ClanBlueprintRequest& request,
                                        int32_t count, BoolHandler handler) {
    // A finished request or a blueprint the player has none of is refused with false, before the
    // handler is stored.
    if (request.IsRequestDone())
        return false;
    // The player's count of the blueprint is the catalogue's.
    const auto owned = ShopManager::Instance()->GetBlueprintByID(request.BlueprintID());
    if (!owned || owned->CurrentCount() <= 0)
        return false;
    _slots->_donationResultHandler = std::move(handler);
    // Uses Send directly because BoolAction would show a popup for each refused answer, and the
    // incorrect count code must be left out. The handler still hears false in that case. Otherwise
    // the steps match BoolAction, including the relay before true.
    Send<J::JSON_ClanResponse>(
        "DonateBlueprints",
        Make(ClanQuery(WebUrls::CLAN_DONATE_BP_URL(), clan.ClanID) +
                 RequestKeys::Param("&rid=", request.RequestID) +
                 RequestKeys::Param(RequestKeys::Count, count),
             clan.ClanID),
        [](const std::optional<J::JSON_ClanResponse>& r, AjaxRequest& req, const Reading&) {
            if (!r) {
                CallSlot(&Slots::_donationResultHandler, false);
                return;
            }
            if (!r->result) {
                if (r->GetErrorInfo() != ErrorInfo::CODE::CLAN_BLUEPRINT_INCORRECT_COUNT)
                    ShowEnvelopePopup(*r);
                CallSlot(&Slots::_donationResultHandler, false);
                return;
            }
            ClanServerRelay::SendRequest(OperationCode::BlueprintDonate, TagOf(req), r->req);
            CallSlot(&Slots::_donationResultHandler, true);
        },
        [](const std::string& text, AjaxRequest&) {
            ShowBlueprintDonationError(text);
            CallSlot(&Slots::_donationResultHandler, false);
        });
    return true;
}

// [SECTION] game-logic server

void ClansAjaxManager::SendSetClanToGM(const Clan* clan, BoolHandler handler) {
    _slots->_onSendToGMDoneHandler = std::move(handler);
    // A null clan is allowed and is sent as id 0, so this method can also be called when the
    // player has no clan.
    const int32_t clanId = clan ? clan->ClanID : 0;
    Send<J::JSON_SendToGMRequest>(
        "SendSetClanToGM", Make(ClanQuery(WebUrls::CLAN_SEND_CHANGES_TO_GM_URL(), clanId), clanId),
        [](const std::optional<J::JSON_SendToGMRequest>& r, AjaxRequest&, const Reading&) {
            if (!r) {
                CallSlot(&Slots::_onSendToGMDoneHandler, false);
                return;
            }
            // The relay gets the text the web server prepared in gmreq, and only when the answer
            // succeeded. Failures on this path show no popup; they reach the caller as false.
            if (r->result)
                ClanServerRelay::SendSetClan(r->gmreq);
            CallSlot(&Slots::_onSendToGMDoneHandler, r->result);
        },
        [](const std::string&, AjaxRequest&) { CallSlot(&Slots::_onSendToGMDoneHandler, false); });
}
