#pragma once
// The accounts of the web API and the device credentials that open them,
// kept in the state store beside the accounts' other state, so a restart
// finds every account under its id and never hands an id out twice.
// Registration issues a uid and a token; only the token's SHA-256 is kept,
// compared in constant time. A device that signs in with a uid the backend
// does not know (a developer's client meeting a fresh store) is adopted as
// a new account when allowed. A platform games id is linked only when the
// caller has checked the games service's proof of it. Safe from any thread.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/store/store.h"

namespace backend {

struct Account {
    uint32_t userId = 0;
    std::string name;
    std::string reguid;
    std::string tokenHash;  // lowercase hex of the token's SHA-256
    std::string playerId;   // the linked platform games-service id; empty: a guest
    bool guest = true;
    bool staff = false;  // a seed's staff right ("staff": true)
};

// What a device sends with its sign-in ("data[...]" fields).
struct DeviceFields {
    std::string reguid;
    std::string regtoken;
    std::string playerId;
};

class Accounts {
public:
    explicit Accounts(Store& store) : store_(store) {}

    // A seed file: a JSON array of {"user_id", "name", "reguid",
    // "regtoken_sha256", "playerId", "staff"}. False (with the reason) when the file
    // is unreadable or no array; a bad entry is skipped with a warning. The
    // seeds are written to the store (now when it is open, else by Seed);
    // a seed never replaces a stored account or credential.
    bool Load(const std::filesystem::path& file, std::string* error);
    // Writes the loaded seeds to the store, which must be open.
    void Seed();
    void SetAdoptUnknown(bool adopt);
    // The user id the next new account gets (tests pick ids); an id in use
    // is skipped.
    void SetNextUserId(uint32_t userId);

    struct Issued {
        Account account;
        std::string regtoken;  // the new token in the clear, sent once
    };
    // A device without credentials: always a new account with fresh
    // credentials. A player id the caller proved is linked to it when no
    // other account has it; otherwise the new account is a guest.
    Issued Register(const DeviceFields& device);

    enum class SignIn : uint8_t { Ok, Adopted, Refused };
    struct SignInResult {
        SignIn outcome = SignIn::Refused;
        Account account;
    };
    // Checks the device's credentials. A player id in `device` must have
    // been proved by the caller; it is linked to a guest account when no
    // other account has it.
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

    // The staff accounts: the seeds that hold the staff right.
    std::vector<uint32_t> StaffIds() const;
    bool IsStaff(uint32_t userId) const;

    static std::string HashToken(std::string_view token);
    // Lowercase hex of `bytes` random bytes.
    static std::string RandomHex(size_t bytes);

    static constexpr uint32_t kFirstUserId = 100000;

private:
    Account Create(const std::string& reguid, const std::string& tokenHash,
                   const std::string& playerId);
    Account FromStored(const StoredAccount& stored) const;

    Store& store_;
    mutable std::mutex mutex_;
    std::vector<Account> seeds_;
    bool adoptUnknown_ = true;
};

}  // namespace backend
