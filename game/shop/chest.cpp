// [SECTION] drops          ChestResult, VideoChestResult
// [SECTION] records        the catalogue chest, the owned chest, the purchase answer
// [SECTION] chest          the model and its state machine
// [SECTION] possible drops ChestInfoParser, ChestEventSounds

#include "game/shop/chest.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/resources/resources.h"
#include "game/foundation/composite_format.h"
#include "game/foundation/exception_analytic.h"
#include "game/foundation/unix_time.h"
#include "game/foundation/utils.h"
#include "game/profile/blueprint.h"
#include "game/profile/enhancer.h"
#include "game/profile/grenade.h"
#include "game/profile/taunt.h"
#include "game/profile/weapon.h"
#include "game/profile/wear.h"
#include "game/shop/answer_read.h"
#include "game/shop/shop_chests_manager.h"
#include "game/shop/shop_manager.h"

namespace JSON = GameLogic::JSON;

namespace {

constexpr std::pair<ChestResult::DropType, std::string_view> kDropNames[] = {
    {ChestResult::DropType::VCUR, "VCUR"},
    {ChestResult::DropType::RCUR, "RCUR"},
    {ChestResult::DropType::EXP, "EXP"},
    {ChestResult::DropType::ENHANCER, "ENHANCER"},
    {ChestResult::DropType::TAUNT, "TAUNT"},
    {ChestResult::DropType::BLUEPRINT_WEAR, "BLUEPRINT_WEAR"},
    {ChestResult::DropType::BLUEPRINT_WEAPON, "BLUEPRINT_WEAPON"},
    {ChestResult::DropType::WEAPON, "WEAPON"},
    {ChestResult::DropType::WEAR, "WEAR"},
    {ChestResult::DropType::GRENADE, "GRENADE"},
    {ChestResult::DropType::WEAPON_TEMPORAL, "WEAPON_TEMPORAL"},
};

constexpr std::string_view kChestTypeNames[] = {
    "NONE",    "VIDEO",   "IRON",       "SILVER",  "GOLD",      "ELITE",
    "RANG",    "WEAPONS", "BLUEPRINTS", "BATTLE",  "TUTORIAL",  "Type_11",
    "Type_12", "Type_13", "Type_14",    "Type_15", "FREE_GOLD",
};

constexpr std::pair<ChestInfoParser::FakeChestDrop, std::string_view> kFakeNames[] = {
    {ChestInfoParser::FakeChestDrop::FAKE_MASKS, "FAKE_MASKS"},
    {ChestInfoParser::FakeChestDrop::FAKE_ARMOR, "FAKE_ARMOR"},
    {ChestInfoParser::FakeChestDrop::FAKE_WEAPON, "FAKE_WEAPON"},
    {ChestInfoParser::FakeChestDrop::FAKE_BLUEPRINT_WEAPON, "FAKE_BLUEPRINT_WEAPON"},
    {ChestInfoParser::FakeChestDrop::FAKE_BLUEPRINT_WEAR, "FAKE_BLUEPRINT_WEAR"},
    {ChestInfoParser::FakeChestDrop::FAKE_WEAPON_TEMPORAL, "FAKE_WEAPON_TEMPORAL"},
    {ChestInfoParser::FakeChestDrop::FAKE_BLUEPRINT_SHIRT, "FAKE_BLUEPRINT_SHIRT"},
    {ChestInfoParser::FakeChestDrop::FAKE_BLUEPRINT_ARMOR, "FAKE_BLUEPRINT_ARMOR"},
};

int32_t IntMember(const nlohmann::json& node, std::string_view key) {
    return chest_answer::Int(node, key);
}

}  // namespace

// [SECTION] drops

std::string ChestResult::DropTypeName(DropType type) {
    for (const auto& [t, n] : kDropNames)
        if (t == type)
            return std::string(n);
    return std::to_string(static_cast<int32_t>(type));
}

void ChestResult::Item::AddItemValue(const Item& other) {
    if (other.DType == DType)
        Value += other.Value;
}

std::string ChestResult::Item::ToString() const {
    return game::FormatComposite("[Item] DType={0}, ItemID={1}, Value={2}", DropTypeName(DType),
                                 ItemID, Value);
}

ChestResult::ChestResult(const nlohmann::json& answer) {
    auto it = answer.find("items");
    if (it == answer.end() || !it->is_array())
        return;
    for (const auto& drop : *it) {
        if (!drop.is_object())
            continue;
        Items.push_back({static_cast<DropType>(IntMember(drop, "t")), IntMember(drop, "i"),
                         IntMember(drop, "v")});
    }
}

void ChestResult::GroupIdenticalItems() {
    std::vector<Item> grouped;
    for (const Item& item : Items) {
        auto first = std::find_if(grouped.begin(), grouped.end(), [&](const Item& g) {
            return g.DType == item.DType && g.ItemID == item.ItemID;
        });
        if (first != grouped.end())
            first->AddItemValue(item);
        else
            grouped.push_back(item);
    }
    Items = std::move(grouped);
}

std::string ChestResult::ToString() const {
    std::string text = "\n";
    for (const Item& item : Items)
        text += item.ToString() + "\n";
    return text;
}

VideoChestResult::VideoChestResult(const nlohmann::json& answer)
    : ChestResult(answer), currentVideoChestID(IntMember(answer, "id")) {}

std::string VideoChestResult::ToString() const {
    return ChestResult::ToString() +
           game::FormatComposite("\n nextVideoChestID = {0}", currentVideoChestID);
}

// [SECTION] records

JSON::JSON_Chest JSON::JSON_Chest::Read(catalogue::Value value, const catalogue::KeyPath& at) {
    JSON_Chest r;
    catalogue::ForEachMember(
        value, at, [&](std::string_view key, catalogue::Value v, const catalogue::KeyPath& p) {
            if (key == "i")
                catalogue::Read(v, r.i, p);
            else if (key == "t")
                catalogue::Read(v, r.t, p);
            else if (key == "oM")
                catalogue::Read(v, r.oM, p);
            else if (key == "rC")
                catalogue::Read(v, r.rC, p);
            else if (key == "ena")
                catalogue::Read(v, r.ena, p);
            else if (key == "d")
                catalogue::Read(v, r.d, p);
            else if (key == "p")
                catalogue::Read(v, r.p, p);
            else if (key == "sc")
                r.sc = JSON_ShopCost::Read(v, p);
            else if (key == "rsc")
                r.rsc = JSON_ShopCost::Read(v, p);
            else if (key == "psc")
                r.psc = JSON_ShopCost::Read(v, p);
            else if (key == "iS")
                catalogue::Read(v, r.iS, p);
        });
    return r;
}

std::string JSON::JSON_ChestPurchaseResult::ToString() const {
    std::string ids = "null";
    if (shopChests)
        ids = nlohmann::json(*shopChests).dump();
    // The signed text is the game-logic server's, never a report's.
    return game::FormatComposite("[JSON_ChestPurchaseResult] sl={0}, req={1}, sh.ch={2}", sl,
                                 req.empty() ? "" : "***", ids);
}

// [SECTION] chest

std::string Chest::ChestTypeName(ChestType type) {
    const auto i = static_cast<int32_t>(type);
    if (i >= 0 && i < static_cast<int32_t>(std::size(kChestTypeNames)))
        return std::string(kChestTypeNames[i]);
    return std::to_string(i);
}

std::optional<Chest::ChestType> Chest::ChestTypeFromName(std::string_view name) {
    auto lower = [](std::string_view s) {
        std::string out(s);
        for (char& c : out)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return out;
    };
    const std::string wanted = lower(name);
    for (size_t i = 0; i < std::size(kChestTypeNames); ++i)
        if (lower(kChestTypeNames[i]) == wanted)
            return static_cast<ChestType>(i);
    return std::nullopt;
}

std::string_view Chest::ChestStateName(ChestState state) {
    static constexpr std::string_view kNames[] = {"None", "Locked", "Unlocking", "Unlocked"};
    const auto i = static_cast<int32_t>(state);
    return i >= 0 && i < 4 ? kNames[i] : std::string_view{};
}

Chest::Chest(const JSON::JSON_Chest& r)
    : ID(r.i),
      Type(static_cast<ChestType>(r.t)),
      OpenMins(r.oM),
      IsShop(r.iS == 1),
      Enabled(r.ena == 1),
      CanBeRolled(r.rC),
      Discount(r.d),
      IsHit(r.p),
      Cost(std::make_shared<const ShopCost>(r.sc)),
      RollCost(std::make_shared<const ShopCost>(r.rsc)),
      PrevShopCost(r.psc ? std::make_shared<const ShopCost>(*r.psc) : nullptr),
      RollPossibilityCount(r.rC) {}

int32_t Chest::ItemIDHashCode() const {
    const uint32_t h = static_cast<uint32_t>(ID) * 361u + static_cast<uint32_t>(Slot) * 19u +
                       static_cast<uint32_t>(Type) + 116603u;
    return static_cast<int32_t>(h);
}

std::string Chest::ToString() const {
    return game::FormatComposite(
        "[Chest] ID={0}, Type={1}, OpenMins={2}, IsShop={3}, Enabled={4}, Discount={5}, IsHit={6}, "
        "Slot={7}, OpeningUNIXTime={8}, RollPossibilityCount={9}, Result={10}",
        ID, ChestTypeName(Type), OpenMins, IsShop, Enabled, Discount, IsHit, Slot, OpeningUNIXTime,
        RollPossibilityCount, Result ? Result->ToString() : std::string("null"));
}

Chest::ChestState Chest::State() const {
    if (!_duration)
        return ChestState::Locked;
    return _duration->TotalSec() <= 0 ? ChestState::Unlocked : ChestState::Unlocking;
}

int16_t Chest::ForceUnlockPrice() const {
    return _duration ? ShopChestsManager::CalcForceUnlockGemPrice(_duration->TotalSec()) : 0;
}

void Chest::UpdateByInventoryData(const JSON::JSON_InventoryChest& r) {
    Slot = r.slot;
    RollPossibilityCount = r.roolCnt;
    OpeningUNIXTime = r.opTime;
    PrepareDuration();
    if (r.res.empty())
        return;
    const nlohmann::json wrapped = nlohmann::json::parse(Utils::WrapJsonArray(r.res));
    Result = std::make_shared<ChestResult>(wrapped);
}

void Chest::PrepareDuration() {
    if (OpeningUNIXTime >= 1)
        _duration =
            std::make_shared<Duration>(OpeningUNIXTime - UnixTime::CurrentTime(), OpeningUNIXTime);
    else
        _duration.reset();
}

void Chest::OnUnlocked(int64_t opTime) {
    OpeningUNIXTime = opTime;
    PrepareDuration();
}

void Chest::OnOpened(std::shared_ptr<ChestResult> result) {
    Result = std::move(result);
    --RollPossibilityCount;
}

void Chest::OnRolled(std::shared_ptr<ChestResult> result) {
    Result = std::move(result);
    --RollPossibilityCount;
}

void Chest::OnCompleted() {
    Result.reset();
    _duration.reset();
    RollPossibilityCount = CanBeRolled;
}

std::shared_ptr<Chest> Chest::Clone() const {
    auto copy = std::make_shared<Chest>(*this);
    copy->Result.reset();
    copy->_duration.reset();
    return copy;
}

std::string Chest::GetNameTerm(ChestType type) {
    return "Chests/chest_" + ChestTypeName(type);
}
std::string Chest::GetDescTerm(ChestType type) {
    return "Chests/desc_" + ChestTypeName(type);
}
std::string Chest::GetSpriteName(ChestType type) {
    return "img_" + ChestTypeName(type);
}
std::string Chest::GetPossibleDropTerm(ChestType type) {
    return "ChestsDrop/" + ChestTypeName(type);
}
std::string Chest::GetRewardCountTerm(ChestType type) {
    return "Chests/reward_count_" + ChestTypeName(type);
}

// [SECTION] possible drops

std::string ChestInfoParser::FakeChestDropName(FakeChestDrop kind) {
    for (const auto& [k, n] : kFakeNames)
        if (k == kind)
            return std::string(n);
    return ChestResult::DropTypeName(static_cast<ChestResult::DropType>(kind));
}

bool ChestInfoParser::ParsedItem::IsRealItem() const {
    const auto k = static_cast<int32_t>(DropType);
    return k == 10 || k == 11 || (k >= 20 && k <= 25);
}

namespace {

std::shared_ptr<KXItem> FindRealItem(ChestInfoParser::FakeChestDrop kind, int32_t id) {
    ShopManager* shop = ShopManager::Instance();
    using K = ChestInfoParser::FakeChestDrop;
    auto find = [id](const auto& list) -> std::shared_ptr<KXItem> {
        for (const auto& item : list)
            if (item->ItemID() == id)
                return item;
        return nullptr;
    };
    switch (kind) {
        case K::ENHANCER:
            return find(shop->Enhancers());
        case K::TAUNT:
            return find(shop->Taunts());
        case K::WEAPON:
        case K::WEAPON_TEMPORAL:
            return find(shop->Weapons());
        case K::WEAR:
            return find(shop->Wears());
        case K::GRENADE:
            return find(shop->Grenades());
        case K::BLUEPRINT_WEAR:
        case K::BLUEPRINT_WEAPON:
            if (auto bp = shop->GetBlueprintByID(id))
                return bp->ContainedItem();
            return nullptr;
        default:
            return nullptr;
    }
}

}  // namespace

std::optional<std::vector<ChestInfoParser::ParsedItem>> ChestInfoParser::Parse(
    std::string_view json) const {
    const nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded()) {
        ExceptionAnalytic::Instance()->AddException(
            "[ChestInfoParser.Parse(string json={0}) JSON_ChestPossibleDrop parsing error. "
            "Exception={1}]",
            std::string(json), "not JSON");
        return std::nullopt;
    }
    auto items = doc.is_object() ? doc.find("items") : doc.end();
    if (!doc.is_object() || items == doc.end() || !items->is_array())
        return std::nullopt;
    std::vector<ParsedItem> parsed(items->size());
    try {
        for (size_t n = 0; n < items->size(); ++n) {
            const nlohmann::json& record = (*items)[n];
            ParsedItem& item = parsed[n];
            item.ID = IntMember(record, "i");
            item.DropType = static_cast<FakeChestDrop>(IntMember(record, "t"));
            item.Rarity = static_cast<ItemRarityType>(IntMember(record, "r"));
            const auto kind = static_cast<int32_t>(item.DropType);
            if (item.IsRealItem()) {
                if (auto real = FindRealItem(item.DropType, item.ID)) {
                    item.Name = real->Name();
                    item.Texture = real->Ico();
                    item.Rarity = real->RarityType();
                }
                continue;
            }
            std::vector<std::string> paths;
            const std::string kindName = FakeChestDropName(item.DropType);
            if (kind >= 1 && kind <= 3) {
                paths.push_back(std::string(RES_ICONS_PATH) + kindName);
                item.Name = "ChestsDrop/name_" + kindName;
            } else if (kind >= 100 && kind <= 107) {
                const std::string rarity(ItemRarityTypeName(item.Rarity));
                paths.push_back(std::string(RES_ICONS_PATH) + kindName + "_" + rarity);
                paths.push_back(std::string(RES_ICONS_PATH) + kindName + "_Common");
                paths.push_back(std::string(RES_ICONS_PATH) + kindName);
                item.Name = "ChestsDrop/name_" + kindName + "_" + rarity;
            } else {
                ExceptionAnalytic::Instance()->AddException(
                    "[ChestInfoParser.Parse(string json)] Cant process FakeDropType={0}. It can be "
                    "not a "
                    "fake item.",
                    kindName);
                continue;
            }
            for (const std::string& path : paths) {
                if ((item.Texture = engine::Resources::LoadTexture(path)))
                    break;
            }
            if (!item.Texture) {
                ExceptionAnalytic::Instance()->AddException(
                    "[ChestInfoParser.Parse(string json)] Cant find suitable texture for "
                    "FakeDropType={0}.",
                    kindName);
                item.Texture = engine::Resources::LoadTexture("Gui/Icons/errorIcon");
            }
        }
    } catch (const std::exception& e) {
        ExceptionAnalytic::Instance()->AddException(
            "[ChestInfoParser.Parse(string json={0}) JSON_ChestPossibleDrop parsing error. "
            "Exception={1}]",
            std::string(json), e.what());
    }
    return parsed;
}

std::string ChestEventSounds::GetSoundByType(ChestEventTypes type) {
    switch (type) {
        case ChestEventTypes::Open_first:
            return "ChestSounds/chest_open_firstPart";
        case ChestEventTypes::Open_second:
            return "ChestSounds/chest_open_secondPart";
        case ChestEventTypes::Loot:
            return "ChestSounds/chest_loot";
    }
    return "ChestSounds/";
}
