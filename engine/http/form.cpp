/*
 * Collects name and value pairs and joins them into one body, encoding each part separately so
 * that the separators stay unambiguous. Repeated names are kept as separate fields.
 */
#include "engine/http/form.h"

namespace engine::http {

void Form::AddField(std::string name, std::string value) {
    fields_.emplace_back(std::move(name), std::move(value));
}

std::string Form::Encode() const {
    std::string body;
    for (const auto& [name, value] : fields_) {
        // Every field adds at least '=', so an empty body means that this is the first one.
        if (!body.empty())
            body += '&';
        body += FormEncode(name);
        body += '=';
        body += FormEncode(value);
    }
    return body;
}

std::string FormEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Unsigned, so bytes from 0x80 up index the hex table correctly: 0xC3 gives "%C3".
    for (unsigned char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '*';
        if (plain) {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

}  // namespace engine::http
