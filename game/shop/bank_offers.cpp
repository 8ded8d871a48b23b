/*
 * Reads the bank answer in two stages: JSON text into plain records, then records into the offer
 * objects the game uses. Money, gem and premium offers are direct conversions of their records. A
 * set pack goes through Create, which also parses its dates, resolves its contents against the
 * shop and registers a timer when the sale has an end. The contents are JSON text held inside a
 * string, so they are parsed separately, and a failure there is reported without losing the pack.
 * Set packs therefore need the shop's lists filled before they are created.
 */
#include "game/shop/bank_offers.h"

#include <algorithm>
#include <limits>

#include "engine/core/log.h"
#include "engine/resources/resources.h"
#include "game/foundation/composite_format.h"
#include "game/foundation/exception_analytic.h"
#include "game/net/auth.h"
#include "game/profile/duration_manager.h"
#include "game/profile/local_user.h"
#include "game/profile/weapon.h"
#include "game/shop/shop_manager.h"

namespace JSON = GameLogic::JSON;
using catalogue::KeyPath;
using catalogue::Value;

// [SECTION] records

JSON::JSON_BankItemPackageBase JSON::JSON_BankItemPackageBase::Read(Value value,
                                                                    const KeyPath& at) {
    // Members are matched by exact key, upper and lower case apart, so l and lM are different
    // fields. Unknown keys are ignored and absent ones keep the record's initial value. The dates
    // and il stay as text at this stage: the dates are parsed by the BankSetPack constructor, and
    // il by FindShopItems, which needs the shop.
    JSON_BankItemPackageBase r;
    catalogue::ForEachMember(value, at, [&](std::string_view key, Value v, const KeyPath& p) {
        if (key == "i")
            catalogue::Read(v, r.i, p);
        else if (key == "t")
            catalogue::Read(v, r.t, p);
        else if (key == "l")
            catalogue::Read(v, r.l, p);
        else if (key == "lM")
            catalogue::Read(v, r.lM, p);
        else if (key == "sD")
            catalogue::Read(v, r.sD, p);
        else if (key == "eD")
            catalogue::Read(v, r.eD, p);
        else if (key == "il")
            catalogue::Read(v, r.il, p);
        else if (key == "d")
            catalogue::Read(v, r.d, p);
        else if (key == "ord")
            catalogue::Read(v, r.ord, p);
        else if (key == "dis")
            catalogue::Read(v, r.dis, p);
        else if (key == "p")
            catalogue::Read(v, r.p, p);
        else if (key == "sn")
            catalogue::Read(v, r.sn, p);
        else if (key == "sc")
            r.sc = JSON_ShopCost::Read(v, p);
        else if (key == "psc")
            r.psc = JSON_ShopCost::Read(v, p);
    });
    return r;
}

JSON::JSON_BankMoneyPackageBase JSON::JSON_BankMoneyPackageBase::Read(Value value,
                                                                      const KeyPath& at) {
    // Has no order key, unlike the other three records, which is why BankManager does not sort
    // money packs.
    JSON_BankMoneyPackageBase r;
    catalogue::ForEachMember(value, at, [&](std::string_view key, Value v, const KeyPath& p) {
        if (key == "i")
            catalogue::Read(v, r.i, p);
        else if (key == "l")
            catalogue::Read(v, r.l, p);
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
        else if (key == "prsc")
            r.prsc = JSON_ShopCost::Read(v, p);
    });
    return r;
}

JSON::JSON_BankGemPackageBase JSON::JSON_BankGemPackageBase::Read(Value value, const KeyPath& at) {
    // The order key is o here and in the premium record, but ord in the set pack record.
    JSON_BankGemPackageBase r;
    catalogue::ForEachMember(value, at, [&](std::string_view key, Value v, const KeyPath& p) {
        if (key == "i")
            catalogue::Read(v, r.i, p);
        else if (key == "sn")
            catalogue::Read(v, r.sn, p);
        else if (key == "e")
            catalogue::Read(v, r.e, p);
        else if (key == "o")
            catalogue::Read(v, r.o, p);
        else if (key == "d")
            catalogue::Read(v, r.d, p);
        else if (key == "p")
            catalogue::Read(v, r.p, p);
        else if (key == "rd")
            catalogue::Read(v, r.rd, p);
        else if (key == "rsc")
            r.rsc = JSON_ShopCost::Read(v, p);
        else if (key == "prsc")
            r.prsc = JSON_ShopCost::Read(v, p);
    });
    return r;
}

JSON::JSON_BankPremium JSON::JSON_BankPremium::Read(Value value, const KeyPath& at) {
    // Here e and p are passed to the offer as read, whereas the gem pack compares its e with 1.
    JSON_BankPremium r;
    catalogue::ForEachMember(value, at, [&](std::string_view key, Value v, const KeyPath& p) {
        if (key == "i")
            catalogue::Read(v, r.i, p);
        else if (key == "e")
            catalogue::Read(v, r.e, p);
        else if (key == "o")
            catalogue::Read(v, r.o, p);
        else if (key == "d")
            catalogue::Read(v, r.d, p);
        else if (key == "p")
            catalogue::Read(v, r.p, p);
        else if (key == "sc")
            r.sc = JSON_ShopCost::Read(v, p);
        else if (key == "psc")
            r.psc = JSON_ShopCost::Read(v, p);
    });
    return r;
}

namespace {
template <class R>
void ReadRecords(Value v, const KeyPath& p, std::optional<std::vector<R>>& list) {
    // Created before reading, so a key that is present gives a list even when it holds no records;
    // OnLoad treats a list that was not created as a failed answer. A repeated key starts the list
    // afresh.
    list.emplace();
    catalogue::ForEachElement(v, p,
                              [&](Value e, const KeyPath& ep) { list->push_back(R::Read(e, ep)); });
}
}  // namespace

JSON::JSON_BankAnswer JSON::JSON_BankAnswer::Parse(std::string_view text) {
    JSON_BankAnswer answer;
    catalogue::Document doc(text);
    catalogue::ForEachMember(doc.Root(), {}, [&](std::string_view key, Value v, const KeyPath& p) {
        if (key == "result") {
            bool flag = false;
            // get returns an error code, zero on success. A result that is not a boolean therefore
            // leaves the answer's field as it was, without raising an error.
            if (!v.get_bool().get(flag))
                answer.result = flag;
        } else if (key == "bpack") {
            ReadRecords(v, p, answer.bpack);
        } else if (key == "bmon") {
            ReadRecords(v, p, answer.bmon);
        } else if (key == "bgem") {
            ReadRecords(v, p, answer.bgem);
        } else if (key == "prem") {
            ReadRecords(v, p, answer.prem);
        }
    });
    return answer;
}

// [SECTION] dates

namespace {
// Reads exactly n digits, with no sign or space allowed: "07" gives 7, "+7" fails. On failure out
// may be untouched or hold a partial number, so it must not be used.
bool ReadDigits(std::string_view s, size_t at, size_t n, int32_t& out) {
    if (at + n > s.size())
        return false;
    out = 0;
    for (size_t k = at; k < at + n; ++k) {
        if (s[k] < '0' || s[k] > '9')
            return false;
        out = out * 10 + (s[k] - '0');
    }
    return true;
}

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int32_t m, int32_t d) {
    // Counts years from March, which puts the leap day last: 2024-02-29 belongs to year 2023 as
    // its day 365, counted from 0.
    y -= m <= 2;
    // Subtracting 399 makes the division round down for negative years: year -1 gives era -1,
    // where plain division would give 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // The factor 153 over 5 reproduces the 31 and 30 day pattern from March on: 1 March gives 0,
    // and 1 April gives 155 / 5 = 31.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days, and 719468 is the count from 0000-03-01 to 1970-01-01. For
    // 2000-03-01, era is 5 and doe is 0, so the result is 730485 - 719468 = 11017.
    return era * 146097 + doe - 719468;
}
}  // namespace

// Accepts the one form "YYYY-MM-DD HH:MM:SS" and gives seconds since 1970 with no time zone shift;
// anything else, an empty string included, gives no date.
std::optional<int64_t> ParseBankDate(std::string_view s) {
    int32_t y, mo, d, h, mi, se;
    // The length is tested first, so the fixed positions after it are within the text.
    if (s.size() != 19 || s[4] != '-' || s[7] != '-' || s[10] != ' ' || s[13] != ':' ||
        s[16] != ':')
        return std::nullopt;
    if (!ReadDigits(s, 0, 4, y) || !ReadDigits(s, 5, 2, mo) || !ReadDigits(s, 8, 2, d) ||
        !ReadDigits(s, 11, 2, h) || !ReadDigits(s, 14, 2, mi) || !ReadDigits(s, 17, 2, se))
        return std::nullopt;
    // February is given 29 days here; the separate leap test below refuses 2023-02-29.
    static constexpr int32_t kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // The month's range is checked before kDays is indexed with it, so this order has to stay. A
    // seconds value of 60 is refused.
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > kDays[mo - 1] || (mo == 2 && d == 29 && !leap) ||
        h > 23 || mi > 59 || se > 59)
        return std::nullopt;
    // The day count is 64-bit, so dates past 2038 do not overflow: "1970-01-02 01:00:00" gives
    // 86400 + 3600 = 90000.
    return DaysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + se;
}

// Narrows a date to 32-bit seconds. No date becomes the lowest value, which callers see as long
// past, so a missing end has to be tested apart, as IsSetPackUpToDate does. Dates beyond the range
// stop at its edge: 2147483648 becomes 2147483647.
int32_t BankDateSeconds(const std::optional<int64_t>& date) {
    if (!date)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(std::clamp<int64_t>(*date, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// [SECTION] set packs

BankSetPack::BankSetPack(const JSON::JSON_BankItemPackageBase& r)
    : ID(r.i),
      LevelMin(r.l),
      LevelMax(r.lM),
      Type(r.t),
      StartDate(ParseBankDate(r.sD)),
      EndDate(ParseBankDate(r.eD)),
      DiscountStr(r.dis),
      ShopCost(r.sc),
      PrevShopCost(r.psc),
      Order(r.ord),
      Discount(r.d),
      IsHit(r.p),
      SystemName(r.sn),
      _icoFileName("Gui/Icons/Bank/Sets/Pack_" + std::to_string(ID)),
      _icoBigFileName("Gui/Icons/Bank/Sets/Pack_" + std::to_string(ID) + "_big") {}

// The way to make a set pack: FindShopItems calls shared_from_this, which needs a shared_ptr to
// own the object already, so this work cannot move into the constructor.
std::shared_ptr<BankSetPack> BankSetPack::Create(const JSON::JSON_BankItemPackageBase& record) {
    auto pack = std::make_shared<BankSetPack>(record);
    pack->FindShopItems(record.il);
    const int32_t end = BankDateSeconds(pack->EndDate);
    // Leaves out packs without an end, whose value is negative, as well as ends at or before 1970;
    // these get no timer.
    if (end > 0) {
        // Takes the time left and the end itself: an end of 1000600 at server time 1000000 leaves
        // 600. Both sides are widened first so that the subtraction is done in 64 bits.
        pack->_duration = std::make_shared<Duration>(
            static_cast<int64_t>(end) - static_cast<int64_t>(Auth::ServerTime()),
            static_cast<int64_t>(end));
        // The duration is set before the pack is registered. DurationManager's end event is the
        // one BankManager uses to filter the unique list again.
        DurationManager::Add(pack);
    }
    return pack;
}

void BankSetPack::FindShopItems(const std::string& il) {
    // An empty text is reported and leaves the pack without items; Create still returns it.
    if (il.empty()) {
        ExceptionAnalytic::Instance()->AddException(
            "[BankSetPack.FindShopItems(string={0})] JSON string is null or empty", il);
        return;
    }
    ShopManager* shop = ShopManager::Instance();
    // Linear search by item id, shared by the shop's differently typed lists; the result is the
    // common base pointer, or null if the id is unknown.
    auto find = [](const auto& list, int32_t id) -> std::shared_ptr<KXItem> {
        for (const auto& item : list)
            if (item->ItemID() == id)
                return item;
        return nullptr;
    };
    try {
        // Starts the path at il, so that a read error inside the nested text names where it lies.
        const KeyPath document;
        catalogue::ReadInnerText(il, document.Member("il"), [&](Value list, const KeyPath& at) {
            catalogue::ForEachElement(list, at, [&](Value element, const KeyPath& e) {
                // Declared inside the element callback so that they start at 0 again; a key
                // missing from one element cannot take the value of the one before.
                int32_t it = 0, id = 0, v = 0, ed = 0;
                catalogue::ForEachMember(element, e,
                                         [&](std::string_view key, Value x, const KeyPath& p) {
                                             if (key == "it")
                                                 catalogue::Read(x, it, p);
                                             else if (key == "id")
                                                 catalogue::Read(x, id, p);
                                             else if (key == "v")
                                                 catalogue::Read(x, v, p);
                                             else if (key == "eD")
                                                 catalogue::Read(x, ed, p);
                                         });
                BankSetItem entry;
                entry.ID = id;
                using K = BankPackageItemType;
                switch (static_cast<K>(it)) {
                    case K::Weapon:
                        // Weapons, enhancers, wears and taunts count as one piece whatever v says;
                        // blueprints, grenades and the two currencies take their amount from v. An
                        // id the shop does not know still gives an entry, with a null item.
                        entry = {id,        0, KXItemType::WEAPON, find(shop->Weapons(), id),
                                 K::Weapon, 1};
                        break;
                    case K::Enhancer:
                        entry = {id,          0, KXItemType::ENHANCER, find(shop->Enhancers(), id),
                                 K::Enhancer, 1};
                        break;
                    case K::Wear:
                        entry = {id, 0, KXItemType::WEAR, find(shop->Wears(), id), K::Wear, 1};
                        break;
                    case K::Taunt:
                        entry = {id, 0, KXItemType::TAUNT, find(shop->Taunts(), id), K::Taunt, 1};
                        break;
                    case K::Blueprint: {
                        // A blueprint the catalogue does not know leaves the entry without an item.
                        auto bp = shop->GetBlueprintByID(id);
                        // Blueprints take two steps, from id to blueprint to its shop item, and
                        // the first result is tested before it is dereferenced.
                        entry = {id,
                                 0,
                                 KXItemType::BLUEPRINT,
                                 bp ? shop->GetBlueprintItem(*bp) : nullptr,
                                 K::Blueprint,
                                 v};
                        break;
                    }
                    case K::Grenade:
                        entry = {id,         0, KXItemType::GRENADE, find(shop->Grenades(), id),
                                 K::Grenade, v};
                        break;
                    case K::VCur:
                        // The currencies have no shop object, so the item is null by design and
                        // the package type tells the two apart.
                        entry = {id, 0, KXItemType::NONE, nullptr, K::VCur, v};
                        break;
                    case K::RCur:
                        entry = {id, 0, KXItemType::NONE, nullptr, K::RCur, v};
                        break;
                    default:
                        // An unknown type is logged but keeps its place as an entry of type None
                        // with amount 0, so the rest of the pack is still read.
                        engine::Log::Error("[BankSetPack] Unkown ItemType: " + std::to_string(it));
                        entry = {id, 0, KXItemType::NONE, nullptr, K::None, 0};
                        break;
                }
                // Gives the shop item its link back to this pack. It has to happen before the
                // entry is moved into Items on the next line.
                if (entry.Item)
                    entry.Item->SetBankSetRel(shared_from_this());
                Items.push_back(std::move(entry));
            });
        });
    } catch (const std::exception& e) {
        // Entries added before the failure stay in Items, so the pack may be shorter than its
        // text. The last argument wraps the text as an object under "items" for the report.
        ExceptionAnalytic::Instance()->AddException(
            "[BankSetPack.FindShopItems(string={0})] {1} {2}", il, e.what(),
            "{\"items\":" + il + "}");
    }
}

// Takes the player's level at the time of the call, so the answer follows a level gained since the
// catalogue was loaded.
bool BankSetPack::IsLocked() const {
    return IsLocked(LocalUser::Level());
}

// Loads on first request and then reuses the texture. The path comes from the id: pack 7 uses
// Pack_7 here and Pack_7_big for the large icon.
std::shared_ptr<const engine::Texture> BankSetPack::Ico() {
    if (!_ico)
        _ico = engine::Resources::LoadTexture(_icoFileName);
    return _ico;
}

std::shared_ptr<const engine::Texture> BankSetPack::IcoBig() {
    if (!_icoBig)
        _icoBig = engine::Resources::LoadTexture(_icoBigFileName);
    return _icoBig;
}

// Clears both pointers after unloading, so a later Ico or IcoBig loads the texture again instead
// of returning the unloaded one.
void BankSetPack::UnloadIcons() {
    for (auto* icon : {&_ico, &_icoBig}) {
        if (*icon)
            engine::Resources::UnloadAsset(*icon);
        icon->reset();
    }
}

std::string BankSetPack::ToString() const {
    return game::FormatComposite(
        "[BankSetPack] ID={0}, LevelMin={1}, LevelMax={2}, Order={3}, Items={4}", ID, LevelMin,
        LevelMax, Order, static_cast<int32_t>(Items.size()));
}

// [SECTION] the other offers

BankMoneyPack::BankMoneyPack(const JSON::JSON_BankMoneyPackageBase& r)
    : ID(r.i),
      NeedLevel(r.l),
      Discount(r.d),
      IsHit(r.p == 1),
      ShopCost(r.sc),
      RewardCost(r.rsc),
      PrevShopCost(r.psc),
      PrevRewardShopCost(r.prsc) {}

bool BankMoneyPack::IsLocked() const {
    return IsLocked(LocalUser::Level());
}

// e is compared with 1, so other numbers leave the gem pack disabled. The costs come from rsc and
// prsc, which are what the pack gives, not its price.
BankGemPack::BankGemPack(const JSON::JSON_BankGemPackageBase& r)
    : ID(r.i),
      SystemName(r.sn),
      Order(r.o),
      IsEnable(r.e == 1),
      GaveCost(r.rsc),
      PrevGaveCost(r.prsc),
      Discount(r.d),
      IsHit(r.p) {}

BankPremium::BankPremium(const JSON::JSON_BankPremium& r)
    : ID(r.i), Order(r.o), Enabled(r.e), Cost(r.sc), PrevCost(r.psc), Discount(r.d), IsHit(r.p) {}
