#pragma once
// The accounts of the web API and the device credentials that open them.
// Registration issues a uid and a token; only the token's SHA-256 is kept,
// compared in constant time. A device that signs in with a uid the backend
// does not know (its state is in memory, so a developer's second run of the
// client meets a fresh backend) is adopted as a new account when allowed.
// Safe from any thread.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace backend {

struct Account {
    uint32_t userId = 0;
    std::string name;
    std::string reguid;
    std::string tokenHash;  // lowercase hex of the token's SHA-256
    std::string playerId;   // the linked platform games-service id; empty: a guest
    bool guest = true;
};

// What a device sends with its sign-in ("data[...]" fields).
struct DeviceFields {
    std::string reguid;
    std::string regtoken;
    std::string playerId;
};

class Accounts {
public:
    // A seed file: a JSON array of {"user_id", "name", "reguid",
    // "regtoken_sha256", "playerId"}. False (with the reason) when the file
    // is unreadable or no array; a bad entry is skipped with a warning.
    bool Load(const std::filesystem::path& file, std::string* error);
    void SetAdoptUnknown(bool adopt);
    // The user id the next new account gets (tests pick ids); an id in use
    // is skipped.
    void SetNextUserId(uint32_t userId);

    struct Issued {
        Account account;
        std::string regtoken;  // the new token in the clear, sent once
    };
    // A device without credentials: the account linked to its player id,
    // else a new guest account; fresh credentials either way.
    Issued Register(const DeviceFields& device);

    enum class SignIn : uint8_t { Ok, Adopted, Refused };
    struct SignInResult {
        SignIn outcome = SignIn::Refused;
        Account account;
    };
    // Links a given player id to a guest account.
    SignInResult SignInWith(const DeviceFields& device);

    std::optional<Account> Find(uint32_t userId) const;
    // The account linked to a platform player id.
    std::optional<Account> FindByPlayerId(std::string_view playerId) const;
    size_t Count() const;

    // Links a platform player id to a guest account; false when the account
    // is unknown or linked to another id already.
    bool LinkPlayerId(uint32_t userId, const std::string& playerId);
    // Fresh device credentials for an account, beside the ones it has (a
    // second device of the same player); nothing for an unknown account.
    std::optional<Issued> IssueCredentials(uint32_t userId);

    static std::string HashToken(std::string_view token);
    // Lowercase hex of `bytes` random bytes.
    static std::string RandomHex(size_t bytes);

private:
    Account& Create(std::string reguid, std::string tokenHash, const std::string& playerId);

    mutable std::mutex mutex_;
    std::map<uint32_t, Account> byId_;
    std::map<std::string, uint32_t, std::less<>> byUid_;
    // Token hashes of the further credentials IssueCredentials made.
    std::map<std::string, std::string, std::less<>> extraTokenHash_;
    uint32_t nextId_ = 100000;
    bool adoptUnknown_ = true;
};

}  // namespace backend
