// [SECTION] helpers      numbers of answers and save tables, texts
// [SECTION] records      weapon, mode and map records
// [SECTION] the record   filling from an answer and adding a save

#include "game/progression/user_rating_advanced.h"

#include <algorithm>
#include <charconv>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/saturating.h"
#include "engine/localization/localization.h"
#include "engine/settings/settings.h"
#include "game/foundation/language_manager.h"
#include "game/matchmaking/map.h"
#include "game/matchmaking/map_list.h"
#include "game/profile/local_user.h"
#include "game/profile/weapon.h"
#include "game/profile/wear.h"
#include "game/shop/shop_manager.h"
#include "game/social/bad_world_filter.h"
#include "game/social/clan.h"

namespace json = engine::json;
using engine::realtime::Table;

// [SECTION] helpers

namespace {

// Builds a player's statistics record from two sources that share short keys: the web API's JSON
// answer, read through Num, and the realtime tables of a battle save, read through SaveNum and
// SaveText. Update replaces the totals and lists by way of Reset, ReadProfile, ReadTotals and the
// weapon, mode and map constructors. The Add...Stat methods then put a save's gains on top,
// matching entries by weapon id, mode or map name. Lists are sorted after they are filled or added
// to, weapons by kills and the other two by played time, highest first.
template <class T>
T Num(const nlohmann::json& o, const char* key, const json::Context& ctx) {
    return json::ReadOr<T>(o, key, T{0}, ctx);
}

template <class T>
T SaveNum(const Table& table, const char* key) {
    // An absent key and a value TryNumber cannot give as T both read as 0, so a save that leaves a
    // counter out adds nothing to it.
    if (const auto* v = table.Find(key))
        if (auto n = v->TryNumber<T>())
            return *n;
    return T{0};
}

std::string SaveText(const Table& table, const char* key, const char* fallback) {
    // Only a real string counts; a number under the key is not converted and gives the fallback.
    if (const auto* v = table.Find(key))
        if (const auto* s = v->If<std::string>())
            return *s;
    return fallback;
}

// A shot count of 0 gives no accuracy, whatever the hits say.
float AccuracyOf(int64_t hit, int64_t shot) {
    if (hit == 0 || shot <= 0)
        return 0.0f;
    // Divided in double because the counts are 64-bit and a float would drop digits of large ones
    // first. 30 hits of 120 shots give 0.25 * 100 = 25.
    return static_cast<float>(static_cast<double>(hit) / static_cast<double>(shot) * 100.0);
}

void Replace(std::string& text, std::string_view what, const std::string& with) {
    // The search resumes behind the inserted text, so a replacement that contains the placeholder
    // is not found again and the loop ends. The placeholder must not be empty, as an empty one
    // matches at every position.
    for (size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// Null when the shop has no weapon with this id; callers use that to leave such weapons out.
std::shared_ptr<Weapon> CatalogueWeapon(int32_t id) {
    for (const auto& w : ShopManager::Instance()->Weapons())
        if (w->ItemID() == id)
            return w;
    return nullptr;
}

// Each wear slot has a catalogue list of its own, so the caller picks the list and an id is looked
// up in that slot only.
std::shared_ptr<Wear> CatalogueWear(const std::vector<std::shared_ptr<Wear>>& list, int32_t id) {
    for (const auto& w : list)
        if (w->ItemID() == id)
            return w;
    return nullptr;
}

const nlohmann::json& RequireObject(const nlohmann::json& value, const char* failure) {
    if (!value.is_object())
        throw StatisticFormatError(failure);
    // Hands back the reference it was given, so the result is valid only as long as the caller's
    // value.
    return value;
}

// A member holding JSON in text; nothing when absent, not a text or empty.
std::optional<nlohmann::json> EmbeddedJson(const nlohmann::json& sa, const char* key,
                                           const json::Context& ctx) {
    // These members are whole JSON documents written as text inside the outer one, so they need a
    // second parse before they can be read.
    const auto it = sa.find(key);
    if (it == sa.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
        return std::nullopt;
    return json::Parse(it->get_ref<const std::string&>(), ctx.Member(key));
}

}  // namespace

namespace GameLogic::JSON {

JSON_WeaponSlot JSON_WeaponSlot::Read(const nlohmann::json& value, const json::Context& ctx) {
    const auto& o = json::AsObject(value, ctx);
    JSON_WeaponSlot r;
    // A slot missing from the answer falls back to 0, which ReadProfile takes as an empty slot.
    r.id1 = Num<int32_t>(o, "id1", ctx);
    r.id2 = Num<int32_t>(o, "id2", ctx);
    r.id3 = Num<int32_t>(o, "id3", ctx);
    r.id4 = Num<int32_t>(o, "id4", ctx);
    r.id5 = Num<int32_t>(o, "id5", ctx);
    r.id6 = Num<int32_t>(o, "id6", ctx);
    r.id7 = Num<int32_t>(o, "id7", ctx);
    return r;
}

JSON_WearSlot JSON_WearSlot::Read(const nlohmann::json& value, const json::Context& ctx) {
    const auto& o = json::AsObject(value, ctx);
    JSON_WearSlot r;
    // 0 marks an empty slot here too. Each field must end up beside its own catalogue list in
    // ReadProfile.
    r.hat = Num<int32_t>(o, "hat", ctx);
    r.head = Num<int32_t>(o, "head", ctx);
    r.mask = Num<int32_t>(o, "mask", ctx);
    r.gloves = Num<int32_t>(o, "gloves", ctx);
    r.shirt = Num<int32_t>(o, "shirt", ctx);
    r.pants = Num<int32_t>(o, "pants", ctx);
    r.boots = Num<int32_t>(o, "boots", ctx);
    r.backpack = Num<int32_t>(o, "backpack", ctx);
    r.other = Num<int32_t>(o, "other", ctx);
    return r;
}

}  // namespace GameLogic::JSON

// [SECTION] records

UserRatingWeapon::UserRatingWeapon(const nlohmann::json& value) {
    // Tested before any member is read. An element that is not an object throws, and as Update
    // catches nothing, that ends the whole fill and not just this entry.
    const auto& o = RequireObject(value, "UserRatingWeapon::UserRatingWeapon unkown data format");
    const json::Context ctx("the weapon statistics");
    // Made from the answer's wid, wt and sn alone, without asking the catalogue; Update later
    // tests the id against the shop.
    _weapon = std::make_shared<::Weapon>(Num<int32_t>(o, "wid", ctx),
                                         static_cast<WeaponType>(Num<int32_t>(o, "wt", ctx)),
                                         json::ReadOr(o, "sn", "", ctx));
    _kill = Num<int64_t>(o, "k", ctx);
    _headShot = Num<int32_t>(o, "hs", ctx);
    _nutsShot = Num<int32_t>(o, "ns", ctx);
    _shot = Num<int64_t>(o, "sh", ctx);
    _hit = Num<int64_t>(o, "hi", ctx);
    // Has to follow _hit and _shot, from which it is worked out.
    _accuracy = AccuracyOf(_hit, _shot);
}

UserRatingWeapon::UserRatingWeapon(const Table& table) {
    // Used by AddWeaponStat for a weapon the record has no entry for yet: the save's counts become
    // the starting values.
    _weapon = std::make_shared<::Weapon>(SaveNum<int32_t>(table, "wid"),
                                         static_cast<WeaponType>(SaveNum<int32_t>(table, "wt")),
                                         SaveText(table, "sn", ""));
    _kill = SaveNum<int64_t>(table, "k");
    _headShot = SaveNum<int32_t>(table, "hs");
    _nutsShot = SaveNum<int32_t>(table, "ns");
    _shot = SaveNum<int32_t>(table, "sh");
    _hit = SaveNum<int32_t>(table, "hi");
    _accuracy = AccuracyOf(_hit, _shot);
}

void UserRatingWeapon::AddFromDictionary(const Table& table) {
    // A save holds gains, not totals: 40 kills and a k of 3 make 43. The weapon itself is not read
    // again, since the caller has matched the entry by wid.
    engine::AddGain(_kill, SaveNum<int64_t>(table, "k"));
    engine::AddGain(_headShot, SaveNum<int32_t>(table, "hs"));
    engine::AddGain(_nutsShot, SaveNum<int32_t>(table, "ns"));
    engine::AddGain(_shot, SaveNum<int32_t>(table, "sh"));
    engine::AddGain(_hit, SaveNum<int32_t>(table, "hi"));
}

UserRatingGameMode::UserRatingGameMode(const nlohmann::json& value) {
    const auto& o =
        RequireObject(value, "UserRatingGameMode::UserRatingGameMode unkown data format");
    const json::Context ctx("the mode statistics");
    // The number is cast to MODE as it stands; an absent m falls back to 0.
    _mode = static_cast<MapMode::MODE>(Num<uint8_t>(o, "m", ctx));
    _win = Num<int32_t>(o, "w", ctx);
    _lose = Num<int32_t>(o, "l", ctx);
    _playedTime = Num<int64_t>(o, "pt", ctx);
    // The text is stored and not formed when asked for, so every change of _playedTime has to be
    // followed by this call.
    _playedTimeString = UserRatingAdvanced::RecordPlayedTimeText(_playedTime);
}

UserRatingGameMode::UserRatingGameMode(const Table& table) {
    _mode = static_cast<MapMode::MODE>(SaveNum<uint8_t>(table, "m"));
    _win = SaveNum<int32_t>(table, "w");
    _lose = SaveNum<int32_t>(table, "l");
    _playedTime = SaveNum<int64_t>(table, "pt");
    _playedTimeString = UserRatingAdvanced::RecordPlayedTimeText(_playedTime);
}

void UserRatingGameMode::AddFromDictionary(const Table& table) {
    // The mode stays as it is, because AddGameModeStat has already picked this entry by it.
    engine::AddGain(_win, SaveNum<int32_t>(table, "w"));
    engine::AddGain(_lose, SaveNum<int32_t>(table, "l"));
    engine::AddGain(_playedTime, SaveNum<int64_t>(table, "pt"));
    // Comes after the gain so that the text shows the new sum: 50 minutes plus 20 give 70, which
    // is formatted as 1 hour and 10 minutes.
    _playedTimeString = UserRatingAdvanced::RecordPlayedTimeText(_playedTime);
}

UserRatingMap::UserRatingMap(const nlohmann::json& value) {
    const auto& o = RequireObject(value, "UserRatingMap::UserRatingMap unkown data format");
    const json::Context ctx("the map statistics");
    _systemName = json::ReadOr(o, "n", "", ctx);
    // Needs _systemName to be set first, as that is the lookup key.
    _map = MapList::Instance()->GetMap(_systemName);
    _win = Num<int32_t>(o, "w", ctx);
    _lose = Num<int32_t>(o, "l", ctx);
    _playedTime = Num<int64_t>(o, "pt", ctx);
    _playedTimeString = UserRatingAdvanced::RecordPlayedTimeText(_playedTime);
}

UserRatingMap::UserRatingMap(const Table& table) {
    // A save without a name gets the text null as its name, the same fallback AddMapStat searches
    // with; the two must stay equal.
    _systemName = SaveText(table, "n", "null");
    _map = MapList::Instance()->GetMap(_systemName);
    _win = SaveNum<int32_t>(table, "w");
    _lose = SaveNum<int32_t>(table, "l");
    _playedTime = SaveNum<int64_t>(table, "pt");
    _playedTimeString = UserRatingAdvanced::RecordPlayedTimeText(_playedTime);
}

void UserRatingMap::AddFromDictionary(const Table& table) {
    // Wins, losses and minutes grow by the save's gains, while the name and the map found for it
    // stay as they were.
    engine::AddGain(_win, SaveNum<int32_t>(table, "w"));
    engine::AddGain(_lose, SaveNum<int32_t>(table, "l"));
    engine::AddGain(_playedTime, SaveNum<int64_t>(table, "pt"));
    _playedTimeString = UserRatingAdvanced::RecordPlayedTimeText(_playedTime);
}

// [SECTION] the record

std::string UserRatingAdvanced::TotalPlayedTimeText(int64_t minutes) {
    // The limit itself still takes the text without hours: 60 is shown as 60 minutes, 61 as 1 hour
    // and 1 minute.
    if (minutes <= 60) {
        std::string text = engine::Localization::GetText("Gui/txtTimeM");
        Replace(text, "{minutes}", std::to_string(minutes));
        return text;
    }
    std::string text = engine::Localization::GetText("Gui/txtTimeHM");
    // For 125 minutes the rest is 125 % 60 = 5 and the hours are (125 - 5) / 60 = 2. Placeholders
    // are replaced by name, so a translation may put them in either order.
    Replace(text, "{hours}", std::to_string((minutes - minutes % 60) / 60));
    Replace(text, "{minutes}", std::to_string(minutes % 60));
    return text;
}

std::string UserRatingAdvanced::RecordPlayedTimeText(int64_t minutes) {
    const auto* language = LanguageManager::Instance();
    // Splits at the same limit as TotalPlayedTimeText, but fills numbered places: for 135 minutes
    // {0} gets 2 and {1} gets 15.
    if (minutes > 60)
        return language->GetTextFormat("{0} h {1} min", (minutes - minutes % 60) / 60,
                                       minutes % 60);
    return language->GetTextFormat("{0} min.", minutes);
}

UserRatingAdvanced::UserRatingAdvanced(const nlohmann::json& answer, bool isLocal) {
    // A first fill and a later refresh take the same path, so a field added to Update is covered
    // in both cases.
    Update(answer, isLocal);
}

void UserRatingAdvanced::Reset() {
    // Lets Update start from nothing: a totals or list block missing from the new answer leaves
    // zeros and empty lists, not the figures of the answer before. A new counter has to be added
    // here as well.
    _kill = _death = _headShot = _nutsShot = _playedTime = _killAssist = 0;
    _suicide = 0;
    _win = _lose = 0;
    _deathHeadShot = _deathNutsShot = _domination = _revenge = 0;
    _maxDomination = _maxRevenge = 0;
    _shot = _hit = 0;
    _accuracy = 0;
    // Without totals the text is a bare 0 with no unit; ReadTotals replaces it as soon as the
    // answer brings them.
    _playedTimeString = "0";
    _weaponStat.clear();
    _gameModeStat.clear();
    _mapStat.clear();
}

void UserRatingAdvanced::ReadProfile(const nlohmann::json& answer, bool isLocal) {
    const json::Context ctx("the statistics answer");
    // For the signed-in player the game's own profile wins and the answer's info block is not
    // read. For anyone else the info block is the source, and the name goes through the word
    // filter before it is stored.
    if (isLocal) {
        SetPlayer(LocalUser::UserID(), LocalUser::Level(), LocalUser::Name().value_or(""));
        _exp = LocalUser::Exp();
        _minExp = LocalUser::MinExp();
        _maxExp = LocalUser::MaxExp();
    } else if (const auto* info = json::ObjectOr(answer, "info", ctx)) {
        const auto at = ctx.Member("info");
        // The JSON reader has decoded the name's escapes already.
        SetPlayer(Num<int32_t>(*info, "u_id", at), Num<int16_t>(*info, "lvl", at),
                  BadWorldFilter::CheckLite(json::ReadOr(*info, "un", "", at)));
        if (const auto* exp = json::ObjectOr(*info, "exp", at)) {
            const auto e = at.Member("exp");
            _exp = Num<int32_t>(*exp, "cur", e);
            _minExp = Num<int32_t>(*exp, "min", e);
            _maxExp = Num<int32_t>(*exp, "max", e);
        }
    }
    // The signed-in player's equipment is the profile's own; until the
    // profile shares its slots, the answer's ids stand for it.
    _weapons.clear();
    // The list was emptied just before, so a repeated Update does not double it, and an answer
    // without weap leaves it empty.
    if (const auto* weap = json::ObjectOr(answer, "weap", ctx)) {
        const auto slot = GameLogic::JSON::JSON_WeaponSlot::Read(*weap, ctx.Member("weap"));
        // Keeps the slot order but not the slot numbers: empty slots and ids the shop does not
        // know leave no gap. Slots 12, 0, 15 with both weapons known give a list of two, so an
        // index into _weapons does not tell the slot.
        for (int32_t id : {slot.id1, slot.id2, slot.id3, slot.id4, slot.id5, slot.id6, slot.id7})
            if (id != 0)
                if (auto weapon = CatalogueWeapon(id))
                    _weapons.push_back(std::move(weapon));
    }
    _wears.clear();
    if (const auto* view = json::ObjectOr(answer, "view", ctx)) {
        const auto v = GameLogic::JSON::JSON_WearSlot::Read(*view, ctx.Member("view"));
        const auto* shop = ShopManager::Instance();
        // Pairs each worn id with the address of the catalogue list for its slot, so no list is
        // copied. An id put beside the wrong list would not be found, or would find another item.
        const std::pair<int32_t, const std::vector<std::shared_ptr<Wear>>*> worn[] = {
            {v.hat, &shop->WearHats()},     {v.head, &shop->WearHeads()},
            {v.mask, &shop->WearMasks()},   {v.gloves, &shop->WearGloves()},
            {v.shirt, &shop->WearShirts()}, {v.pants, &shop->WearPants()},
            {v.boots, &shop->WearBoots()},  {v.backpack, &shop->WearBackPacks()},
            {v.other, &shop->WearOthers()}};
        // As with the weapons, empty slots and unknown ids are left out, so a position in _wears
        // does not tell which slot it came from.
        for (const auto& [id, list] : worn)
            if (id != 0)
                if (auto wear = CatalogueWear(*list, id))
                    _wears.push_back(std::move(wear));
    }
}

void UserRatingAdvanced::ReadTotals(const nlohmann::json& u) {
    const json::Context ctx("the statistics totals");
    const auto& o = json::AsObject(u, ctx);
    // AddPlayerStat reads its gains under these same short keys, so a renamed key has to be
    // changed in both places.
    _kill = Num<int64_t>(o, "k", ctx);
    _death = Num<int64_t>(o, "d", ctx);
    _killAssist = Num<int64_t>(o, "ka", ctx);
    _suicide = Num<int32_t>(o, "s", ctx);
    _headShot = Num<int64_t>(o, "hs", ctx);
    _nutsShot = Num<int64_t>(o, "ns", ctx);
    _playedTime = Num<int64_t>(o, "pt", ctx);
    _win = Num<uint32_t>(o, "w", ctx);
    _lose = Num<uint32_t>(o, "l", ctx);
    _deathHeadShot = Num<int64_t>(o, "dhs", ctx);
    _deathNutsShot = Num<int64_t>(o, "dns", ctx);
    _domination = Num<int64_t>(o, "do", ctx);
    _revenge = Num<int64_t>(o, "re", ctx);
    _maxDomination = Num<int32_t>(o, "mdo", ctx);
    _maxRevenge = Num<int32_t>(o, "mre", ctx);
    _shot = Num<int64_t>(o, "sh", ctx);
    _hit = Num<int64_t>(o, "hi", ctx);
    // The derived values come last because they use fields read above: 50 hits of 400 shots make
    // an accuracy of 12.5.
    _accuracy = AccuracyOf(_hit, _shot);
    _playedTimeString = TotalPlayedTimeText(_playedTime);
}

void UserRatingAdvanced::Update(const nlohmann::json& answer, bool isLocal) {
    const json::Context ctx("the statistics answer");
    // Called for its check alone, and before Reset, so that the old figures are not wiped for an
    // answer of the wrong shape.
    json::AsObject(answer, ctx);
    Reset();
    ReadProfile(answer, isLocal);
    if (const auto* cl = json::ObjectOr(answer, "cl", ctx)) {
        const auto at = ctx.Member("cl");
        if (auto v = json::ReadOptional<int32_t>(*cl, "cid", at))
            _clanID = *v;
        if (auto v = json::ReadOptional<std::string>(*cl, "n", at))
            _clanName = *v;
        if (auto v = json::ReadOptional<std::string>(*cl, "t", at))
            _clanTag = *v;
        if (auto v = json::ReadOptional<std::string>(*cl, "tc", at))
            _clanTagColor = *v;
        if (auto v = json::ReadOptional<int32_t>(*cl, "fid", at))
            _clanFounderID = *v;
    }
    const auto sa = answer.find("sA");
    // Each of wd, ud, md and mad is JSON in text and is taken on its own: one that is absent,
    // empty or of another type is passed over and the rest are still read.
    if (sa != answer.end() && sa->is_object()) {
        const auto at = ctx.Member("sA");
        if (auto wd = EmbeddedJson(*sa, "wd", at); wd && wd->is_array()) {
            for (const auto& element : *wd) {
                // A null element is tolerated and skipped; any other element that is not an object
                // makes the constructor throw.
                if (element.is_null())
                    continue;
                UserRatingWeapon record(element);
                // Weapons the shop catalogue does not hold are left out of the list. The lookup is
                // only a test: the record keeps the weapon object it built from the answer.
                if (CatalogueWeapon(record.Weapon()->ItemID()))
                    _weaponStat.push_back(std::move(record));
            }
            SortWeapons();
        }
        if (auto ud = EmbeddedJson(*sa, "ud", at); ud && ud->is_object())
            ReadTotals(*ud);
        if (auto md = EmbeddedJson(*sa, "md", at); md && md->is_array()) {
            for (const auto& element : *md)
                if (!element.is_null())
                    _gameModeStat.emplace_back(element);
            SortModes();
        }
        if (auto mad = EmbeddedJson(*sa, "mad", at); mad && mad->is_array()) {
            for (const auto& element : *mad)
                if (!element.is_null())
                    _mapStat.emplace_back(element);
            SortMaps();
        }
    }
    if (const auto vk = answer.find("vk"); vk != answer.end() && vk->is_string()) {
        const auto& text = vk->get_ref<const std::string&>();
        uint64_t id = 0;
        // from_chars needs no terminator or locale and reports both where it stopped and whether
        // the value fitted, which the next test relies on.
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
        // The whole text has to be a number above 0. For 123abc the parse ends before the last
        // character, a value past 64 bits sets ec, and 0 is turned down. The text 123 gives the
        // prefix followed by 123.
        if (!text.empty() && ec == std::errc() && end == text.data() + text.size() && id != 0)
            _socialUrl =
                engine::Settings::GetString(VK_PROFILE_PREFIX_SETTING, DEFAULT_VK_PROFILE_PREFIX) +
                std::to_string(id);
    }
    // With no deaths the kills themselves are the ratio, which avoids a division by zero: 7 kills
    // and 0 deaths give 7, 10 kills and 4 deaths give 2.5. Both sides are cast first, or the
    // fraction would be lost.
    _kd = _death >= 1 ? static_cast<float>(_kill) / static_cast<float>(_death)
                      : static_cast<float>(_kill);
    // Set at the very end, so a first fill that throws halfway never gets here. StatisticManager
    // tells filled entries from waiting ones by this state.
    _ready = true;
}

void UserRatingAdvanced::SortWeapons() {
    // Most kills first. The sort is stable, so weapons with equal kills keep the order they
    // already had and do not swap places from one update to the next.
    std::stable_sort(_weaponStat.begin(), _weaponStat.end(),
                     [](const auto& a, const auto& b) { return a.Kill() > b.Kill(); });
}

void UserRatingAdvanced::SortModes() {
    // Longest played first; modes with equal time keep their order.
    std::stable_sort(_gameModeStat.begin(), _gameModeStat.end(),
                     [](const auto& a, const auto& b) { return a.PlayedTime() > b.PlayedTime(); });
}

void UserRatingAdvanced::SortMaps() {
    // The same order as for the modes, longest played first, with ties left as they stood.
    std::stable_sort(_mapStat.begin(), _mapStat.end(),
                     [](const auto& a, const auto& b) { return a.PlayedTime() > b.PlayedTime(); });
}

void UserRatingAdvanced::AddWeaponStat(const engine::realtime::ObjectArray* tables) {
    if (!tables)
        return;
    for (const auto& value : *tables) {
        // The array can hold values of other kinds; those are passed over without giving up the
        // rest of the save.
        const auto* table = value.If<Table>();
        if (!table)
            continue;
        const int32_t id = SaveNum<int32_t>(*table, "wid");
        // Searched anew for each table, so a weapon appended by an earlier table of the same save
        // is found, and a second table for it adds up instead of making a duplicate.
        auto it = std::find_if(_weaponStat.begin(), _weaponStat.end(),
                               [id](const auto& w) { return w.Weapon()->ItemID() == id; });
        if (it != _weaponStat.end())
            it->AddFromDictionary(*table);
        else
            _weaponStat.emplace_back(*table);
    }
    // Left until the loop is done, as each gain may change the ranking and one sort covers them
    // all.
    SortWeapons();
}

void UserRatingAdvanced::AddPlayerStat(const Table& t) {
    // A battle's counts: none below zero, none past the counter's top.
    const std::pair<int64_t*, const char*> counts[] = {{&_kill, "k"},
                                                       {&_death, "d"},
                                                       {&_headShot, "hs"},
                                                       {&_nutsShot, "ns"},
                                                       {&_playedTime, "pt"},
                                                       {&_deathHeadShot, "dhs"},
                                                       {&_deathNutsShot, "dns"},
                                                       {&_domination, "do"},
                                                       {&_revenge, "re"},
                                                       {&_shot, "sh"},
                                                       {&_hit, "hi"}};
    // The table above ties each 64-bit counter to its key, so one loop adds them all: 100 kills
    // and a k of 7 make 107. Counters of another type cannot go in that table and are added one by
    // one below.
    for (const auto& [counter, key] : counts)
        engine::AddGain(*counter, SaveNum<int64_t>(t, key));
    engine::AddGain(_suicide, SaveNum<int32_t>(t, "s"));
    engine::AddGain(_win, SaveNum<int64_t>(t, "w"));
    engine::AddGain(_lose, SaveNum<int64_t>(t, "l"));
    // These are bests, not sums: a best of 5 stays 5 when the save says 3 and becomes 8 when it
    // says 8. An absent key reads as 0 and cannot lower a best that is already above it.
    _maxDomination = std::max(_maxDomination, SaveNum<int32_t>(t, "mdo"));
    _maxRevenge = std::max(_maxRevenge, SaveNum<int32_t>(t, "mre"));
    // Has to follow the loop, which is where the battle's pt is added to _playedTime.
    _playedTimeString = TotalPlayedTimeText(_playedTime);
}

void UserRatingAdvanced::AddGameModeStat(const engine::realtime::ObjectArray* tables) {
    if (!tables)
        return;
    for (const auto& value : *tables) {
        const auto* table = value.If<Table>();
        if (!table)
            continue;
        // Read with the same key and type as in the record's constructor, so a mode appended now
        // is matched by the next save that names it.
        const auto mode = static_cast<MapMode::MODE>(SaveNum<uint8_t>(*table, "m"));
        auto it = std::find_if(_gameModeStat.begin(), _gameModeStat.end(),
                               [mode](const auto& m) { return m.Mode() == mode; });
        // Logged before the branch because emplace_back may move the vector's storage, after which
        // the iterator could no longer be compared.
        engine::Log::Info("{}{}",
                          it != _gameModeStat.end() ? "Exist game mode: " : "New game mode: ",
                          static_cast<int32_t>(mode));
        if (it != _gameModeStat.end())
            it->AddFromDictionary(*table);
        else
            _gameModeStat.emplace_back(*table);
    }
    SortModes();
}

void UserRatingAdvanced::AddMapStat(const engine::realtime::ObjectArray* tables) {
    if (!tables)
        return;
    for (const auto& value : *tables) {
        const auto* table = value.If<Table>();
        if (!table)
            continue;
        // The fallback matches the one in the table constructor of UserRatingMap.
        const std::string name = SaveText(*table, "n", "null");
        auto it = std::find_if(_mapStat.begin(), _mapStat.end(), [&name](const auto& m) {
            return m.Map() && m.Map()->SystemName == name;
        });
        if (it != _mapStat.end())
            it->AddFromDictionary(*table);
        else
            _mapStat.emplace_back(*table);
    }
    // The added minutes can change the order, so an index into the list taken before a save may
    // name another map afterwards.
    SortMaps();
}

std::optional<std::string> UserRatingAdvanced::ClanNameWithTag() const {
    // The tag goes first and the name second. Clan decides whether there is any text to show, so
    // callers have to handle an empty result.
    return Clan::FormClanNameWithTag(_clanTag, _clanName);
}
