// Feeds arbitrary text to the shop's readers of outside input. The first
// byte picks the reader, the rest is the text: 0 the shop catalogue answer,
// 1 the bank answer, 2 an item's "val" text, 3 a chest answer, 4 a bank
// date. Besides the sanitizers' checks it holds the readers to their
// promises: a failure is a ReadError (a runtime_error for "val", a typed
// reader's Error for chest answers), never anything else, and what reads
// twice reads the same.

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/json/json_read.h"
#include "fuzz/fuzz_check.h"
#include "game/foundation/catalogue_reader.h"
#include "game/profile/additional_values.h"
#include "game/shop/bank_offers.h"
#include "game/shop/chest.h"
#include "game/shop/shop_manager.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 5) {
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
        default:
            (void)ParseBankDate(text);
            break;
    }
    return 0;
}
