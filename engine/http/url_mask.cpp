#include "engine/http/url_mask.h"

#include <array>

namespace engine::http {
namespace {

constexpr std::array<std::string_view, 2> kSecretParams = {"kxid=", "kxkey="};

// A parameter name starts the text or follows a query separator; this keeps
// "xkxid=" or "akxkey=" from matching.
bool AtParamStart(std::string_view text, size_t pos) {
    if (pos == 0)
        return true;
    const char before = text[pos - 1];
    return before == '?' || before == '&' || before == ';' || before == ' ' || before == '\t' ||
           before == '\n' || before == '"' || before == '\'' || before == '(';
}

// Only what cannot be part of a key: the query separator, and a blank or a
// quote around a URL in a text. A raw "#", ";" or ")" may be in a key that
// went out unescaped, so the mask runs over it.
bool EndsValue(char c) {
    return c == '&' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"' || c == '\'';
}

}  // namespace

std::string MaskUrl(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        bool masked = false;
        if (AtParamStart(text, i)) {
            for (std::string_view name : kSecretParams) {
                if (text.compare(i, name.size(), name) != 0)
                    continue;
                out.append(name);
                out.append("***");
                i += name.size();
                while (i < text.size() && !EndsValue(text[i]))
                    ++i;
                masked = true;
                break;
            }
        }
        if (!masked)
            out += text[i++];
    }
    return out;
}

}  // namespace engine::http
