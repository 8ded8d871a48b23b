// Feeds arbitrary text to the shop's readers of outside input. The first
// byte picks the reader, the rest is the text: 0 the shop catalogue answer,
// 1 the bank answer, 2 an item's "val" text, 3 a chest answer, 4 a bank
// date, 5 the item-set catalogue answer, 6 the base lists' ability levels,
// 7 the items of the week (a list or a text holding one). Besides the sanitizers'
// checks it holds the readers to their promises: a failure is a ReadError (a runtime_error for
// "val", a typed reader's Error for chest answers), never anything else, and what reads twice reads
// the same.

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/json/json_read.h"
#include "fuzz/fuzz_check.h"
#include "game/foundation/catalogue_reader.h"
#include "game/profile/ability_manager.h"
#include "game/profile/additional_values.h"
#include "game/shop/assemblage_manager.h"
#include "game/shop/bank_offers.h"
#include "game/shop/chest.h"
#include "game/shop/shop_manager.h"
#include "game/shop/week_items_manager.h"

namespace {

void ShopAnswer(std::string_view text) {
    try {
        const auto a = GameLogic::JSON::JSON_ShopItems::Parse(text);
        const auto b = GameLogic::JSON::JSON_ShopItems::Parse(text);
        FUZZ_CHECK(a.weap.items.size() == b.weap.items.size() && a.result == b.result);
    } catch (const catalogue::ReadError&) {
    }
}

void BankAnswer(std::string_view text) {
    try {
        const auto a = GameLogic::JSON::JSON_BankAnswer::Parse(text);
        if (a.bpack)
            for (const auto& p : *a.bpack)
                (void)ParseBankDate(p.eD);
    } catch (const catalogue::ReadError&) {
    }
}

void ValText(std::string_view text) {
    try {
        const KXItemData::AdditionalValues values(text);
        for (const auto& v : values.List())
            FUZZ_CHECK(!v.ToString().empty());
    } catch (const std::runtime_error&) {
    }
}

void ChestAnswer(std::string_view text) {
    const nlohmann::json answer = nlohmann::json::parse(text, nullptr, false);
    if (!answer.is_object())
        return;
    try {
        ChestResult result(answer);
        const size_t before = result.Items.size();
        result.GroupIdenticalItems();
        FUZZ_CHECK(result.Items.size() <= before);
        VideoChestResult video(answer);
        (void)video.ToString();
        (void)GameLogic::JSON::JSON_InventoryChest::FromNode(answer);
    } catch (const engine::json::Error&) {
    }
}

// The set catalogue refuses what it cannot use (OnInit false), never throws.
void SetsAnswer(std::string_view text) {
    AssemblageManager sets;
    const bool accepted = sets.OnInit(std::string(text));
    FUZZ_CHECK(accepted || sets.Assemblages().empty());
    for (const auto& set : sets.Assemblages()) {
        (void)set->ToString();
        FUZZ_CHECK(set->LeftVCost() == 0 && set->IsBuyed());  // not linked: no items
    }
}

// Ability levels: a reading failure throws a runtime_error and leaves the
// catalogue as it was; the rebuilt lists hold catalogue records only.
void AbilityLevels(std::string_view text) {
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded())
        return;
    AbilityManager abilities;
    try {
        abilities.InitBaseList(doc.is_object() ? doc.value("abil", nlohmann::json()) : doc);
    } catch (const std::runtime_error&) {
        FUZZ_CHECK(abilities.BaseList().empty());
        return;
    }
    abilities.Init(doc.is_object() ? doc.value("abi", nlohmann::json()) : nlohmann::json());
    FUZZ_CHECK(abilities.ShowedList().size() <= abilities.BaseList().size());
    for (const auto& shown : abilities.ShowedList())
        FUZZ_CHECK(!shown->NextLevel || shown->NextLevel->AbilityID() == shown->AbilityID());
}

// The week list never throws; the table holds one entry per kind at most,
// and the same list read again gives the same table.
void WeekList(std::string_view text) {
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded())
        return;
    WeekItemsManager::Init(doc);
    const WeekItemsManager::Table first = WeekItemsManager::Instance()->WeekItems();
    if (doc.is_array())
        FUZZ_CHECK(first.size() <= doc.size());
    for (const auto& [kind, item] : first)
        FUZZ_CHECK(item && item->Type() == kind && !item->ToString().empty());
    WeekItemsManager::Init(doc);
    const WeekItemsManager::Table& second = WeekItemsManager::Instance()->WeekItems();
    FUZZ_CHECK(second.size() == first.size());
    for (const auto& [kind, item] : first)
        FUZZ_CHECK(second.count(kind) && second.at(kind)->ItemID() == item->ItemID() &&
                   second.at(kind)->Description() == item->Description());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 8) {
        case 0:
            ShopAnswer(text);
            break;
        case 1:
            BankAnswer(text);
            break;
        case 2:
            ValText(text);
            break;
        case 3:
            ChestAnswer(text);
            break;
        case 4:
            (void)ParseBankDate(text);
            break;
        case 5:
            SetsAnswer(text);
            break;
        case 6:
            AbilityLevels(text);
            break;
        default:
            WeekList(text);
            break;
    }
    return 0;
}
