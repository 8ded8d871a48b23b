#pragma once
// The query fragments callers append to an endpoint's URL, each followed by
// its value, and the one encoder every value goes through before it enters
// a query, so that a value can never add parameters of its own.

#include <cstdint>
#include <string>
#include <string_view>

class RequestKeys {
public:
    static constexpr std::string_view IdKey = "&id=";
    static constexpr std::string_view UserIdKey = "&ui=";
    static constexpr std::string_view ClanIdKey = "&cid=";
    static constexpr std::string_view EventKey = "&ei=";
    static constexpr std::string_view EventTypeKey = "&et=";
    static constexpr std::string_view UserIdsKey = "&uid=";
    static constexpr std::string_view ChestSlot = "&sl=";
    static constexpr std::string_view Count = "&cnt=";
    static constexpr std::string_view Level = "&lvl=";
    // The caller appends the slot number, "=" and the value.
    static constexpr std::string_view GrenadeSlot = "&g";
    static constexpr std::string_view BoosterSlot = "&b";
    static constexpr std::string_view Duration = "&dur=";
    static constexpr std::string_view WeaponID = "&wid=";
    static constexpr std::string_view SlotsIDFormat = "&s1={0}&s2={1}&s3={2}&s4={3}&s5={4}&s6={5}";

    // Percent-encodes a query value (letters, digits and "-._*" stay, a blank
    // becomes "+").
    static std::string Escape(std::string_view value);
    // `key` followed by the escaped value: RequestKeys::Param(IdKey, "12").
    static std::string Param(std::string_view key, std::string_view value);
    static std::string Param(std::string_view key, int64_t value);
    // SlotsIDFormat filled with six slot ids.
    static std::string SlotsID(int32_t s1, int32_t s2, int32_t s3, int32_t s4, int32_t s5,
                               int32_t s6);
};
