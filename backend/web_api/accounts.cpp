/*
 * Keeps web API accounts and the device credentials that open them, nearly all of it in the store.
 * Register and the adopting branch of SignInWith make accounts through Create, while
 * IssueCredentials adds a further credential to an existing one. Tokens leave in the clear through
 * Issued and are stored as hashes that SignInWith compares. Seed accounts are the exception: they
 * also stay in seeds_, which the staff queries read. The mutex guards seeds_ and the adopt switch,
 * and multi-step store work runs inside Transaction.
 */
#include "backend/web_api/accounts.h"
#include "backend/web_api/service_lock.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/json/json_read.h"

namespace backend {

// Gives 64 lowercase hex characters, two per byte with a leading zero, so byte 10 becomes "0a".
// Seed files must hold hashes in the same form, as SignInWith compares the characters exactly.
std::string Accounts::HashToken(std::string_view token) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(token.data()), token.size(), digest);
    std::string hex;
    for (unsigned char b : digest)
        hex += fmt::format("{:02x}", b);
    return hex;
}

std::string Accounts::RandomHex(size_t bytes) {
    std::vector<unsigned char> buffer(bytes);
    // A failed generator throws instead of returning, so no credential is ever built from an
    // unfilled buffer.
    if (RAND_bytes(buffer.data(), static_cast<int>(buffer.size())) != 1)
        throw std::runtime_error("no random bytes");
    std::string hex;
    for (unsigned char b : buffer)
        hex += fmt::format("{:02x}", b);
    return hex;
}

// A file that cannot be parsed or is no array returns false before seeds_ is touched, so the seeds
// of an earlier load stay. A successful load replaces them all.
bool Accounts::Load(const std::filesystem::path& file, std::string* error) {
    namespace json = engine::json;
    const json::Context ctx(file.string());
    nlohmann::json seed;
    try {
        seed = json::ParseFile(file);
        json::AsArray(seed, ctx);
    } catch (const json::Error& e) {
        if (error)
            *error = e.what();
        return false;
    }
    std::vector<Account> seeds;
    for (size_t i = 0; i < seed.size(); ++i) {
        // Each account stands alone: a bad one is skipped, the others load.
        const nlohmann::json& a = seed[i];
        const json::Context at = ctx.Element(i);
        Account account;
        try {
            account.userId = json::Read<uint32_t>(a, "user_id", at);
            account.name = json::ReadOr(a, "name", "", at);
            account.reguid = json::Read<std::string>(a, "reguid", at);
            account.tokenHash = json::ReadOr(a, "regtoken_sha256", "", at);
            account.playerId = json::ReadOr(a, "playerId", "", at);
            account.staff = json::ReadOr(a, "staff", false, at);
        } catch (const json::Error& e) {
            engine::Log::Warning("[Accounts] skipping an account: {}", e.what());
            continue;
        }
        account.guest = account.playerId.empty();
        // Id 0 and an empty reguid are the values of an unfilled Account, so such an entry names
        // no account or no device and is left out.
        if (account.userId == 0 || account.reguid.empty())
            continue;
        seeds.push_back(std::move(account));
    }
    {
        const ServiceLock lock(store_, mutex_);
        seeds_ = std::move(seeds);
    }
    // Called after the lock's block has ended, because Seed takes the same lock to copy the list.
    if (store_.IsOpen())
        Seed();
    return true;
}

// The staff right is read from the seeds alone; it is not written to the store, and FromStored
// leaves the flag false.
std::vector<uint32_t> Accounts::StaffIds() const {
    const ServiceLock lock(store_, mutex_);
    std::vector<uint32_t> ids;
    for (const Account& a : seeds_)
        if (a.staff)
            ids.push_back(a.userId);
    return ids;
}

bool Accounts::IsStaff(uint32_t userId) const {
    const ServiceLock lock(store_, mutex_);
    return std::any_of(seeds_.begin(), seeds_.end(),
                       [&](const Account& a) { return a.staff && a.userId == userId; });
}

// Works on a copy, so the lock is not held during the transaction. Running it again over a store
// that already has the seeds is expected, for example after a restart.
void Accounts::Seed() {
    std::vector<Account> seeds;
    {
        const ServiceLock lock(store_, mutex_);
        seeds = seeds_;
    }
    store_.Transaction([&] {
        for (const Account& a : seeds) {
            // AddAccount also fails for a seed stored on an earlier run, which is normal. Only
            // when the id is still unknown afterwards was the account really turned down, and then
            // it gets the warning and no credential.
            if (!store_.AddAccount({a.userId, a.name, a.playerId}) && !store_.FindAccount(a.userId))
                engine::Log::Warning("[Accounts] seed account {} shares its games id; skipped",
                                     a.userId);
            if (store_.FindAccount(a.userId))
                store_.AddCredential({a.reguid, a.userId, a.tokenHash});
        }
    });
}

void Accounts::SetAdoptUnknown(bool adopt) {
    const ServiceLock lock(store_, mutex_);
    adoptUnknown_ = adopt;
}

void Accounts::SetNextUserId(uint32_t userId) {
    store_.SetNextUserId(userId);
}

// An account may hold several credentials and this fills in the first. Callers that know which one
// is in use, SignInWith and IssueCredentials, overwrite both or one of these fields afterwards.
Account Accounts::FromStored(const StoredAccount& stored) const {
    Account account;
    account.userId = stored.userId;
    account.name = stored.name;
    account.playerId = stored.playerId;
    account.guest = stored.playerId.empty();
    if (auto credential = store_.FirstCredential(stored.userId)) {
        account.reguid = credential->reguid;
        account.tokenHash = credential->tokenHash;
    }
    return account;
}

// Picks the id, names the account after it (100000 gives "Player100000") and adds account and
// credential in one transaction. The caller passes the token's hash, never the token.
Account Accounts::Create(const std::string& reguid, const std::string& tokenHash,
                         const std::string& playerId) {
    return store_.Transaction([&] {
        StoredAccount stored;
        stored.userId = store_.NewUserId(kFirstUserId);
        stored.name = "Player" + std::to_string(stored.userId);
        // A games id another account has stays with it.
        if (!playerId.empty() && !store_.FindAccountByPlayerId(playerId))
            stored.playerId = playerId;
        // Either refusal throws, so callers never receive an account that lacks its credential.
        if (!store_.AddAccount(stored) || !store_.AddCredential({reguid, stored.userId, tokenHash}))
            throw std::runtime_error("[Accounts] the new account's id or uid is taken");
        return FromStored(stored);
    });
}

// Of the device's fields only playerId is used; the uid and token are newly made here, 32 and 64
// hex characters long.
Accounts::Issued Accounts::Register(const DeviceFields& device) {
    Issued issued;
    issued.regtoken = RandomHex(32);
    issued.account = Create(RandomHex(16), HashToken(issued.regtoken), device.playerId);
    return issued;
}

// The result starts as Refused, so each early return below is a refusal. The adopt switch is read
// before the transaction, so the mutex is not held during store work.
Accounts::SignInResult Accounts::SignInWith(const DeviceFields& device) {
    SignInResult result;
    const std::string hash = HashToken(device.regtoken);
    bool adopt = false;
    {
        const ServiceLock lock(store_, mutex_);
        adopt = adoptUnknown_;
    }
    return store_.Transaction([&] {
        auto credential = store_.FindCredential(device.reguid);
        if (!credential) {
            // Adoption needs both a uid and a token, because they become the new account's
            // credential and the same pair must open it next time.
            if (!adopt || device.reguid.empty() || device.regtoken.empty())
                return result;
            result.outcome = SignIn::Adopted;
            // Create opens its own Transaction inside this one, so the store must go on allowing
            // nested calls.
            result.account = Create(device.reguid, hash, device.playerId);
            return result;
        }
        const std::string& expected = credential->tokenHash;
        // CRYPTO_memcmp reads the same length from both sides, so the sizes must match first. This
        // also refuses a seed without a token hash, whose length is 0 and not 64.
        if (expected.size() != hash.size() ||
            CRYPTO_memcmp(expected.data(), hash.data(), hash.size()) != 0)
            return result;
        auto stored = store_.FindAccount(credential->userId);
        if (!stored)
            return result;
        // Only a guest gains a games id here. If the store declines the link, the sign-in still
        // succeeds and the account stays a guest; if it accepts, the local copy is updated so the
        // result shows the id.
        if (stored->playerId.empty() && !device.playerId.empty() &&
            store_.LinkPlayerId(stored->userId, device.playerId))
            stored->playerId = device.playerId;
        result.outcome = SignIn::Ok;
        result.account = FromStored(*stored);
        // Reports the credential this device used, which need not be the account's first.
        result.account.reguid = credential->reguid;
        result.account.tokenHash = credential->tokenHash;
        return result;
    });
}

std::optional<Account> Accounts::Find(uint32_t userId) const {
    auto stored = store_.FindAccount(userId);
    if (!stored)
        return std::nullopt;
    return FromStored(*stored);
}

std::optional<Account> Accounts::FindByPlayerId(std::string_view playerId) const {
    auto stored = store_.FindAccountByPlayerId(std::string(playerId));
    if (!stored)
        return std::nullopt;
    return FromStored(*stored);
}

bool Accounts::LinkPlayerId(uint32_t userId, const std::string& playerId) {
    if (playerId.empty())
        return false;
    return store_.Transaction([&] {
        auto stored = store_.FindAccount(userId);
        if (!stored)
            return false;
        // Linking the same id again counts as success and writes nothing; a different id is
        // refused, so an existing link is never replaced.
        if (!stored->playerId.empty())
            return stored->playerId == playerId;
        return store_.LinkPlayerId(userId, playerId);
    });
}

// The token is made before the transaction and returned only when its hash was stored, so the
// caller never holds a token the store does not know.
std::optional<Accounts::Issued> Accounts::IssueCredentials(uint32_t userId) {
    Issued issued;
    issued.regtoken = RandomHex(32);
    const std::string reguid = RandomHex(16);
    return store_.Transaction([&]() -> std::optional<Issued> {
        auto stored = store_.FindAccount(userId);
        if (!stored || !store_.AddCredential({reguid, userId, HashToken(issued.regtoken)}))
            return std::nullopt;
        issued.account = FromStored(*stored);
        issued.account.reguid = reguid;
        return issued;
    });
}

size_t Accounts::Count() const {
    return store_.AccountCount();
}

}  // namespace backend
