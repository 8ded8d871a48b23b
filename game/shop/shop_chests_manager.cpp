// [SECTION] requests     sending, the error road, final failures
// [SECTION] operations   open, complete, roll, unlock, force unlock, buy
// [SECTION] drops        applying a chest's drops
// [SECTION] stored       the last simple open

#include "game/shop/shop_chests_manager.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/statics.h"
#include "engine/settings/settings.h"
#include "game/foundation/composite_format.h"
#include "game/foundation/exception_analytic.h"
#include "game/foundation/unix_time.h"
#include "game/net/ajax.h"
#include "game/net/json_gm_request_response.h"
#include "game/net/json_helper.h"
#include "game/net/json_response.h"
#include "game/net/request_keys.h"
#include "game/net/web_urls.h"
#include "game/profile/blueprint.h"
#include "game/profile/duration_manager.h"
#include "game/profile/grenade.h"
#include "game/profile/inventory.h"
#include "game/profile/local_user.h"
#include "game/shop/answer_read.h"
#include "game/shop/inventory_chests.h"
#include "game/shop/shop_analytics.h"
#include "game/shop/shop_manager.h"
#include "game/ui/popup_manager.h"

namespace JSON = GameLogic::JSON;

namespace {

// An answer text with every signed "req" string blanked, for reports.
std::string MaskSigned(std::string_view text) {
    std::string out(text);
    size_t at = 0;
    // Each round masks one "req" value and moves on: {"req":"abc","id":7} becomes
    // {"req":"***","id":7}.
    while ((at = out.find("\"req\"", at)) != std::string::npos) {
        size_t p = at + 5;
        while (p < out.size() && (out[p] == ' ' || out[p] == ':'))
            ++p;
        // A value that is not a string, such as null, is left as it is and the search goes on
        // behind it.
        if (p >= out.size() || out[p] != '"') {
            at = p;
            continue;
        }
        size_t end = p + 1;
        // A backslash skips the character after it too, so an escaped quote does not end the value
        // early. That step can pass the end of the text, which the min below corrects; an unclosed
        // value is masked up to the end.
        while (end < out.size() && out[end] != '"')
            end += out[end] == '\\' ? 2 : 1;
        out.replace(p, std::min(end + 1, out.size()) - p, "\"***\"");
        // The replacement is 5 characters long with its quotes, so the search resumes right behind
        // it.
        at = p + 5;
    }
    return out;
}

std::optional<nlohmann::json> ParseAnswer(const std::string& text) {
    return chest_answer::Parse(text);
}

bool ResultTrue(const nlohmann::json& answer) {
    return chest_answer::Flag(answer, "result");
}

std::shared_ptr<Chest> TaggedChest(const AjaxRequest& request) {
    // The pointer form of any_cast yields null instead of throwing when the tag holds another
    // type. The type must match what Send stores exactly, a shared pointer to Chest.
    if (const auto* chest = std::any_cast<std::shared_ptr<Chest>>(&request.Tag()))
        return *chest;
    return nullptr;
}

int32_t UserID() {
    return LocalUser::UserID();
}

// Forwards a completion's signed text to the game-logic server; an empty
// text sends nothing.
void ForwardSigned(const std::string& req) {
    if (req.empty())
        return;
    GameLogic::JSON::JSON_GMRequestResponse signed_;
    signed_.req = req;
    JSONHelper::SendChangeRequest(signed_);
}

void Charge(const ShopCost* cost) {
    if (cost)
        ShopManager::Settle(ShopManager::ChargeOf(*cost));
}

}  // namespace

ChestServices& ShopChestsManager::Services() {
    static ChestServices services;
    // A reset empties the contents but keeps the object, so references handed out earlier stay
    // valid.
    static engine::StaticReset reset{"ShopChestsManager.Services", [] { services = {}; }};
    return services;
}

// [SECTION] requests

std::string ShopChestsManager::RequestPlace(std::string_view url) {
    // Reduces a URL to its page and act parameters, so reports name the request without its other
    // parameters: "x?page=a&id=7&act=b" gives "page=a&act=b". Without a question mark the whole
    // text is read as parameters.
    const size_t query = url.find('?');
    std::string_view rest = query == std::string_view::npos ? url : url.substr(query + 1);
    std::string page, act;
    while (!rest.empty()) {
        const size_t amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        if (pair.starts_with("page="))
            page = pair;
        else if (pair.starts_with("act="))
            act = pair;
        // The last pair has no separator behind it. Without this exit npos + 1 would wrap to 0,
        // nothing would be removed and the loop would not end.
        if (amp == std::string_view::npos)
            break;
        rest.remove_prefix(amp + 1);
    }
    if (page.empty() && act.empty())
        return "unknown";
    return page + "&" + act;
}

// Common path of the chest requests: the chest travels as the request's tag, a completed request
// goes to the given handler, and a failed one goes to OnRequestFailed. The purchase flag tells
// both error paths to release _isBusy, which BuyChest holds while its request runs.
void ShopChestsManager::Send(std::string url, const ChestPtr& chest, AnswerHandler handler,
                             bool purchase) {
    auto request = std::make_shared<AjaxRequest>(std::move(url), std::any(chest));
    // The callbacks capture a raw this and may run after the manager is gone. They test this weak
    // pointer before touching any member.
    std::weak_ptr<bool> alive = _alive;
    request->OnComplete += [this, alive, handler, purchase](const AjaxResult& answer,
                                                            AjaxRequest& r) {
        if (alive.expired())
            return;
        // Taken outside the try block because the catch branch reports the same text.
        const std::string text = answer.ToString();
        try {
            (this->*handler)(text, r);
        } catch (const std::exception& e) {
            // An answer the client cannot use is a failed answer of its own.
            if (purchase)
                _isBusy = false;
            // Whatever the handler throws ends here and is announced as an error with code 200. No
            // request is passed, so the report shows "null" as its URL.
            OnError(
                200,
                game::FormatComposite("Custom error. Exception msg={0}, stacktrace={1}, json={2}",
                                      MaskSigned(e.what()), std::string(), MaskSigned(text)),
                nullptr);
        }
    };
    request->OnFail += [this, alive, purchase](const AjaxResult& reason, AjaxRequest& r) {
        if (alive.expired())
            return;
        OnRequestFailed(reason, r, purchase);
    };
    // Sent last, after both callbacks are attached, so no outcome can arrive unheard.
    Ajax::Request(request);
}

// Reports an error to analytics and then tells the listeners. The request may be null; it serves
// just to name the place in the report.
void ShopChestsManager::OnError(int32_t code, const std::string& page, const AjaxRequest* request) {
    ExceptionAnalytic::Instance()->AddException(
        "Chest error. Code={0}, Page={1}, RequestURL={2}", code, MaskSigned(page),
        request ? RequestPlace(request->Url()) : std::string("null"));
    OnChestErrorEvent(static_cast<ErrorInfo::CODE>(code), page);
}

void ShopChestsManager::OnRequestFailed(const AjaxResult& reason, const AjaxRequest& request,
                                        bool purchase) {
    // Released before anything else, so that a failed purchase does not block the next one.
    if (purchase)
        _isBusy = false;
    const std::string text = reason.ToString();
    const std::string place = RequestPlace(request.Url());
    // The failure text may itself be a server answer. Its own code and page then reach the
    // listeners, which is more exact than the general error used further down.
    if (auto envelope = JSON::JSON_Response::FromText(text)) {
        ExceptionAnalytic::Instance()->AddException(
            "Chest ajax error. response={0}, request.Url={1}, request.Attempt={2}",
            MaskSigned(text), place, request.Attempt);
        OnChestErrorEvent(envelope->GetErrorInfo(), envelope->page);
        return;
    }
    const std::string report = game::FormatComposite(
        "Chest ajax error. result={0}, request.Attempt={1}, request.Url={2}. Exception: "
        "Message={3}, StackTrace={4}",
        MaskSigned(text), request.Attempt, place, "the failure text is not an answer",
        std::string());
    ExceptionAnalytic::Instance()->AddException(report);
    // With no readable answer the listeners get the report text in place of a page.
    OnChestErrorEvent(ErrorInfo::CODE::SERVER_UNKNOWN_ERROR, report);
}

// [SECTION] operations

void ShopChestsManager::OpenChest(const ChestPtr& chest, int32_t slot,
                                  Torva::ADS::ADSType adPlace) {
    if (!chest)
        return;
    // Video chests are requested by chest type and ad place and ignore the slot; the other types
    // use the slot and ignore the ad place.
    if (chest->Type == Chest::ChestType::VIDEO)
        OpenVideoChest(chest, adPlace);
    else
        OpenSimpleChest(chest, slot);
}

void ShopChestsManager::CompleteChest(const ChestPtr& chest, int32_t slot) {
    if (!chest)
        return;
    // Must make the same split as OpenChest, since completing a video chest also puts the next one
    // into the inventory.
    if (chest->Type == Chest::ChestType::VIDEO)
        CompleteVideoChest(chest);
    else
        CompleteSimpleChest(chest, slot);
}

void ShopChestsManager::OpenSimpleChest(const ChestPtr& chest, int32_t slot) {
    Send(WebUrls::CHEST_OPEN_URL() + RequestKeys::Param(RequestKeys::IdKey, chest->ID) +
             RequestKeys::Param(RequestKeys::ChestSlot, slot),
         chest, &ShopChestsManager::OnSimpleOpened);
}

void ShopChestsManager::OnSimpleOpened(const std::string& text, const AjaxRequest& request) {
    // A failure in here reaches the answer guard of Send as a failed answer.
    const ChestPtr chest = TaggedChest(request);
    auto answer = ParseAnswer(text);
    if (!answer)
        throw std::runtime_error("the answer is not a JSON object");
    // A readable refusal carries its own code and page, so it is reported directly instead of
    // being thrown to the guard in Send.
    if (!ResultTrue(*answer)) {
        OnError(chest_answer::Int(*answer, "code"), chest_answer::Text(*answer, "page"), &request);
        return;
    }
    if (!chest)
        throw std::runtime_error("the request carries no chest");
    // Built before the chest is touched: if the answer cannot be read as a result, the exception
    // leaves the chest and the stored values unchanged.
    auto result = std::make_shared<ChestResult>(*answer);
    chest->OnOpened(result);
    // The type is stored by name and the answer as raw text. GetSimpleChestLastResult needs both
    // and parses the text again, so the two keys must be written together.
    engine::Settings::SetString(LAST_SIMPLE_CHEST_TYPE_PREFS_KEY,
                                Chest::ChestTypeName(chest->Type));
    engine::Settings::SetString(LAST_SIMPLE_CHEST_OPENING_RESULT_PREFS_KEY, text);
    OnChestOpenedEvent(result, chest);
    // Calling an empty std::function throws, and the guard in Send would then announce an error
    // for a chest that did open.
    if (auto& event = ShopAnalytics::Slots().openChest)
        event(chest->Type, chest->ID);
}

void ShopChestsManager::OpenVideoChest(const ChestPtr& chest, Torva::ADS::ADSType adPlace) {
    Send(WebUrls::CHEST_VIDEO_OPEN_URL() +
             RequestKeys::Param("&cT=", static_cast<int64_t>(chest->Type)) +
             RequestKeys::Param("&ads=", static_cast<int64_t>(adPlace)) +
             RequestKeys::Param(RequestKeys::IdKey, chest->ID),
         chest, &ShopChestsManager::OnVideoOpened);
}

void ShopChestsManager::OnVideoOpened(const std::string& text, const AjaxRequest& request) {
    auto answer = ParseAnswer(text);
    if (!answer || !ResultTrue(*answer)) {
        // An unreadable answer has no code of its own and is reported as 200 with an empty page.
        OnError(answer ? chest_answer::Int(*answer, "code") : 200,
                answer ? chest_answer::Text(*answer, "page") : "", &request);
        return;
    }
    auto result = std::make_shared<VideoChestResult>(*answer);
    ChestPtr found;
    // The answer names which video chest was opened, and it can differ from the one in the tag.
    // The catalogue is searched for that id among video chests.
    for (const auto& c : ShopManager::Instance()->Chests())
        if (c->Type == Chest::ChestType::VIDEO && c->ID == result->currentVideoChestID) {
            found = c;
            break;
        }
    if (!found) {
        // Nothing takes the placeholder's place, so the inventory keeps no
        // empty entry: the drops stay on the chest that was opened.
        ExceptionAnalytic::Instance()->AddException(
            "[ShopChestsManager.OnVideoChestOpened] Video chest with id {0} can not be found in "
            "ShopManager.Instance.Chests UserID:{1}",
            result->currentVideoChestID, UserID());
        // From here on the tagged chest stands in for the missing one; if there is none either,
        // the method ends without an event.
        found = TaggedChest(request);
        if (!found)
            return;
    } else {
        // The inventory entry is swapped before OnOpened, so the result lands on the chest that
        // the inventory now holds.
        InventoryChests::ReplaceChest(TaggedChest(request), found);
    }
    found->OnOpened(result);
    OnChestOpenedEvent(result, found);
}

void ShopChestsManager::CompleteSimpleChest(const ChestPtr& chest, int32_t slot) {
    Send(WebUrls::CHEST_COMPLETE_URL() + RequestKeys::Param(RequestKeys::IdKey, chest->ID) +
             RequestKeys::Param(RequestKeys::ChestSlot, slot),
         chest, &ShopChestsManager::OnSimpleCompleted);
}

void ShopChestsManager::OnSimpleCompleted(const std::string& text, const AjaxRequest& request) {
    auto answer = ParseAnswer(text);
    const ChestPtr chest = TaggedChest(request);
    if (!answer || !ResultTrue(*answer) || !chest) {
        // Cleared on failure so that the result of an earlier chest is not taken for this one.
        _lastChestResult.reset();
        OnError(answer ? chest_answer::Int(*answer, "code") : 200,
                answer ? chest_answer::Text(*answer, "page") : "", &request);
        return;
    }
    ForwardSigned(chest_answer::Text(*answer, "req"));
    InventoryChests::RemoveChest(chest);
    // The drops come from the result already held by the chest, not from this answer, which just
    // confirms the completion.
    AddItemsFromResult(chest->Result.get());
    _lastChestResult = chest->Result;
    OnChestCompletedEvent(chest);
    // Comes after the event, so listeners see the chest before its own completion step runs.
    chest->OnCompleted();
}

void ShopChestsManager::CompleteVideoChest(const ChestPtr& chest) {
    Send(WebUrls::CHEST_VIDEO_COMPLETE_URL() + RequestKeys::Param(RequestKeys::IdKey, chest->ID),
         chest, &ShopChestsManager::OnVideoCompleted);
}

void ShopChestsManager::OnVideoCompleted(const std::string& text, const AjaxRequest& request) {
    auto answer = ParseAnswer(text);
    const ChestPtr chest = TaggedChest(request);
    if (!answer || !ResultTrue(*answer) || !chest) {
        _lastChestResult.reset();
        OnError(answer ? chest_answer::Int(*answer, "code") : 200,
                answer ? chest_answer::Text(*answer, "page") : "", &request);
        return;
    }
    // From here to the drops the steps match OnSimpleCompleted; what differs is the follow-up
    // chest.
    ForwardSigned(chest_answer::Text(*answer, "req"));
    InventoryChests::RemoveChest(chest);
    AddItemsFromResult(chest->Result.get());
    _lastChestResult = chest->Result;
    // The answer's id names the video chest that follows the one just completed.
    const int32_t nextId = chest_answer::Int(*answer, "id");
    ChestPtr next;
    for (const auto& c : ShopManager::Instance()->Chests())
        if (c->ID == nextId) {
            next = c;
            break;
        }
    if (next) {
        JSON::JSON_InventoryChest record;
        // The opening time lies OpenMins minutes ahead of now: 30 minutes add 1800 seconds. The
        // product is computed in 64 bits and narrowed at the end.
        record.opTime =
            static_cast<uint32_t>(UnixTime::CurrentTime() + int64_t{next->OpenMins} * 60);
        InventoryChests::AddChest(next, &record);
    } else {
        // Without a catalogue entry no new chest is added, but the completed one is still
        // announced below, as its drops have already been given.
        ExceptionAnalytic::Instance()->AddException(
            "[ShopChestsManager.OnVideoChestCompleted(object, AjaxRequest] New video chest with id "
            "{0} can not be "
            "found in ShopManager.Instance.Chests UserID:{1}",
            nextId, UserID());
    }
    OnChestCompletedEvent(chest);
    chest->OnCompleted();
}

// True means that the request was sent, not that the roll succeeded. The cost is checked here and
// charged in OnRolled once the server has agreed.
bool ShopChestsManager::RollChest(const ChestPtr& chest, int32_t slot) {
    if (!chest)
        return false;
    if (!ShopManager::CanBuyCheck(chest->RollCost.get(), true))
        return false;
    Send(WebUrls::CHEST_ROLL() + RequestKeys::Param(RequestKeys::IdKey, chest->ID) +
             RequestKeys::Param(RequestKeys::ChestSlot, slot),
         chest, &ShopChestsManager::OnRolled);
    return true;
}

void ShopChestsManager::OnRolled(const std::string& text, const AjaxRequest& request) {
    auto answer = ParseAnswer(text);
    const ChestPtr chest = TaggedChest(request);
    if (!answer || !ResultTrue(*answer) || !chest) {
        OnError(answer ? chest_answer::Int(*answer, "code") : 200,
                answer ? chest_answer::Text(*answer, "page") : "", &request);
        return;
    }
    // Read before charging, so an answer that cannot be turned into a result throws while the
    // balance is still untouched.
    auto result = std::make_shared<ChestResult>(*answer);
    Charge(chest->RollCost.get());
    chest->OnRolled(result);
    OnChestRolledEvent(result, chest);
}

// Takes the slot from the chest itself, unlike the open, complete and roll requests, whose callers
// pass it.
void ShopChestsManager::UnlockChest(const ChestPtr& chest) {
    if (!chest)
        return;
    Send(WebUrls::CHEST_UNLOCK_URL() + RequestKeys::Param(RequestKeys::IdKey, chest->ID) +
             RequestKeys::Param(RequestKeys::ChestSlot, chest->Slot),
         chest, &ShopChestsManager::OnUnlocked);
}

void ShopChestsManager::OnUnlocked(const std::string& text, const AjaxRequest& request) {
    auto answer = ParseAnswer(text);
    const ChestPtr chest = TaggedChest(request);
    if (!answer || !ResultTrue(*answer) || !chest) {
        OnError(answer ? chest_answer::Int(*answer, "code") : 200,
                answer ? chest_answer::Text(*answer, "page") : "", &request);
        return;
    }
    // The opening time from the server is set first, so the chest already carries it when the
    // duration manager takes it over.
    chest->OnUnlocked(chest_answer::Long(*answer, "opTime"));
    DurationManager::Add(chest);
    OnChestUnlockedEvent(chest);
}

bool ShopChestsManager::ForceUnlockChest(const ChestPtr& chest) {
    if (!chest)
        return false;
    // A negative price is raised to 0 before the cast to unsigned, where -1 would become
    // 4294967295 and fail the check. As with a roll, true means just that the request went out.
    if (!ShopManager::CanBuyCheck(
            0, static_cast<uint32_t>(std::max<int16_t>(chest->ForceUnlockPrice(), 0)), true))
        return false;
    Send(WebUrls::CHEST_FORCE_UNLOCK() + RequestKeys::Param(RequestKeys::IdKey, chest->ID) +
             RequestKeys::Param(RequestKeys::ChestSlot, chest->Slot),
         chest, &ShopChestsManager::OnForceUnlocked);
    return true;
}

void ShopChestsManager::OnForceUnlocked(const std::string& text, const AjaxRequest& request) {
    auto answer = ParseAnswer(text);
    const ChestPtr chest = TaggedChest(request);
    if (!answer || !ResultTrue(*answer) || !chest) {
        OnError(answer ? chest_answer::Int(*answer, "code") : 200,
                answer ? chest_answer::Text(*answer, "page") : "", &request);
        return;
    }
    // The backend's charge, which may differ from the price shown.
    const int32_t charged = chest_answer::Int(*answer, "c");
    // A negative charge settles as 0, and an answer without a usable amount must not add to the
    // balance; the event below still gets the number as read.
    ShopManager::Settle({0, static_cast<uint32_t>(std::max(charged, 0))});
    // The chest leaves the duration manager before its countdown is ended by hand.
    DurationManager::Remove(chest.get());
    // A running countdown is stopped. A chest that has none gets a duration made with 0, so that
    // later code finds one in either case.
    if (auto duration = chest->GetDuration())
        duration->Stop();
    else
        chest->SetDuration(std::make_shared<Duration>(0, chest->OpeningUNIXTime));
    OnChestForceUnlockedEvent(charged, chest);
}

// Asks the player, then sends the purchase. onComplete reports the answer to the question, not the
// outcome of the purchase: false when the cost check fails or the player declines, true once the
// request is sent. It is not called when a purchase is already under way or the chest is null. The
// outcome itself arrives through OnChestBoughtEvent or the error event.
void ShopChestsManager::BuyChest(const ChestPtr& chest, std::function<void(bool)> onComplete) {
    if (_isBusy || !chest)
        return;
    auto done = [onComplete](bool value) {
        if (onComplete)
            onComplete(value);
    };
    if (!ShopManager::CanBuyCheck(chest->Cost.get(), true)) {
        done(false);
        return;
    }
    // Busy from the question on: a second tap opens no second question.
    _isBusy = true;
    std::weak_ptr<bool> alive = _alive;
    auto answered = [this, alive, chest, done](bool confirmed) {
        if (alive.expired())
            return;
        // A yes keeps the manager busy until OnBought or a failure releases it; a no releases it
        // at once.
        _isBusy = confirmed;
        // The final true marks a purchase, without which a failed request would leave _isBusy set
        // for good.
        if (confirmed)
            Send(WebUrls::CHEST_BUY() + RequestKeys::Param(RequestKeys::IdKey, chest->ID), chest,
                 &ShopChestsManager::OnBought, true);
        done(confirmed);
    };
    auto* popups = GameUI::PopupManager::Instance();
    // With no popup manager nobody can confirm, so it counts as a no, which also releases _isBusy.
    if (!popups) {
        answered(false);
        return;
    }
    popups->ShowPurchaseConfirmationPopup(chest->NameTerm(), chest->Cost.get(), answered);
}

void ShopChestsManager::OnBought(const std::string& text, const AjaxRequest& request) {
    // Released first, so that each way out of this method, a refusal or an exception included,
    // allows the next purchase.
    _isBusy = false;
    auto answer = ParseAnswer(text);
    const ChestPtr chest = TaggedChest(request);
    if (!answer || !ResultTrue(*answer) || !chest) {
        OnError(answer ? chest_answer::Int(*answer, "code") : 200,
                answer ? chest_answer::Text(*answer, "page") : "", &request);
        return;
    }
    JSON::JSON_ChestPurchaseResult result;
    const nlohmann::json* offered = nullptr;
    result.ReadEnvelope(*answer, chest_answer::Source());
    result.sl = chest_answer::Int(*answer, "sl");
    result.req = chest_answer::Text(*answer, "req");
    if (auto sh = answer->find("sh"); sh != answer->end() && sh->is_object()) {
        // Points into the parsed answer, so it is valid just while that lives. It stays null when
        // the answer has no "sh" object, and is passed on as such.
        offered = &*sh;
        if (auto ch = sh->find("ch"); ch != sh->end() && ch->is_array()) {
            std::vector<int32_t> ids;
            // Entries that are not integers are skipped: [3,"x",5] gives 3 and 5.
            for (const auto& id : *ch)
                if (id.is_number_integer())
                    ids.push_back(id.get<int32_t>());
            result.shopChests = std::move(ids);
        }
    }
    // The local balance changes only now, after the server's agreement, and before listeners hear
    // of the purchase.
    Charge(chest->Cost.get());
    LocalUser::ParseChestsToBuy(offered);
    OnChestBoughtEvent(result.sl, result.req, chest);
    if (auto& event = ShopAnalytics::Slots().buyChest)
        event(chest->Type, chest->ID);
}

int16_t ShopChestsManager::CalcForceUnlockGemPrice(int64_t secondsLeft) {
    // Less than ten minutes costs a flat 5, and so does a negative time. From there the price
    // follows the seconds with the fraction cut off: 600 gives 10 and 3600 gives 61.
    if (secondsLeft < 600)
        return 5;
    const float price = static_cast<float>(secondsLeft) * 0.017f;
    return static_cast<int16_t>(std::trunc(price));
}

// [SECTION] drops

void ShopChestsManager::AddItemsFromResult(const ChestResult* result) {
    if (!result || result->Items.empty())
        return;
    ShopManager* shop = ShopManager::Instance();
    Inventory* inv = Inventory::Instance();
    // Searches a list by item id and returns an empty pointer of the list's own pointer type when
    // nothing matches, so one lambda serves the different item classes.
    auto find = [](const auto& list, int32_t id) {
        using Ptr = typename std::decay_t<decltype(list)>::value_type;
        for (const auto& item : list)
            if (item->ItemID() == id)
                return item;
        return Ptr();
    };
    // An item made usable with a term in seconds, listed as owned and new.
    auto timed = [&](const auto& item, auto& owned, int32_t seconds) {
        if (!item)
            return;
        // The catalogue's own object is prepared and listed, not a copy. Preparation runs even if
        // the item is already owned; only the listing depends on that.
        ShopManager::PrepareItemWithDurationForUsing(item, seconds);
        inv->AddItemIfDoesNotExist(owned, item, true);
    };
    // The counterpart of timed for items without a term; the drop's value plays no part.
    auto forGood = [&](const auto& item, auto& owned) {
        if (!item)
            return;
        ShopManager::PrepareItemForUsing(item.get());
        inv->AddItemIfDoesNotExist(owned, item, true);
    };
    using D = ChestResult::DropType;
    for (const ChestResult::Item& item : result->Items) {
        // The meaning of Value depends on the type: an amount for money, gems and experience,
        // seconds for timed items, a number of pieces for blueprints and grenades. Permanent
        // weapons and wear do not read it.
        switch (item.DType) {
            case D::VCUR:
                LocalUser::SetMoney(LocalUser::Money() + item.Value);
                break;
            case D::RCUR:
                LocalUser::SetGems(LocalUser::Gems() + item.Value);
                break;
            case D::EXP:
                LocalUser::SetExp(LocalUser::Exp() + item.Value);
                break;
            case D::ENHANCER:
                timed(find(shop->Enhancers(), item.ItemID), inv->Enhancers(), item.Value);
                break;
            case D::TAUNT:
                timed(find(shop->Taunts(), item.ItemID), inv->Taunts(), item.Value);
                break;
            case D::WEAPON_TEMPORAL:
                timed(find(shop->Weapons(), item.ItemID), inv->Weapons(), item.Value);
                break;
            case D::BLUEPRINT_WEAR:
            case D::BLUEPRINT_WEAPON:
                // An id the catalogue lacks adds nothing.
                inv->AddBlueprintsFromChest(item.Value, shop->GetBlueprintByID(item.ItemID));
                break;
            case D::WEAPON:
                forGood(find(shop->Weapons(), item.ItemID), inv->Weapons());
                break;
            case D::WEAR:
                forGood(find(shop->Wears(), item.ItemID), inv->Wears());
                break;
            case D::GRENADE: {
                auto grenade = find(shop->Grenades(), item.ItemID);
                // This break leaves just the switch, so a grenade missing from the catalogue is
                // skipped and the remaining drops still follow.
                if (!grenade)
                    break;
                ShopManager::PrepareItemForUsing(grenade.get());
                // The owned test of the inventory knows no grenades.
                if (!Inventory::HaveItemWithID(inv->Grenades(), grenade->ItemID()))
                    inv->AddItemIfDoesNotExist(inv->Grenades(), grenade, true);
                // The count changes whether the grenade was just listed or already owned, so
                // repeated drops of one id each take effect.
                grenade->ChangeCount(static_cast<int16_t>(item.Value), true);
                break;
            }
            default:
                // An unknown type is reported and passed over; it does not stop the drops behind
                // it.
                ExceptionAnalytic::Instance()->AddException(
                    "[ShopChestsManager.AddItemsFromResult(ChestResult)] Drop type {0} does not "
                    "exist. UserID:{1}",
                    ChestResult::DropTypeName(item.DType), UserID());
                break;
        }
    }
}

// [SECTION] stored

std::pair<int32_t, ShopChestsManager::ResultPtr> ShopChestsManager::GetSimpleChestLastResult()
    const {
    // A damaged stored value of either key reads as none.
    try {
        // The default "-1" marks that no chest has been stored yet; the same number is returned as
        // the type, with a null result, when there is nothing usable.
        const std::string type =
            engine::Settings::GetString(LAST_SIMPLE_CHEST_TYPE_PREFS_KEY, "-1");
        const std::string text =
            engine::Settings::GetString(LAST_SIMPLE_CHEST_OPENING_RESULT_PREFS_KEY);
        if (type == "-1" || text.empty())
            return {-1, nullptr};
        const auto parsedType = Chest::ChestTypeFromName(type);
        auto answer = chest_answer::Parse(text);
        // Both halves are needed: a type name that is no longer known or a text that does not
        // parse makes the whole entry count as none.
        if (!parsedType || !answer)
            return {-1, nullptr};
        // The result is rebuilt from the stored answer just as OnSimpleOpened built it, as a new
        // object not tied to any chest.
        return {static_cast<int32_t>(*parsedType), std::make_shared<ChestResult>(*answer)};
    } catch (const std::exception&) {
        return {-1, nullptr};
    }
}
