/*
 * Fetches the player's own start-up data and keeps it as three lists for later steps to read. Init
 * sends the request, OnLoadItems takes the answer, Apply checks and stores it, and the outcome
 * goes to the base class as LoadComplete or LoadError. The request's callbacks hold the loader
 * weakly, so an answer that comes after its owner dropped it changes nothing.
 */
#include "game/scenes/base_data_json_load_manager.h"

#include <charconv>
#include <stdexcept>

#include "engine/json/json_read.h"
#include "game/net/ajax.h"
#include "game/net/web_urls.h"

namespace GameLogic::JSON {

std::optional<JSON_BaseData> JSON_BaseData::FromText(std::string_view text) {
    // With exceptions off, broken text parses to a discarded value, which is not an object and so
    // takes the same way out as a bare array or number.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (!doc.is_object())
        return std::nullopt;
    const engine::json::Context ctx("the base data");
    JSON_BaseData out;
    out.ReadEnvelope(doc, ctx);
    out.bpa = engine::json::ReadOr<std::string>(doc, "bpa", "", ctx);
    if (const auto* a = engine::json::ArrayOr(doc, "uach", ctx))
        out.uach = *a;
    if (const auto* a = engine::json::ArrayOr(doc, "abi", ctx))
        out.abi = *a;
    return out;
}

}  // namespace GameLogic::JSON

std::shared_ptr<BaseDataJsonLoadManager> BaseDataJsonLoadManager::Create() {
    // Shared ownership is required: weak_from_this in Init would otherwise be empty and the answer
    // would be lost.
    return std::shared_ptr<BaseDataJsonLoadManager>(new BaseDataJsonLoadManager());
}

void BaseDataJsonLoadManager::Init() {
    std::weak_ptr<BaseDataJsonLoadManager> self = weak_from_this();
    auto request =
        Ajax::Request(WebUrls::BASE_DATA_URL(), [self](const AjaxResult& result, AjaxRequest& r) {
            if (auto loader = self.lock())
                loader->OnLoadItems(result, r);
        });
    // The runner gave up: a failure of this step, not a wait for ever.
    request->OnFail += [self](const AjaxResult& reason, AjaxRequest&) {
        if (auto loader = self.lock())
            loader->LoadError(
                std::any(std::make_exception_ptr(std::runtime_error(
                    "[BaseDataJsonLoadManager] request failed: " + reason.ToString()))),
                ErrorLauncherTypes::BaseDataJsonLoadManager);
    };
}

std::vector<int32_t> BaseDataJsonLoadManager::ParseBoughtPacks(std::string_view bpa) {
    std::vector<int32_t> ids;
    if (bpa.empty())
        return ids;
    size_t begin = 0;
    while (true) {
        // "12,7" gives 12 and 7; "12," leaves an empty piece at offset 3 and throws.
        const size_t comma = bpa.find(',', begin);
        const std::string_view piece = bpa.substr(
            begin, comma == std::string_view::npos ? std::string_view::npos : comma - begin);
        int32_t id = 0;
        const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), id);
        // from_chars stops quietly at the first character it cannot use, so without the end test
        // "12x" would pass as 12.
        if (piece.empty() || ec != std::errc() || end != piece.data() + piece.size())
            throw std::invalid_argument(
                "[BaseDataJsonLoadManager] bpa holds a piece that is "
                "not a number at " +
                std::to_string(begin));
        ids.push_back(id);
        if (comma == std::string_view::npos)
            return ids;
        begin = comma + 1;
    }
}

void BaseDataJsonLoadManager::Apply(const std::string& text) {
    if (text.empty())
        throw std::runtime_error("[BaseDataJsonLoadManager] OnLoadItems result is null");
    const auto data = GameLogic::JSON::JSON_BaseData::FromText(text);
    if (!data || !data->result)
        throw std::runtime_error("[BaseDataJsonLoadManager] OnLoadItems result is false");
    // Parsed before anything is stored: a bad id throws here and the lists of an earlier load stay
    // as they were.
    _boughtBankPacksIDs = ParseBoughtPacks(data->bpa);
    _userAchievements = data->uach;
    _abilities = data->abi;
}

void BaseDataJsonLoadManager::OnLoadItems(const AjaxResult& result, AjaxRequest&) {
    try {
        Apply(result.ToString());
    } catch (...) {
        LoadError(std::any(std::current_exception()), ErrorLauncherTypes::BaseDataJsonLoadManager);
        return;
    }
    // Outside the try, so an exception from a listener's next step is not reported as a failure of
    // this load.
    LoadComplete();
}
