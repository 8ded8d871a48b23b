/*
 * Builds query fragments from a key and a value; text values pass through Escape, while integers
 * are written directly.
 */
#include "game/net/request_keys.h"

#include "engine/http/form.h"
#include "game/foundation/composite_format.h"

std::string RequestKeys::Escape(std::string_view value) {
    return engine::http::FormEncode(value);
}

std::string RequestKeys::Param(std::string_view key, std::string_view value) {
    // The key is copied unescaped because its "&" and "=" are query syntax: IdKey with "a b" gives
    // "&id=a+b".
    std::string text(key);
    text += Escape(value);
    return text;
}

std::string RequestKeys::Param(std::string_view key, int64_t value) {
    return std::string(key) + std::to_string(value);
}

std::string RequestKeys::SlotsID(int32_t s1, int32_t s2, int32_t s3, int32_t s4, int32_t s5,
                                 int32_t s6) {
    return game::FormatComposite(SlotsIDFormat, s1, s2, s3, s4, s5, s6);
}
