#pragma once
// The fast typed reader of the large catalogue answers (shop items, bank),
// over simdjson's on-demand API: each record walks its members once, in the
// order of the text, and takes the ones it knows. Reading follows the rules
// of the catalogue records: a missing or null member keeps its default; a
// member of another type, or a number outside its field's range, is a
// ReadError naming the key path ("weap.items[3].ws"); an unknown member is
// skipped. Errors never quote a value.
//
//   catalogue::Document doc(text);
//   catalogue::ForEachMember(doc.Root(), {}, [&](std::string_view key,
//       catalogue::Value value, const catalogue::KeyPath& at) {
//       if (key == "result") catalogue::Read(value, answer.result, at);
//   });
//
// Values are valid only inside the callback that gets them. Main thread
// only, like every reader of web answers; the inner-text reader has one
// parser per thread.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <simdjson.h>

namespace catalogue {

using Value = simdjson::ondemand::value;

// Where a value sits: a chain of stack frames, turned into text only for an
// error.
struct KeyPath {
    const KeyPath* parent = nullptr;
    std::string_view key;
    int64_t index = -1;  // an element of an array when >= 0

    // The result points to this frame: keep this one alive while it is used.
    KeyPath Member(std::string_view k) const { return {this, k, -1}; }
    KeyPath Element(int64_t i) const { return {this, {}, i}; }
    // "weap.items[3].ws"; empty for the document itself.
    std::string ToString() const;
};

class ReadError : public std::runtime_error {
public:
    ReadError(const std::string& path, const std::string& problem);
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

[[noreturn]] void Fail(const KeyPath& at, std::string_view problem);

// A whole text parsed; a ReadError when it is not a JSON object. The text
// is copied once into a padded buffer the document keeps.
class Document {
public:
    explicit Document(std::string_view text);
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    simdjson::ondemand::object Root();

private:
    simdjson::padded_string text_;
    simdjson::ondemand::parser parser_;
    simdjson::ondemand::document doc_;
};

using MemberFn = std::function<void(std::string_view key, Value value, const KeyPath& at)>;

// Calls `f` for every member that is not null; a `value` that is not an
// object is a ReadError.
template <class F>
void ForEachMember(Value value, const KeyPath& at, F&& f);
template <class F>
void ForEachMember(simdjson::ondemand::object object, const KeyPath& at, F&& f);
// Calls `f(element, path)` for every element that is not null; a `value`
// that is not an array is a ReadError.
template <class F>
void ForEachElement(Value value, const KeyPath& at, F&& f);

// The value as the field's type; whole numbers only for integers (a
// fractional one rounds half to even first), in the type's range.
void Read(Value value, bool& out, const KeyPath& at);
void Read(Value value, int16_t& out, const KeyPath& at);
void Read(Value value, int32_t& out, const KeyPath& at);
void Read(Value value, int64_t& out, const KeyPath& at);
void Read(Value value, uint32_t& out, const KeyPath& at);
void Read(Value value, float& out, const KeyPath& at);
void Read(Value value, std::string& out, const KeyPath& at);

// Is the value JSON null (then the member counts as missing)?
bool IsNull(Value value);

// A JSON text held inside another (an item's "val", a pack's "il"), parsed
// with the calling thread's inner parser. `f(root, path)` gets the root
// value; a text that is not JSON is a ReadError at `at`.
void ReadInnerText(std::string_view text, const KeyPath& at,
                   const std::function<void(Value root, const KeyPath& at)>& f);

// [SECTION] implementation

namespace detail {
[[noreturn]] void FailType(const KeyPath& at, std::string_view wanted);
[[noreturn]] void FailSyntax(const KeyPath& at, simdjson::error_code error);
}  // namespace detail

template <class F>
void ForEachMember(simdjson::ondemand::object object, const KeyPath& at, F&& f) {
    for (auto field : object) {
        std::string_view key;
        if (auto error = field.unescaped_key().get(key))
            detail::FailSyntax(at, error);
        Value value;
        if (auto error = field.value().get(value))
            detail::FailSyntax(at.Member(key), error);
        if (IsNull(value))
            continue;
        f(key, value, at.Member(key));
    }
}

template <class F>
void ForEachMember(Value value, const KeyPath& at, F&& f) {
    simdjson::ondemand::object object;
    if (value.get_object().get(object))
        detail::FailType(at, "an object");
    ForEachMember(object, at, std::forward<F>(f));
}

template <class F>
void ForEachElement(Value value, const KeyPath& at, F&& f) {
    simdjson::ondemand::array array;
    if (value.get_array().get(array))
        detail::FailType(at, "a list");
    int64_t index = 0;
    for (auto element : array) {
        Value v;
        const KeyPath here = at.Element(index++);
        if (auto error = element.get(v))
            detail::FailSyntax(here, error);
        if (IsNull(v))
            continue;
        f(v, here);
    }
}

}  // namespace catalogue
