// Feeds a query or form text to the local backend's parameter reader, and the
// same bytes cut into fields to the client's form encoder. What the reader
// reads, encoded again, reads the same; what the client encodes, the backend
// reads as the client's fields (a repeated name keeping its last value); a
// user id reads only from its own decimal digits.

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "backend/web/web_params.h"
#include "engine/http/form.h"
#include "fuzz/fuzz_check.h"

namespace {

std::string Encode(const backend::Params& params) {
    std::string out;
    for (const auto& [name, value] : params) {
        if (!out.empty())
            out += '&';
        out += engine::http::FormEncode(name) + "=" + engine::http::FormEncode(value);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const backend::Params read = backend::ParseParams(text);
    FUZZ_CHECK(backend::ParseParams(Encode(read)) == read);
    for (const auto& [name, value] : read) {
        if (const auto id = backend::ParseUserId(value)) {
            FUZZ_CHECK(!value.empty() &&
                       value.find_first_not_of("0123456789") == std::string::npos);
            uint64_t wide = 0;
            std::from_chars(value.data(), value.data() + value.size(), wide);
            FUZZ_CHECK(wide == *id);
        }
    }

    // The bytes as fields: NUL ends a field, the first 0x01 in it ends its name.
    engine::http::Form form;
    backend::Params sent;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\0', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view field = text.substr(start, end - start);
        const size_t cut = field.find('\x01');
        std::string name(field.substr(0, cut));
        std::string value(cut == std::string_view::npos ? std::string_view()
                                                        : field.substr(cut + 1));
        form.AddField(name, value);
        sent.insert_or_assign(std::move(name), std::move(value));
        start = end + 1;
    }
    FUZZ_CHECK(backend::ParseParams(form.Encode()) == sent);
    return 0;
}
