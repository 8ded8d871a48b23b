// [SECTION] state         players, clans and their members
// [SECTION] signing       the signed texts of the clan server and the game-logic server
// [SECTION] routes        the clan page's actions
// [SECTION] read-outs     info, list and search answers

#include "backend/web_api/clans.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <charconv>
#include <chrono>

#include "backend/web/web_params.h"
#include "backend/web_api/catalogues.h"
#include "backend/web_api/service_lock.h"
#include "engine/core/log.h"
#include "engine/json/json_read.h"

namespace backend {
namespace {

// Keeps clans and their members in memory and answers the clan page from them, writing changes
// through to a store when one is attached. A changing action goes through Register to Act inside
// one store transaction; Act locks the mutex, checks the request, changes the maps, saves, unlocks
// and answers, mostly with a signed text that Verify accepts once. The read-outs build their
// answers under the lock without a transaction. Attach has to run before requests are served,
// since it loads the stored rows and moves the id counters past them. Methods ending in Locked
// expect the caller to hold the mutex.
constexpr std::string_view kPage = "clan";

// Operation codes of the clan server that a signed text names.
enum Op : uint8_t {
    kJoin = 255,
    kAddInvite = 254,
    kAcceptInvite = 253,
    kDeclineInvite = 252,
    kRemove = 251,
    kChangeMemberLevel = 250,
    kLeave = 249,
    kChangeNameTag = 248,
    kChangeDescription = 247,
    kBlueprintRequest = 246,
    kBlueprintDonate = 245,
    kChangeAccess = 244,
    kSetClan = 100,  // the game-logic server's
};

// Event keys.
namespace key {
// The event maps are keyed by these numbers, so two keys with the same value would overwrite each
// other within one event. Sign writes them as decimal names, and Verify accepts names from 0 to
// 255.
enum : uint8_t {
    UserLevel = 104,
    AccessTrophy = 103,
    AccessLevel = 102,
    AccessType = 101,
    Description = 99,
    Name = 98,
    Tag = 97,
    BpId = 96,
    BpRequestId = 95,
    BpMaxCount = 94,
    BpCount = 93,
    MemberId = 92,
    MemberLevel = 91,
    Trophy = 90,
    InvitedId = 89,
    InviterId = 88,
    ClanId = 1,
};
}  // namespace key

// Ranks are compared by size, so their order carries the rights: a check such as myRank < kAdmin
// lets both 4 and 5 through. Act uses 0 for a player outside the clan, which fails these checks.
constexpr int32_t kUser = 2;
constexpr int32_t kModer = 3;
constexpr int32_t kAdmin = 4;
constexpr int32_t kOwner = 5;
// Becomes the max of a new blueprint request; the request closes once donations add up to it.
constexpr int32_t kBlueprintsAskedFor = 5;

std::optional<int32_t> IntParam(std::string_view text) {
    return ParseInt(text);
}

// Changes ASCII A to Z and leaves other bytes alone, so multi-byte UTF-8 sequences stay whole.
// Names and tags are compared through it: "Wolf" and "WOLF" count as the same, while Cyrillic
// letters still differ by case.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Reads the code point at `i` and moves past it; false for a sequence that
// is not UTF-8 (cut, overlong, out of range or a surrogate).
bool NextCodePoint(std::string_view text, size_t& i, uint32_t& cp) {
    // The caller guarantees i < text.size(); this read is not checked. On failure i stays where it
    // was, though cp may already hold part of a value.
    const auto b = static_cast<unsigned char>(text[i]);
    size_t extra = 0;
    // The lead byte's high bits give the number of bytes that follow, and its low bits start the
    // value. E2 80 99 starts with 0x02 and two more bytes: 0x02 << 6 | 0x00 is 0x80, then 0x80 <<
    // 6 | 0x19 is 0x2019.
    if (b < 0x80) {
        cp = b;
    } else if ((b & 0xE0) == 0xC0) {
        cp = b & 0x1Fu;
        extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
        cp = b & 0x0Fu;
        extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
        cp = b & 0x07u;
        extra = 3;
    } else {
        // A continuation byte (80 to BF) or F8 and above cannot start a sequence.
        return false;
    }
    // The last byte needed is at i + extra, so that index must lie inside the text or the loop
    // below would read past its end.
    if (i + extra >= text.size() && extra > 0)
        return false;
    for (size_t k = 1; k <= extra; ++k) {
        const auto c = static_cast<unsigned char>(text[i + k]);
        if ((c & 0xC0) != 0x80)
            return false;
        cp = (cp << 6) | (c & 0x3Fu);
    }
    // Smallest value that needs each length, indexed by the number of extra bytes. C0 80 decodes
    // to 0 with one extra byte, which is below 0x80 and so refused as overlong; otherwise one
    // character could be spelled in several ways.
    static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return false;
    i += extra + 1;
    return true;
}

// Valid UTF-8 without control characters (C0, DEL, C1): what a clan's
// name and tag may hold. Other texts must at least be valid UTF-8, or the
// clan could be neither stored nor sent.
bool ValidUtf8(std::string_view text, bool allowControls) {
    size_t i = 0;
    uint32_t cp = 0;
    while (i < text.size()) {
        if (!NextCodePoint(text, i, cp))
            return false;
        if (!allowControls && (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)))
            return false;
    }
    return true;
}

// UTF-16 units of a valid UTF-8 text, as the client counts lengths.
size_t Characters(std::string_view text) {
    size_t units = 0;
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        // Continuation bytes are skipped, so one lead byte counts per code point. Leads from F0 up
        // start code points above U+FFFF, which take a surrogate pair in UTF-16 and so count as 2.
        if ((b & 0xC0) != 0x80)
            units += b >= 0xF0 ? 2 : 1;
    }
    return units;
}

// The client's set for names (with the blank) and tags: Latin letters,
// Cyrillic U+0410 to U+044F (not U+0401 or U+0451), digits, U+2019, the
// hyphen and the underscore.
bool AllowedClanText(std::string_view text, bool blank) {
    size_t i = 0;
    uint32_t cp = 0;
    while (i < text.size()) {
        if (!NextCodePoint(text, i, cp))
            return false;
        const bool ok = (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') ||
                        (cp >= '0' && cp <= '9') || cp == '-' || cp == '_' ||
                        (blank && cp == ' ') || (cp >= 0x0410 && cp <= 0x044F) || cp == 0x2019;
        if (!ok)
            return false;
    }
    return true;
}

// The client's checks of a name and tag, in its order; 0 when both pass.
int32_t NameAndTagCode(const std::string& name, const std::string& tag) {
    // Encoding is checked before length because Characters counts correctly only for valid UTF-8.
    // A bad encoding and a forbidden character give the same code, while "Ab" with its 2 units
    // gives kNameLength. The tag is looked at once the name has passed.
    if (!ValidUtf8(name, false))
        return Clans::kName;
    if (Characters(name) < 3 || Characters(name) > 16)
        return Clans::kNameLength;
    if (!AllowedClanText(name, true))
        return Clans::kName;
    if (!ValidUtf8(tag, false))
        return Clans::kTag;
    if (Characters(tag) < 3 || Characters(tag) > 4)
        return Clans::kTagLength;
    if (!AllowedClanText(tag, false))
        return Clans::kTag;
    return 0;
}

// Control characters are let through here, so a description may hold line breaks. The 10 to 500
// range is in UTF-16 units, which also refuses an empty description.
bool ValidDesc(std::string_view desc) {
    return ValidUtf8(desc, true) && Characters(desc) >= 10 && Characters(desc) <= 500;
}

std::string Base64(std::string_view bytes) {
    // Four characters for every three bytes begun: 32 bytes give 4 * (34 / 3) = 44.
    // EVP_EncodeBlock also writes a closing NUL, which lands on the string's own terminator.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(std::max(n, 0)));
    return out;
}

std::optional<std::string> Unbase64(std::string_view text) {
    // Padded base64 comes in groups of four characters. An empty text is refused as well, so a
    // signed text lacking either half fails in Verify.
    if (text.empty() || text.size() % 4 != 0)
        return std::nullopt;
    std::string out(3 * text.size() / 4, '\0');
    // The returned length counts padding as decoded zero bytes: a 32-byte digest is 44 characters
    // ending in one '=', and 33 comes back for it.
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0)
        return std::nullopt;
    size_t padding = 0;
    for (size_t i = text.size(); i > 0 && text[i - 1] == '='; --i)
        ++padding;
    out.resize(static_cast<size_t>(n) - padding);
    return out;
}

// Returns the raw SHA-256 digest of 32 bytes, not hex. It can contain zero bytes, so the string is
// built with the explicit length.
std::string Hmac(std::string_view secret, std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
         reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest, &length);
    return std::string(reinterpret_cast<const char*>(digest), length);
}

// The stored form of a clan. Members, requests and blueprints are saved as plain arrays without
// field names, so RowFrom depends on the order written here; changing the order on one side would
// misread clans already stored.
Json RowJson(const ClanRow& c) {
    Json members = Json::array();
    for (const ClanMemberRow& m : c.members)
        members.push_back({m.userId, m.rank});
    Json requests = Json::array();
    for (const ClanRequestRow& q : c.requests)
        requests.push_back({q.userId, q.inviterId, q.time});
    Json blueprints = Json::array();
    for (const BlueprintRequestRow& b : c.blueprints) {
        Json donated = Json::array();
        for (const auto& [user, count] : b.donated)
            donated.push_back({user, count});
        blueprints.push_back({b.id, b.userId, b.blueprintId, b.count, b.max, b.time, donated});
    }
    return {{"id", c.id},
            {"founder", c.founder},
            {"name", c.name},
            {"tag", c.tag},
            {"tagColor", c.tagColor},
            {"desc", c.desc},
            {"level", c.level},
            {"access", c.access},
            {"minLevel", c.minLevel},
            {"minTrophies", c.minTrophies},
            {"maxMembers", c.maxMembers},
            {"members", members},
            {"requests", requests},
            {"blueprints", blueprints}};
}

// Uses at(), which throws on a missing name or index, and Attach then skips that clan. A new field
// read with at() would therefore drop every clan stored before the field existed; it needs a
// default instead.
ClanRow RowFrom(const Json& j) {
    ClanRow c;
    c.id = j.at("id");
    c.founder = j.at("founder");
    c.name = j.at("name");
    c.tag = j.at("tag");
    c.tagColor = j.at("tagColor");
    c.desc = j.at("desc");
    c.level = j.at("level");
    c.access = j.at("access");
    c.minLevel = j.at("minLevel");
    c.minTrophies = j.at("minTrophies");
    c.maxMembers = j.at("maxMembers");
    for (const Json& m : j.at("members"))
        c.members.push_back({m.at(0), m.at(1)});
    for (const Json& q : j.at("requests"))
        c.requests.push_back({q.at(0), q.at(1), q.at(2)});
    for (const Json& b : j.at("blueprints")) {
        BlueprintRequestRow row{b.at(0), b.at(1), b.at(2), b.at(3), b.at(4), b.at(5), {}};
        for (const Json& d : b.at(6))
            row.donated[d.at(0)] = d.at(1);
        c.blueprints.push_back(std::move(row));
    }
    return c;
}

Json PlayerJson(const ClanPlayer& p) {
    return {{"level", p.level},
            {"trophies", p.trophies},
            {"usedInvitations", p.usedInvitations},
            {"nextBlueprintRequest", p.nextBlueprintRequest},
            {"createdClan", p.createdClan}};
}

// Fills ClanPlayer by position, so this order has to match the order of the struct's fields. Level
// and trophies swapped in the struct would be swapped silently here too.
ClanPlayer PlayerFrom(const Json& j) {
    return {j.at("level"), j.at("trophies"), j.at("usedInvitations"), j.at("nextBlueprintRequest"),
            j.at("createdClan")};
}

}  // namespace

// [SECTION] state

ClanRules ClanRulesOf(const Json& base) {
    // Starts from the default rules, and an entry missing from the configuration leaves its
    // default in place. Entry 112 is the level needed to create a clan, 110 the creation price and
    // 111 the rename price.
    ClanRules rules;
    if (const auto level = FrontConfigNumber(base, 112))
        rules.minLevelToCreate = *level;
    for (auto [id, cost] :
         {std::pair{110, &rules.creationCost}, std::pair{111, &rules.renameCost}}) {
        const auto text = FrontConfigText(base, id);
        if (!text)
            continue;
        // Read as the client reads it, so that what it shows is what is taken;
        // a text it cannot read is no price there either.
        try {
            const engine::json::Context ctx("the clan price");
            // The price is itself a JSON text inside the configuration: {"vcur": 500} becomes 500
            // money and 0 gems. Negative amounts are raised to 0.
            const Json price = engine::json::Parse(*text, ctx);
            if (!price.is_object())
                continue;
            cost->money = std::max(engine::json::ReadOr<int32_t>(price, "vcur", 0, ctx), 0);
            cost->gems = std::max(engine::json::ReadOr<int32_t>(price, "rcur", 0, ctx), 0);
        } catch (const engine::json::Error&) {
            *cost = Wallet{};
        }
    }
    return rules;
}

// Act calls this function anew for each creation and rename, so changed prices apply at once. It
// runs with the clans' mutex held and should not call back into this class.
void Clans::SetRules(std::function<ClanRules()> rules) {
    const ServiceLock lock(store_, mutex_);
    rules_ = std::move(rules);
}

// With a store attached the profile's level counts, and the level kept in players_ is not
// consulted. An unknown player without a store gets the default level of ClanPlayer.
int32_t Clans::LevelOf(uint32_t userId) const {
    if (store_)
        return store_->Profile(userId).level;
    const auto it = players_.find(userId);
    return it != players_.end() ? it->second.level : ClanPlayer{}.level;
}

// Takes the whole price or nothing. A free price succeeds even without a store, while a real price
// without a store is refused because there is no wallet to take it from. Callers make it their
// last check, so a refused action costs nothing.
bool Clans::Charge(uint32_t userId, const Wallet& price) {
    if (price.money <= 0 && price.gems <= 0)
        return true;
    if (!store_)
        return false;
    Wallet wallet = store_->GetWallet(userId);
    if (wallet.money < price.money || wallet.gems < price.gems)
        return false;
    // A negative part counts as zero here, so it cannot add to the wallet when the other part is a
    // real price.
    wallet.money -= std::max<int64_t>(price.money, 0);
    wallet.gems -= std::max<int64_t>(price.gems, 0);
    store_->SetWallet(userId, wallet);
    return true;
}

// Loads the stored state and turns on write-through. The store is kept by pointer, so it must
// outlive this object. It is read here while the clans' lock is held, the reverse of the order
// Changing keeps, which is one more reason to attach before actions run.
void Clans::Attach(Store& store) {
    std::lock_guard lock(mutex_);
    store_ = &store;
    for (const auto& [id, body] : store.Clans()) {
        // Each row has its own try block, so one unreadable clan is logged and skipped while the
        // rest still load.
        try {
            ClanRow row = RowFrom(Json::parse(body));
            // Loading ids 3 and 7 leaves the counter at 8, so the next clan created does not take
            // a loaded clan's id.
            nextClanId_ = std::max(nextClanId_, row.id + 1);
            // Blueprint request ids come from one counter shared by all clans, so the requests of
            // every loaded clan are looked at.
            for (const auto& b : row.blueprints)
                nextBlueprintRequestId_ = std::max(nextBlueprintRequestId_, b.id + 1);
            clans_[row.id] = std::move(row);
        } catch (const Json::exception& e) {
            engine::Log::Warning("[Clans] skipping stored clan {}: {}", id, e.what());
        }
    }
    for (const auto& [user, body] : store.ClanPlayers()) {
        try {
            players_[static_cast<uint32_t>(user)] = PlayerFrom(Json::parse(body));
        } catch (const Json::exception& e) {
            engine::Log::Warning("[Clans] skipping stored player {}: {}", user, e.what());
        }
    }
}

// Brings the store in line with memory: a clan that exists is written whole, one that is no longer
// in the map is removed. Id 0 means no clan is concerned. A listed player without an entry in
// players_ is passed over, so code that changes a player must create the entry first. Without a
// store nothing happens.
void Clans::PersistLocked(int32_t clanId, std::initializer_list<uint32_t> players) {
    if (!store_)
        return;
    if (const ClanRow* clan = ClanLocked(clanId))
        store_->PutClan(clanId, RowJson(*clan).dump());
    else if (clanId != 0)
        store_->RemoveClan(clanId);
    for (uint32_t user : players)
        if (const auto it = players_.find(user); it != players_.end())
            store_->PutClanPlayer(user, PlayerJson(it->second).dump());
}

// The signing secret is drawn at random for each object, so a text signed under another object's
// secret fails in Verify.
Clans::Clans(const Accounts& accounts) : accounts_(accounts), secret_(Accounts::RandomHex(32)) {}

// Returns a copy, so the caller can read it after the lock is gone; changes to the copy do not
// reach the clan.
std::optional<ClanRow> Clans::Find(int32_t clanId) const {
    const ServiceLock lock(store_, mutex_);
    const ClanRow* clan = ClanLocked(clanId);
    return clan ? std::optional<ClanRow>(*clan) : std::nullopt;
}

std::optional<int32_t> Clans::ClanOf(uint32_t userId) const {
    const ServiceLock lock(store_, mutex_);
    return ClanOfLocked(userId);
}

// An unknown player reads as a default ClanPlayer, and no entry is created for it.
ClanPlayer Clans::Player(uint32_t userId) const {
    const ServiceLock lock(store_, mutex_);
    const auto it = players_.find(userId);
    return it != players_.end() ? it->second : ClanPlayer{};
}

// The store's transaction is taken before the clans' lock, in the order a
// web action takes them.
template <class F>
auto Clans::Changing(F change) {
    // Without a store the change runs directly and lives in memory alone. Either way the result of
    // the change is handed back.
    return store_ ? store_->Transaction(change) : change();
}

// Replaces the whole record, including the used invitations, the blueprint wait and the
// createdClan mark, so a caller wanting to change one field should start from Player().
void Clans::SetPlayer(uint32_t userId, ClanPlayer player) {
    Changing([&] {
        const ServiceLock lock(store_, mutex_);
        players_[userId] = player;
        PersistLocked(0, {userId});
    });
}

// Makes a clan without the web action's checks: name, tag, level, price and existing membership
// are not looked at, and the founder's createdClan mark is not set.
int32_t Clans::Create(uint32_t founder, std::string name, std::string tag, int32_t access) {
    return Changing([&] {
        const ServiceLock lock(store_, mutex_);
        ClanRow clan;
        clan.id = nextClanId_++;
        clan.founder = founder;
        clan.name = std::move(name);
        clan.tag = std::move(tag);
        clan.access = access;
        clan.members.push_back({founder, kOwner});
        const int32_t id = clan.id;
        clans_[id] = std::move(clan);
        PersistLocked(id, {});
        return id;
    });
}

// Adds the member without checking for a full clan, an entry already there or membership
// elsewhere; the caller must know that these hold. An unknown clan id adds nobody, and the save
// that follows then removes any stored row with that id.
void Clans::AddMember(int32_t clanId, uint32_t userId, int32_t rank) {
    Changing([&] {
        const ServiceLock lock(store_, mutex_);
        if (ClanRow* clan = ClanLocked(clanId))
            clan->members.push_back({userId, rank});
        PersistLocked(clanId, {});
    });
}

// Falls back to the id when the account is unknown or has no name: user 7 becomes "Player7".
std::string Clans::NameOf(uint32_t userId) const {
    const auto account = accounts_.Find(userId);
    return account && !account->name.empty() ? account->name : "Player" + std::to_string(userId);
}

// Fixes the time that Now() reports; 0 goes back to the system clock.
void Clans::SetNow(int64_t unixSeconds) {
    const ServiceLock lock(store_, mutex_);
    now_ = unixSeconds;
}

// Takes the mutex itself, so Act and Verify call it before they lock.
int64_t Clans::Now() const {
    {
        const ServiceLock lock(store_, mutex_);
        if (now_ != 0)
            return now_;
    }
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The pointer refers to the entry in clans_, so it may be used only while the lock is held.
ClanRow* Clans::ClanLocked(int32_t clanId) {
    const auto it = clans_.find(clanId);
    return it != clans_.end() ? &it->second : nullptr;
}

const ClanRow* Clans::ClanLocked(int32_t clanId) const {
    const auto it = clans_.find(clanId);
    return it != clans_.end() ? &it->second : nullptr;
}

// Searches the member lists of all clans, as no separate index is kept. The member lists are thus
// the one record of who belongs where, and a change to them needs no second update. The first
// match is returned, which relies on a player being in one clan at a time.
std::optional<int32_t> Clans::ClanOfLocked(uint32_t userId) const {
    for (const auto& [id, clan] : clans_)
        for (const ClanMemberRow& m : clan.members)
            if (m.userId == userId)
                return id;
    return std::nullopt;
}

ClanMemberRow* Clans::MemberLocked(ClanRow& clan, uint32_t userId) {
    for (ClanMemberRow& m : clan.members)
        if (m.userId == userId)
            return &m;
    return nullptr;
}

// Adds up the members' trophies on every call, so the total cannot go stale. A member without a
// player record adds 0.
int32_t Clans::TrophiesLocked(const ClanRow& clan) const {
    int32_t total = 0;
    for (const ClanMemberRow& m : clan.members) {
        const auto it = players_.find(m.userId);
        total += it != players_.end() ? it->second.trophies : 0;
    }
    return total;
}

// [SECTION] signing

std::string Clans::Sign(const SignedAction& action) {
    Json event = Json::object();
    for (const auto& [key, value] : action.event) {
        if (const int32_t* i = std::get_if<int32_t>(&value))
            event[std::to_string(key)] = *i;
        else
            event[std::to_string(key)] = std::get<std::string>(value);
    }
    // The random "n" makes two equal actions of the same second differ, so Verify, which takes
    // each "n" once, accepts both.
    const Json payload = {
        {"op", action.op},  {"cid", action.clanId},         {"uid", action.userId},
        {"t", action.time}, {"n", Accounts::RandomHex(12)}, {"e", std::move(event)}};
    const std::string body = Base64(payload.dump());
    // The code is made over the base64 text and not the JSON, so Verify can check the bytes
    // exactly as they arrive, without writing the JSON again.
    return body + "." + Base64(Hmac(secret_, body));
}

// Returns the action if the text carries this object's signature, is recent and has not been used
// before; any failure gives nullopt without a reason. A success uses the text up, so a caller must
// keep the result and not verify twice.
std::optional<SignedAction> Clans::Verify(std::string_view text) {
    const size_t dot = text.find('.');
    if (dot == std::string_view::npos)
        return std::nullopt;
    const std::string_view body = text.substr(0, dot);
    const auto mac = Unbase64(text.substr(dot + 1));
    const std::string expected = Hmac(secret_, body);
    // The sizes are compared first because CRYPTO_memcmp reads the given length from both sides.
    // It takes the same time wherever the bytes differ. The body is decoded and parsed only after
    // this check.
    if (!mac || mac->size() != expected.size() ||
        CRYPTO_memcmp(mac->data(), expected.data(), expected.size()) != 0)
        return std::nullopt;
    const auto decoded = Unbase64(body);
    if (!decoded)
        return std::nullopt;
    // With exceptions turned off, a broken text gives a discarded value, which is not an object
    // and ends at the next check.
    const Json payload = Json::parse(*decoded, nullptr, false);
    if (!payload.is_object())
        return std::nullopt;
    SignedAction action;
    std::string nonce;
    try {
        action.op = payload.at("op").get<uint8_t>();
        action.clanId = payload.at("cid").get<int32_t>();
        action.userId = payload.at("uid").get<uint32_t>();
        action.time = payload.at("t").get<int64_t>();
        nonce = payload.at("n").get<std::string>();
        for (const auto& [key, value] : payload.at("e").items()) {
            const auto code = IntParam(key);
            // The event map's keys are uint8_t; without this check "300" would be cut down to 44
            // and pass as another key.
            if (!code || *code < 0 || *code > 255)
                return std::nullopt;
            if (value.is_number_integer())
                action.event[static_cast<uint8_t>(*code)] = value.get<int32_t>();
            else
                action.event[static_cast<uint8_t>(*code)] = value.get<std::string>();
        }
    } catch (const Json::exception&) {
        return std::nullopt;
    }
    const int64_t now = Now();
    // Up to 5 seconds ahead of the clock is accepted. With now at 1000, a time of 1005 passes and
    // 1006 does not; at the other end kSignedLifetimeSeconds is the oldest age allowed.
    if (action.time > now + 5 || now - action.time > kSignedLifetimeSeconds)
        return std::nullopt;
    const ServiceLock lock(store_, mutex_);
    // This comes last, so a text refused for its content or time does not use up its "n". insert
    // reports false for one already there.
    if (!usedNonces_.insert(nonce).second)
        return std::nullopt;
    return action;
}

Json Clans::Answer(const WebRequest& r, int32_t code) const {
    return Envelope(code == 0, r.page, code);
}

// Needs no lock: it works on its own arguments and the secret. Callers in Act release the mutex
// before coming here.
Json Clans::Signed(const WebRequest& r, uint8_t op, int32_t clanId, int64_t now,
                   std::map<uint8_t, std::variant<int32_t, std::string>> event) {
    SignedAction action{op, clanId, r.userId, now, std::move(event)};
    Json answer = Envelope(true, r.page);
    answer["req"] = Sign(action);
    return answer;
}

// [SECTION] routes

void Clans::Register(WebServer& server) {
    // An action must be listed here to be routed and also have its branch in Act; one listed
    // without a branch falls through to kAccessDenied.
    static constexpr const char* kActs[] = {
        "reqjoin", "joinm",   "joinf", "addinvite", "accept", "decline", "remove", "cmaccess",
        "leave",   "cnamtag", "cdesc", "rbp",       "dbp",    "caccess", "create", "gmreqsc"};
    // One store transaction per action: a price is taken with the change it pays.
    for (const char* act : kActs)
        server.RegisterRoute(std::string(kPage), act, [this](const WebRequest& r) {
            return Changing([&] { return Act(r); });
        });
    server.RegisterRoute(std::string(kPage), "i", [this](const WebRequest& r) { return Info(r); });
    server.RegisterRoute(std::string(kPage), "g", [this](const WebRequest& r) { return List(r); });
    server.RegisterRoute(std::string(kPage), "src",
                         [this](const WebRequest& r) { return Search(r); });
}

// Handles all the changing actions. The two that need no existing clan come first, then the clan
// is looked up for the rest. Each branch makes its checks before it changes a clan's membership or
// settings, so a refusal leaves those as they were.
Json Clans::Act(const WebRequest& r) {
    using Event = std::map<uint8_t, std::variant<int32_t, std::string>>;
    const uint32_t user = r.userId;
    const std::optional<int32_t> cid = IntParam(r.Query("cid"));
    const std::string act = r.act;
    const int64_t now = Now();
    // A unique_lock so that it can be released before signing; the early returns release it on
    // their way out.
    std::unique_lock lock(mutex_);
    // A copy taken at the start: later writes to players_[user] do not show in it. count() and
    // at() avoid creating an entry for a player who has none.
    const ClanPlayer me = players_.count(user) ? players_.at(user) : ClanPlayer{};
    // Reads players_, so it has to run while the lock is held, before signedAnswer.
    auto memberInfo = [&](uint32_t who, int32_t rank) {
        const ClanPlayer p = players_.count(who) ? players_.at(who) : ClanPlayer{};
        return Event{{key::Name, NameOf(who)},
                     {key::Trophy, p.trophies},
                     {key::MemberLevel, rank},
                     {key::UserLevel, p.level}};
    };
    // The last step of a branch: saves the clan and the acting player, unlocks, then signs. After
    // it the clan pointer must not be used. Other players are not saved here, so a branch that
    // changes someone else's record has to save it itself.
    auto signedAnswer = [&](uint8_t op, int32_t clanId, Event event) {
        PersistLocked(clanId, {user});
        lock.unlock();
        return Signed(r, op, clanId, now, std::move(event));
    };

    if (act == "create") {
        const std::string name(r.Form("data[name]"));
        const std::string tag(r.Form("data[tag]"));
        if (ClanOfLocked(user))
            return Answer(r, kAlreadyInClan);
        // The mark stays after the player leaves the clan, so an account gets to create one clan
        // through this action.
        if (me.createdClan)
            return Answer(r, kAlreadyCreated);
        if (const int32_t code = NameAndTagCode(name, tag))
            return Answer(r, code);
        if (!ValidDesc(r.Form("data[desc]")))
            return Answer(r, kAccessDenied);
        const ClanRules rules = rules_ ? rules_() : ClanRules{};
        if (LevelOf(user) < rules.minLevelToCreate)
            return Answer(r, kLevelTooLow);
        for (const auto& [id, other] : clans_) {
            if (Lower(other.name) == Lower(name))
                return Answer(r, kNameTaken);
            if (Lower(other.tag) == Lower(tag))
                return Answer(r, kTagTaken);
        }
        // Comes after all the other checks, so a taken name or a low level costs nothing.
        if (!Charge(user, rules.creationCost))
            return Answer(r, kNoMoney);
        ClanRow clan;
        clan.id = nextClanId_++;
        clan.founder = user;
        clan.name = name;
        clan.tag = tag;
        clan.desc = std::string(r.Form("data[desc]"));
        clan.members.push_back({user, kOwner});
        const int32_t id = clan.id;
        clans_[id] = std::move(clan);
        // operator[] creates the player's entry if there was none, which PersistLocked needs in
        // order to store the mark.
        players_[user].createdClan = true;
        PersistLocked(id, {user});
        Json answer = Envelope(true, r.page);
        answer["id"] = id;
        return answer;
    }
    // A missing cid counts as 0 and signs a text for no clan, which needs no membership. Otherwise
    // the clan must be the player's own: a member of clan 12 asking for 13 is refused. Nothing
    // changes, so nothing is saved.
    if (act == "gmreqsc") {
        const int32_t clanId = cid.value_or(0);
        if (clanId != 0 && ClanOfLocked(user) != clanId)
            return Answer(r, kAccessDenied);
        lock.unlock();
        Json answer = Envelope(true, r.page);
        answer["gmreq"] = Sign({kSetClan, clanId, user, now, {}});
        return answer;
    }

    // From here on an action needs an existing clan; a missing or unreadable cid ends the same way
    // as an unknown one.
    ClanRow* clan = cid ? ClanLocked(*cid) : nullptr;
    if (!clan)
        return Answer(r, kAccessDenied);
    ClanMemberRow* self = MemberLocked(*clan, user);
    const int32_t myRank = self ? self->rank : 0;
    // Evaluated when called, so it sees the current member list. With maxMembers at 30, a clan of
    // 29 takes one more and a clan of 30 none.
    auto full = [&] { return static_cast<int32_t>(clan->members.size()) >= clan->maxMembers; };
    // Returns 0 when the player meets the entry limits, otherwise the code to answer with; the
    // level is checked before the trophies.
    auto admits = [&](const ClanPlayer& p) -> int32_t {
        if (p.level < clan->minLevel)
            return kLevelTooLow;
        if (p.trophies < clan->minTrophies)
            return kTrophiesTooFew;
        return 0;
    };

    // Signs a join text again for someone who is already a member; the member list stays as it is.
    if (act == "reqjoin") {
        if (!self)
            return Answer(r, kAccessDenied);
        Event e = memberInfo(user, myRank);
        e[key::ClanId] = clan->id;
        return signedAnswer(kJoin, clan->id, std::move(e));
    }
    if (act == "joinm" || act == "joinf") {
        if (ClanOfLocked(user))
            return Answer(r, kAlreadyInClan);
        // The founder's way back in skips the access type and the entry limits and gives the
        // owner's rank, but a full clan still refuses. Others need access type 2, as 0 is closed
        // and 1 goes through a request.
        const bool founder = act == "joinf";
        if (founder && clan->founder != user)
            return Answer(r, kAccessDenied);
        if (!founder && clan->access == 0)
            return Answer(r, kClosed);
        if (!founder && clan->access == 1)
            return Answer(r, kInviteOnly);
        if (full())
            return Answer(r, kClanFull);
        if (!founder)
            if (const int32_t code = admits(me))
                return Answer(r, code);
        const int32_t rank = founder ? kOwner : kUser;
        clan->members.push_back({user, rank});
        // A request still open here has been settled by joining; left in place, officers could go
        // on acting on it.
        std::erase_if(clan->requests, [&](const auto& q) { return q.userId == user; });
        Event e = memberInfo(user, rank);
        e[key::ClanId] = clan->id;
        return signedAnswer(kJoin, clan->id, std::move(e));
    }
    if (act == "addinvite") {
        if (ClanOfLocked(user))
            return Answer(r, kAlreadyInClan);
        if (clan->access == 0)
            return Answer(r, kClosed);
        if (clan->access == 2)
            return Answer(r, kOpenOnly);
        if (full())
            return Answer(r, kClanFull);
        if (const int32_t code = admits(me))
            return Answer(r, code);
        // Asking again replaces the earlier request, so a player has one at most in this list,
        // with the latest time. The player is entered as their own inviter.
        std::erase_if(clan->requests, [&](const auto& q) { return q.userId == user; });
        clan->requests.push_back({user, user, now});
        return signedAnswer(kAddInvite, clan->id,
                            {{key::InvitedId, static_cast<int32_t>(user)},
                             {key::Trophy, me.trophies},
                             {key::Name, NameOf(user)}});
    }
    if (act == "accept" || act == "decline") {
        const auto invited = IntParam(r.Query("uid"));
        if (myRank < kModer || !invited)
            return Answer(r, kAccessDenied);
        const auto inviter = IntParam(r.Query("iuid"));
        // Accepting matches on the player alone, while declining must name the inviter as well, so
        // a missing iuid finds nothing to decline.
        const auto it =
            std::find_if(clan->requests.begin(), clan->requests.end(), [&](const auto& q) {
                return q.userId == static_cast<uint32_t>(*invited) &&
                       (act == "accept" ||
                        (inviter && q.inviterId == static_cast<uint32_t>(*inviter)));
            });
        if (it == clan->requests.end())
            return Answer(r, kAccessDenied);
        // Copied because erase invalidates the iterator, and the answer still needs both ids.
        const ClanRequestRow request = *it;
        if (act == "decline") {
            clan->requests.erase(it);
            return signedAnswer(kDeclineInvite, clan->id,
                                {{key::InviterId, static_cast<int32_t>(request.inviterId)},
                                 {key::InvitedId, static_cast<int32_t>(request.userId)}});
        }
        // Refused before the erase, so the request stays open until there is room.
        if (full())
            return Answer(r, kClanFull);
        // A player who joined another clan meanwhile keeps the request open
        // here, for the officer's decline to close it for every member.
        if (ClanOfLocked(request.userId))
            return Answer(r, kAlreadyInClan);
        clan->requests.erase(it);
        clan->members.push_back({request.userId, kUser});
        // The invitation is counted against the officer who accepts, not the new member. The entry
        // limits are not checked again; they were when the request was made.
        players_[user].usedInvitations += 1;
        Event e = memberInfo(request.userId, kUser);
        e[key::InvitedId] = static_cast<int32_t>(request.userId);
        return signedAnswer(kAcceptInvite, clan->id, std::move(e));
    }
    if (act == "remove" || act == "cmaccess") {
        const auto target = IntParam(r.Query("uid"));
        ClanMemberRow* member =
            target ? MemberLocked(*clan, static_cast<uint32_t>(*target)) : nullptr;
        if (!member || !self)
            return Answer(r, kAccessDenied);
        if (act == "remove") {
            // The target must rank strictly lower: the owner (5) can remove an admin (4), an admin
            // cannot remove another admin, and nobody can remove themselves this way.
            if (myRank < kAdmin || member->rank >= myRank)
                return Answer(r, kAccessDenied);
            // member points into the vector that erase_if is about to shift, so comparing through
            // it would change the id midway; hence the copy.
            const uint32_t removed = member->userId;
            std::erase_if(clan->members, [&](const auto& m) { return m.userId == removed; });
            std::erase_if(clan->blueprints, [&](const auto& b) { return b.userId == removed; });
            return signedAnswer(
                kRemove, clan->id,
                {{key::MemberId, static_cast<int32_t>(removed)}, {key::Name, NameOf(removed)}});
        }
        const auto level = IntParam(r.Query("mlvl"));
        // Nobody changes their own rank: an owner would leave the clan ownerless.
        const bool allowed = level && *level >= 0 && *level < kOwner && member != self &&
                             myRank >= member->rank &&
                             (myRank == kOwner || (myRank == kAdmin && *level < kAdmin));
        if (!allowed)
            return Answer(r, kAccessDenied);
        member->rank = *level;
        return signedAnswer(
            kChangeMemberLevel, clan->id,
            {{key::MemberId, static_cast<int32_t>(member->userId)}, {key::MemberLevel, *level}});
    }
    if (act == "leave") {
        if (!self)
            return Answer(r, kAccessDenied);
        // The owner stays while others remain: the clan would have no owner.
        if (myRank == kOwner && clan->members.size() > 1)
            return Answer(r, kAccessDenied);
        // An owner who was alone leaves an empty clan behind, not a deleted one; the founder can
        // return to it with "joinf".
        std::erase_if(clan->members, [&](const auto& m) { return m.userId == user; });
        std::erase_if(clan->blueprints, [&](const auto& b) { return b.userId == user; });
        return signedAnswer(kLeave, clan->id, {{key::Name, NameOf(user)}});
    }
    if (act == "cnamtag" || act == "cdesc") {
        if (myRank < kAdmin)
            return Answer(r, kAccessDenied);
        if (act == "cdesc") {
            if (!ValidDesc(r.Form("data[desc]")))
                return Answer(r, kAccessDenied);
            clan->desc = std::string(r.Form("data[desc]"));
            return signedAnswer(kChangeDescription, clan->id, {{key::Description, clan->desc}});
        }
        const std::string name(r.Form("data[name]"));
        const std::string tag(r.Form("data[tag]"));
        if (const int32_t code = NameAndTagCode(name, tag))
            return Answer(r, code);
        // The clan itself is passed over, or keeping the tag while changing the name would count
        // as a clash with its own tag.
        for (const auto& [id, other] : clans_) {
            if (id == clan->id)
                continue;
            if (Lower(other.name) == Lower(name))
                return Answer(r, kNameTaken);
            if (Lower(other.tag) == Lower(tag))
                return Answer(r, kTagTaken);
        }
        if (!Charge(user, (rules_ ? rules_() : ClanRules{}).renameCost))
            return Answer(r, kNoMoney);
        clan->name = name;
        clan->tag = tag;
        return signedAnswer(kChangeNameTag, clan->id, {{key::Name, name}, {key::Tag, tag}});
    }
    if (act == "caccess") {
        const auto type = IntParam(r.Query("type"));
        const auto level = IntParam(r.Query("lvl"));
        const auto trophies = IntParam(r.Query("trop"));
        // All three values must be present and in range, otherwise none is changed. Owner only,
        // where a rename asks for admin.
        if (myRank != kOwner || !type || *type < 0 || *type > 2 || !level || *level < 0 ||
            *level > kMaxEntryLevel || !trophies || *trophies < 0 || *trophies > kMaxEntryTrophies)
            return Answer(r, kAccessDenied);
        clan->access = *type;
        clan->minLevel = *level;
        clan->minTrophies = *trophies;
        return signedAnswer(
            kChangeAccess, clan->id,
            {{key::AccessType, *type}, {key::AccessLevel, *level}, {key::AccessTrophy, *trophies}});
    }
    if (act == "rbp") {
        const auto blueprint = IntParam(r.Query("bid"));
        if (!self || !blueprint)
            return Answer(r, kAccessDenied);
        // A blueprint of the catalogue, of which the asker owns one at least.
        if (blueprints_.known &&
            (!blueprints_.known(*blueprint) || blueprints_.count(user, *blueprint) < 1))
            return Answer(r, kAccessDenied);
        // A reference and not the copy in me, because the new waiting time has to reach players_
        // to be saved.
        ClanPlayer& p = players_[user];
        if (now < p.nextBlueprintRequest)
            return Answer(r, kBlueprintTimeout);
        p.nextBlueprintRequest = now + kBlueprintRequestSeconds;
        // One open request per member: a new one replaces the old, along with the record of what
        // was donated to it.
        std::erase_if(clan->blueprints, [&](const auto& b) { return b.userId == user; });
        const int32_t id = nextBlueprintRequestId_++;
        clan->blueprints.push_back({id, user, *blueprint, 0, kBlueprintsAskedFor, now, {}});
        Json answer = signedAnswer(kBlueprintRequest, clan->id,
                                   {{key::BpRequestId, id},
                                    {key::BpId, *blueprint},
                                    {key::BpMaxCount, kBlueprintsAskedFor}});
        answer["id"] = id;
        return answer;
    }
    if (act == "dbp") {
        const auto requestId = IntParam(r.Query("rid"));
        const auto count = IntParam(r.Query("cnt"));
        auto it = std::find_if(clan->blueprints.begin(), clan->blueprints.end(),
                               [&](const auto& b) { return requestId && b.id == *requestId; });
        if (!self || it == clan->blueprints.end() || it->userId == user)
            return Answer(r, kAccessDenied);
        // Two limits hold: what this donor has given to the request in total, and what the request
        // still lacks. With 4 of 5 filled, 2 more would make 6 and are refused, while 1 fills it.
        if (!count || *count < 1 || it->donated[user] + *count > kMaxBlueprintDonation ||
            it->count + *count > it->max)
            return Answer(r, kBlueprintCount);
        // The donor gives from its own stock: the store moves the
        // blueprints with the donation, or neither happens.
        if (blueprints_.count && blueprints_.count(user, it->blueprintId) < *count)
            return Answer(r, kBlueprintCount);
        // The state before the donation, needed twice: to put the request back after a failure,
        // and for its owner and blueprint once the request may have been erased.
        const BlueprintRequestRow before = *it;
        it->donated[user] += *count;
        it->count += *count;
        const int32_t clanId = clan->id;
        if (it->count >= it->max)
            clan->blueprints.erase(it);
        // Moves the blueprints and saves the clan in one transaction. Memory is changed before it
        // runs, so the row written already holds the donation.
        const auto record = [&] {
            if (blueprints_.move)
                blueprints_.move(user, before.userId, before.blueprintId, *count);
            PersistLocked(clanId, {user});
        };
        try {
            if (store_)
                store_->Transaction(record);
            else
                record();
        } catch (...) {
            // Nothing was recorded: the request is as it was.
            auto back = std::find_if(clan->blueprints.begin(), clan->blueprints.end(),
                                     [&](const auto& b) { return b.id == before.id; });
            if (back != clan->blueprints.end())
                *back = before;
            else
                clan->blueprints.push_back(before);
            throw;
        }
        // signedAnswer is not used here because the record step has already saved the clan and the
        // donor.
        lock.unlock();
        return Signed(r, kBlueprintDonate, clanId, now,
                      {{key::BpRequestId, *requestId}, {key::BpCount, *count}});
    }
    return Answer(r, kAccessDenied);
}

// [SECTION] read-outs

Json Clans::ClanJson(const ClanRow& clan) const {
    // The caller must hold the lock, since the trophies are summed from players_. "mcnt" is the
    // present number of members and "macnt" the limit.
    return {{"cid", clan.id},
            {"l", clan.level},
            {"fid", clan.founder},
            {"a", clan.access},
            {"alvl", clan.minLevel},
            {"atr", clan.minTrophies},
            {"mcnt", clan.members.size()},
            {"macnt", clan.maxMembers},
            {"tr", TrophiesLocked(clan)},
            {"n", clan.name},
            {"t", clan.tag},
            {"tc", clan.tagColor},
            {"d", clan.desc},
            {"fn", NameOf(clan.founder)}};
}

Json Clans::Info(const WebRequest& r) const {
    const auto cid = IntParam(r.Query("cid"));
    const ServiceLock lock(store_, mutex_);
    const ClanRow* clan = cid ? ClanLocked(*cid) : nullptr;
    // An unknown clan is answered with an empty object, not with an error envelope.
    if (!clan)
        return Json::object();
    Json members = Json::array();
    for (const ClanMemberRow& m : clan->members) {
        const auto it = players_.find(m.userId);
        const ClanPlayer p = it != players_.end() ? it->second : ClanPlayer{};
        members.push_back({{"uid", m.userId},
                           {"mlvl", m.rank},
                           {"n", NameOf(m.userId)},
                           {"utr", p.trophies},
                           {"ul", p.level}});
    }
    Json requests = Json::array();
    for (const ClanRequestRow& q : clan->requests) {
        const auto it = players_.find(q.userId);
        const ClanPlayer p = it != players_.end() ? it->second : ClanPlayer{};
        requests.push_back({{"uid", q.userId},
                            {"iuid", q.inviterId},
                            {"d", q.time},
                            {"n", NameOf(q.userId)},
                            {"tr", p.trophies},
                            {"l", p.level}});
    }
    Json blueprints = Json::array();
    for (const BlueprintRequestRow& b : clan->blueprints) {
        // "uc" tells the asking player how much they have given to this request themselves, 0 if
        // nothing.
        const auto donated = b.donated.find(r.userId);
        blueprints.push_back({{"i", b.id},
                              {"uid", b.userId},
                              {"bid", b.blueprintId},
                              {"c", b.count},
                              {"mc", b.max},
                              {"d", b.time},
                              {"uc", donated != b.donated.end() ? donated->second : 0}});
    }
    // The "ui" part describes the asking player, who need not be a member of this clan; without a
    // record the defaults are sent.
    const auto me = players_.find(r.userId);
    const ClanPlayer p = me != players_.end() ? me->second : ClanPlayer{};
    return {
        {"i", ClanJson(*clan)},
        {"m", std::move(members)},
        {"inv", std::move(requests)},
        {"br", std::move(blueprints)},
        {"ui", {{"u", p.usedInvitations}, {"m", kMaxInvitations}, {"t", p.nextBlueprintRequest}}}};
}

Json Clans::List(const WebRequest& r) const {
    const ServiceLock lock(store_, mutex_);
    std::vector<const ClanRow*> top;
    for (const auto& [id, clan] : clans_)
        top.push_back(&clan);
    // Most trophies first; clans with equal totals keep the order in which clans_ lists them. The
    // totals are added up anew at each comparison.
    std::stable_sort(top.begin(), top.end(), [&](const ClanRow* a, const ClanRow* b) {
        return TrophiesLocked(*a) > TrophiesLocked(*b);
    });
    Json answer = Envelope(true, r.page);
    answer["d"] = Json::array();
    // The answer is cut to the 50 highest after sorting.
    for (size_t i = 0; i < top.size() && i < 50; ++i)
        answer["d"].push_back(ClanJson(*top[i]));
    return answer;
}

Json Clans::Search(const WebRequest& r) const {
    // The query is lowered just like the names and tags below, so "OLF" finds "Wolfpack" anywhere
    // inside the name.
    const std::string query = Lower(r.Form("val"));
    const ServiceLock lock(store_, mutex_);
    Json answer = Envelope(true, r.page);
    answer["d"] = Json::array();
    // The client sends three characters at least; shorter would list everything.
    for (const auto& [id, clan] : clans_)
        if (Characters(query) >= 3 && (Lower(clan.name).find(query) != std::string::npos ||
                                       Lower(clan.tag).find(query) != std::string::npos))
            answer["d"].push_back(ClanJson(clan));
    return answer;
}

}  // namespace backend
