/*
 * Turns simdjson's on-demand values into typed fields and its error codes into ReadError
 * exceptions that carry a key path. A Document owns the text and parser behind the outer values,
 * while ReadInnerText does the same job for JSON held inside a string, using per-thread storage.
 * The integer overloads of Read share ReadInteger, which checks the range before it writes, so a
 * failed read leaves the field as it was. Parsing is lazy, so a syntax error deep in the text may
 * surface only while its members are walked.
 */
#include "game/foundation/catalogue_reader.h"

#include <cmath>
#include <limits>

#include "game/foundation/rounding.h"

namespace catalogue {
namespace {

template <class T>
void ReadInteger(Value value, T& out, const KeyPath& at) {
    simdjson::ondemand::number_type type;
    if (value.get_number_type().get(type))
        detail::FailType(at, "a number");
    if (type == simdjson::ondemand::number_type::signed_integer) {
        int64_t v = 0;
        if (value.get_int64().get(v))
            detail::FailType(at, "a number");
        // The lower bound refuses negative numbers for uint32_t, whose minimum is 0. The upper
        // bound is compared as unsigned only when v is positive, since a negative v would turn
        // into a huge number there.
        if (v < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
            (v > 0 &&
             static_cast<uint64_t>(v) > static_cast<uint64_t>(std::numeric_limits<T>::max())))
            Fail(at, "is out of its range");
        out = static_cast<T>(v);
        return;
    }
    // simdjson reports this type only for values too large for int64_t, such as
    // 9223372036854775808.
    if (type == simdjson::ondemand::number_type::unsigned_integer) {
        uint64_t v = 0;
        if (value.get_uint64().get(v))
            detail::FailType(at, "a number");
        if (v > static_cast<uint64_t>(std::numeric_limits<T>::max()))
            Fail(at, "is out of its range");
        out = static_cast<T>(v);
        return;
    }
    double d = 0;
    if (value.get_double().get(d))
        detail::FailType(at, "a number");
    // Rounding comes before the range check, so for int16_t 32767.4 is read as 32767, while
    // 32767.5 rounds to 32768 and is refused.
    const double rounded = game::RoundHalfToEven(d);
    if (!std::isfinite(rounded) || rounded < static_cast<double>(std::numeric_limits<T>::min()) ||
        rounded > static_cast<double>(std::numeric_limits<T>::max()))
        Fail(at, "is out of its range");
    out = static_cast<T>(rounded);
}

}  // namespace

std::string KeyPath::ToString() const {
    std::string tail;
    if (index >= 0)
        tail = "[" + std::to_string(index) + "]";
    else if (!key.empty())
        tail = std::string(key);
    if (!parent)
        return tail;
    std::string head = parent->ToString();
    // An index attaches without a dot and a key with one. For "weap.items[3].ws" the recursion
    // yields "", "weap", "weap.items", "weap.items[3]" and then the whole path.
    if (head.empty() || index >= 0)
        return head + tail;
    return head + "." + tail;
}

// An empty path means the document itself, and the message then starts with the problem instead of
// a pair of empty quotes.
ReadError::ReadError(const std::string& path, const std::string& problem)
    : std::runtime_error(path.empty() ? problem : "\"" + path + "\" " + problem), path_(path) {}

void Fail(const KeyPath& at, std::string_view problem) {
    throw ReadError(at.ToString(), std::string(problem));
}

namespace detail {
void FailType(const KeyPath& at, std::string_view wanted) {
    Fail(at, "is not " + std::string(wanted));
}
void FailSyntax(const KeyPath& at, simdjson::error_code error) {
    Fail(at, std::string("is not readable JSON (") + simdjson::error_message(error) + ")");
}
}  // namespace detail

Document::Document(std::string_view text) : text_(text) {
    // doc_ refers to both text_ and parser_, which is why all three live together as members and
    // the class cannot be copied.
    if (auto error = parser_.iterate(text_).get(doc_))
        detail::FailSyntax({}, error);
}

simdjson::ondemand::object Document::Root() {
    simdjson::ondemand::object object;
    if (auto error = doc_.get_object().get(object)) {
        // A well-formed text with another root, such as a list, gets its own message; other errors
        // are reported as syntax.
        if (error == simdjson::INCORRECT_TYPE)
            Fail({}, "is not a JSON object");
        detail::FailSyntax({}, error);
    }
    return object;
}

bool IsNull(Value value) {
    bool null = false;
    // An error while testing counts as not null, so the value goes on to a typed read, which
    // reports the problem with its path.
    return !value.is_null().get(null) && null;
}

void Read(Value value, bool& out, const KeyPath& at) {
    if (value.get_bool().get(out))
        detail::FailType(at, "true or false");
}
void Read(Value value, int16_t& out, const KeyPath& at) {
    ReadInteger(value, out, at);
}
void Read(Value value, int32_t& out, const KeyPath& at) {
    ReadInteger(value, out, at);
}
void Read(Value value, int64_t& out, const KeyPath& at) {
    ReadInteger(value, out, at);
}
void Read(Value value, uint32_t& out, const KeyPath& at) {
    ReadInteger(value, out, at);
}

void Read(Value value, float& out, const KeyPath& at) {
    double d = 0;
    if (value.get_double().get(d))
        detail::FailType(at, "a number");
    out = static_cast<float>(d);
}

void Read(Value value, std::string& out, const KeyPath& at) {
    std::string_view s;
    if (value.get_string().get(s))
        detail::FailType(at, "a text");
    out.assign(s);
}

// The function passed in must not call ReadInnerText again on the same thread while it still uses
// its values, because the nested call would overwrite the shared parser and buffer.
void ReadInnerText(std::string_view text, const KeyPath& at,
                   const std::function<void(Value root, const KeyPath& at)>& f) {
    // One parser and one padded buffer per thread: inner texts are read
    // while the outer document is still being walked.
    thread_local simdjson::ondemand::parser parser;
    thread_local std::string buffer;
    // simdjson may read past the end of the text, so the buffer needs spare capacity. Reserving
    // before the assign provides it, and the capacity passed to iterate lets simdjson check it.
    buffer.reserve(text.size() + simdjson::SIMDJSON_PADDING);
    buffer.assign(text);
    simdjson::ondemand::document doc;
    if (auto error = parser.iterate(buffer.data(), buffer.size(), buffer.capacity()).get(doc))
        detail::FailSyntax(at, error);
    Value root;
    // A scalar document is not a value in the on-demand API; the inner
    // texts the catalogues carry are arrays or objects.
    simdjson::ondemand::json_type type;
    if (auto error = doc.type().get(type))
        detail::FailSyntax(at, error);
    if (type != simdjson::ondemand::json_type::array &&
        type != simdjson::ondemand::json_type::object)
        detail::FailType(at, "a list or an object");
    if (auto error = doc.get_value().get(root))
        detail::FailSyntax(at, error);
    // Passing the outer path on makes inner errors continue it: a bad "ws" inside "items[3].val"
    // is named "items[3].val.ws".
    f(root, at);
}

}  // namespace catalogue
