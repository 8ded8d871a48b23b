/*
 * Handles first names, paid renames and the player search. Both rename calls go through Change,
 * which validates with Check, then writes to the store and treats an exception from that write as
 * a name just taken. Alternatives supplies free names for that refusal. Register must run before
 * any other method, because the pointers it sets are used without a null test.
 */
#include "backend/web_api/name_changes.h"

#include <charconv>
#include <stdexcept>

#include "backend/web/web_params.h"

namespace backend {
namespace {

// The number of code points, or -1 for text that is not UTF-8 or holds a
// control character.
int32_t PrintableLength(const std::string& text) {
    int32_t count = 0;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The top bits of the first byte give the sequence length: 0xC3 shifted right by 5 is 6,
        // so two bytes follow one another as a single character. A byte that cannot start a
        // sequence gives 0 and fails the text.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // A sequence cut off by the end of the text is refused here, before the loop below could
        // read past it.
        if (len == 0 || i + len > text.size())
            return -1;
        // Each following byte must have 10 as its top two bits.
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2)
                return -1;
        if (c < 0x20 || c == 0x7f)
            return -1;
        i += len;
        ++count;
    }
    return count;
}

}  // namespace

void NameChanges::Register(WebServer& server, Store& store, Catalogues& catalogues,
                           ChestService& chests, std::function<int64_t()> now) {
    store_ = &store;
    catalogues_ = &catalogues;
    chests_ = &chests;
    now_ = std::move(now);
    server.RegisterRoute("account", "cname",
                         [this](const WebRequest& r) { return Change(r, false); });
    server.RegisterRoute("account", "cpname",
                         [this](const WebRequest& r) { return Change(r, true); });
    server.RegisterRoute("account", "searcname", [this](const WebRequest& r) { return Search(r); });
}

// The price is looked up on each call, with DEFAULT_COST used when the configuration yields no
// number.
int32_t NameChanges::Cost() const {
    return FrontConfigNumber(catalogues_->Get(CatalogueKind::Base), 20).value_or(DEFAULT_COST);
}

// The order of the tests decides the code: " a" is reported as invalid although it is also too
// short, and "ab" as a length error.
int32_t NameChanges::Check(uint32_t userId, const std::string& name) const {
    const int32_t length = PrintableLength(name);
    // The search for a character other than a space also catches the empty name, on which front()
    // and back() would be undefined.
    if (length < 0 || name.find_first_not_of(' ') == std::string::npos || name.front() == ' ' ||
        name.back() == ' ')
        return USER_NAME_INVALID;
    if (length < 3 || length > 16)
        return USER_NAME_LEN;
    const auto holder = store_->FindPlayerByName(name);
    // The account's own current name does not count as taken.
    if (holder && *holder != userId)
        return USER_NAME_EXISTS;
    return 0;
}

// Tries the name with 1, 2, 3 and so on: if Rex2 is held, Rex gives Rex1, Rex3 and Rex4. It can
// return fewer than three, and none for a name already 16 characters long. The names are not
// reserved.
std::vector<std::string> NameChanges::Alternatives(const std::string& name) const {
    std::vector<std::string> out;
    for (int32_t n = 1; out.size() < 3 && n < 1000; ++n) {
        const std::string candidate = name + std::to_string(n);
        if (PrintableLength(candidate) <= 16 && !store_->FindPlayerByName(candidate))
            out.push_back(candidate);
    }
    return out;
}

Json NameChanges::Search(const WebRequest& r) const {
    std::string name(r.Form("v"));
    const size_t begin = name.find_first_not_of(' ');
    const size_t end = name.find_last_not_of(' ');
    // Outer spaces are trimmed here, whereas Check refuses them in a new name.
    name = begin == std::string::npos ? std::string() : name.substr(begin, end - begin + 1);
    if (name.empty() || PrintableLength(name) < 0 || PrintableLength(name) > 16)
        return Envelope(false, r.page, USER_NAME_INVALID);
    Json answer = Envelope(true, r.page);
    answer["names"] = Json::array();
    // The limit applies before the caller's own entry is skipped.
    for (const auto& [id, found] : store_->FindPlayersByNamePrefix(name, kMaxFound)) {
        if (id == r.userId)
            continue;
        const ProfileRecord profile = store_->Profile(id);
        answer["names"].push_back(
            {{"i", id}, {"n", found}, {"l", profile.level}, {"t", profile.trophies}});
    }
    return answer;
}

Json NameChanges::Change(const WebRequest& r, bool paid) {
    const uint32_t user = r.userId;
    chests_->EnsureAccount(user);
    const std::string name(r.Query("v"));
    // Refusals share this form, with the code both in the envelope and in "err", and "names"
    // present only when there are some.
    auto refuse = [&](int32_t code, std::vector<std::string> names = {}) {
        Json answer = Envelope(false, r.page, code);
        answer["st"] = now_();
        answer["err"] = Json::array({code});
        if (!names.empty())
            answer["names"] = names;
        return answer;
    };
    if (name != r.Query("ve"))
        return refuse(USER_NAME_INVALID);
    // The free call names a player who has none yet; "set=1" stores it.
    if (!paid && (r.Query("set") != "1" || store_->PlayerName(user)))
        return refuse(USER_NAME_INVALID);
    if (const int32_t code = Check(user, name); code != 0)
        return refuse(code,
                      code == USER_NAME_EXISTS ? Alternatives(name) : std::vector<std::string>{});
    try {
        if (paid) {
            Wallet wallet = store_->GetWallet(user);
            const int32_t cost = Cost();
            // A wallet holding exactly the price is enough; 700 at a price of 500 leaves 200.
            if (wallet.money < cost)
                return refuse(MISSING_MONEY);
            wallet.money -= cost;
            // The name and the reduced wallet go to the store in one call, so there is no point
            // between them at which only one has been sent.
            store_->SetPlayerNameAndWallet(user, name, wallet);
        } else {
            store_->SetPlayerName(user, name);
        }
    } catch (const std::runtime_error&) {
        // Another player took the name between the check and the write.
        return refuse(USER_NAME_EXISTS, Alternatives(name));
    }
    Json answer = Envelope(true, r.page);
    answer["st"] = now_();
    return answer;
}

}  // namespace backend
