#include "backend/web_api/accounts.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <stdexcept>

#include "engine/core/log.h"
#include "engine/json/json_read.h"

namespace backend {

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
    if (RAND_bytes(buffer.data(), static_cast<int>(buffer.size())) != 1)
        throw std::runtime_error("no random bytes");
    std::string hex;
    for (unsigned char b : buffer)
        hex += fmt::format("{:02x}", b);
    return hex;
}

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
    std::lock_guard lock(mutex_);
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
        } catch (const json::Error& e) {
            engine::Log::Warning("[Accounts] skipping an account: {}", e.what());
            continue;
        }
        account.guest = account.playerId.empty();
        if (account.userId == 0 || account.reguid.empty())
            continue;
        nextId_ = std::max(nextId_, account.userId + 1);
        byUid_[account.reguid] = account.userId;
        byId_[account.userId] = std::move(account);
    }
    return true;
}

void Accounts::SetAdoptUnknown(bool adopt) {
    std::lock_guard lock(mutex_);
    adoptUnknown_ = adopt;
}

void Accounts::SetNextUserId(uint32_t userId) {
    std::lock_guard lock(mutex_);
    nextId_ = userId;
}

Account& Accounts::Create(std::string reguid, std::string tokenHash, const std::string& playerId) {
    Account account;
    while (byId_.count(nextId_))
        ++nextId_;
    account.userId = nextId_++;
    account.name = "Player" + std::to_string(account.userId);
    account.reguid = std::move(reguid);
    account.tokenHash = std::move(tokenHash);
    account.playerId = playerId;
    account.guest = playerId.empty();
    byUid_[account.reguid] = account.userId;
    return byId_[account.userId] = std::move(account);
}

Accounts::Issued Accounts::Register(const DeviceFields& device) {
    Issued issued;
    issued.regtoken = RandomHex(32);
    std::string reguid = RandomHex(16);
    std::lock_guard lock(mutex_);
    if (!device.playerId.empty()) {
        for (auto& [id, account] : byId_) {
            if (account.playerId != device.playerId)
                continue;
            // The games account is known: new credentials for its account.
            byUid_.erase(account.reguid);
            account.reguid = std::move(reguid);
            account.tokenHash = HashToken(issued.regtoken);
            byUid_[account.reguid] = id;
            issued.account = account;
            return issued;
        }
    }
    issued.account = Create(std::move(reguid), HashToken(issued.regtoken), device.playerId);
    return issued;
}

Accounts::SignInResult Accounts::SignInWith(const DeviceFields& device) {
    SignInResult result;
    const std::string hash = HashToken(device.regtoken);
    std::lock_guard lock(mutex_);
    auto uid = byUid_.find(device.reguid);
    if (uid == byUid_.end()) {
        if (!adoptUnknown_ || device.reguid.empty() || device.regtoken.empty())
            return result;
        result.outcome = SignIn::Adopted;
        result.account = Create(device.reguid, hash, device.playerId);
        return result;
    }
    Account& account = byId_[uid->second];
    auto extra = extraTokenHash_.find(device.reguid);
    const std::string& expected = account.reguid == device.reguid || extra == extraTokenHash_.end()
                                      ? account.tokenHash
                                      : extra->second;
    if (expected.size() != hash.size() ||
        CRYPTO_memcmp(expected.data(), hash.data(), hash.size()) != 0)
        return result;
    if (account.playerId.empty() && !device.playerId.empty()) {
        account.playerId = device.playerId;
        account.guest = false;
    }
    result.outcome = SignIn::Ok;
    result.account = account;
    return result;
}

std::optional<Account> Accounts::Find(uint32_t userId) const {
    std::lock_guard lock(mutex_);
    auto it = byId_.find(userId);
    if (it == byId_.end())
        return std::nullopt;
    return it->second;
}

std::optional<Account> Accounts::FindByPlayerId(std::string_view playerId) const {
    if (playerId.empty())
        return std::nullopt;
    std::lock_guard lock(mutex_);
    for (const auto& [id, account] : byId_)
        if (account.playerId == playerId)
            return account;
    return std::nullopt;
}

bool Accounts::LinkPlayerId(uint32_t userId, const std::string& playerId) {
    std::lock_guard lock(mutex_);
    auto it = byId_.find(userId);
    if (it == byId_.end() || playerId.empty())
        return false;
    if (!it->second.playerId.empty())
        return it->second.playerId == playerId;
    it->second.playerId = playerId;
    it->second.guest = false;
    return true;
}

std::optional<Accounts::Issued> Accounts::IssueCredentials(uint32_t userId) {
    Issued issued;
    issued.regtoken = RandomHex(32);
    std::string reguid = RandomHex(16);
    std::lock_guard lock(mutex_);
    auto it = byId_.find(userId);
    if (it == byId_.end())
        return std::nullopt;
    byUid_[reguid] = userId;
    extraTokenHash_[reguid] = HashToken(issued.regtoken);
    issued.account = it->second;
    issued.account.reguid = std::move(reguid);
    return issued;
}

size_t Accounts::Count() const {
    std::lock_guard lock(mutex_);
    return byId_.size();
}

}  // namespace backend
