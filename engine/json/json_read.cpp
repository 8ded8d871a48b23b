/*
 * Supplies the error texts, key paths and file reading behind the typed readers of the header. A
 * Context grows its path as a reader goes deeper into a document, and Context::Fail turns that
 * path and a problem into a thrown Error. The detail helpers only word the problem and pass it to
 * Fail, so their failures share one form.
 */
#include "engine/json/json_read.h"

#include <fstream>
#include <iterator>

namespace engine::json {
namespace {

std::string Describe(const std::string& source, const std::string& path,
                     const std::string& problem) {
    if (path.empty())
        return source + ": " + problem;
    return source + ": \"" + path + "\" " + problem;
}

}  // namespace

// The base is initialised first, so Describe reads the three strings before the members below move
// them away.
Error::Error(std::string source, std::string path, std::string problem)
    : std::runtime_error(Describe(source, path, problem)),
      source_(std::move(source)),
      path_(std::move(path)),
      problem_(std::move(problem)) {}

// An empty path gets no leading dot: Member("srvs"), Element(2) and Member("h") in turn give
// "srvs", "srvs[2]" and "srvs[2].h".
Context Context::Member(std::string_view key) const {
    return Context(source_, path_.empty() ? std::string(key) : path_ + "." + std::string(key));
}

Context Context::Element(size_t index) const {
    return Context(source_, path_ + "[" + std::to_string(index) + "]");
}

void Context::Fail(std::string problem) const {
    throw Error(source_, path_, std::move(problem));
}

namespace detail {

std::string_view KindName(nlohmann::json::value_t kind) {
    using nlohmann::json;
    switch (kind) {
        case json::value_t::null:
            return "null";
        case json::value_t::object:
            return "an object";
        case json::value_t::array:
            return "a list";
        case json::value_t::string:
            return "a text";
        case json::value_t::boolean:
            return "true or false";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
            return "a whole number";
        case json::value_t::number_float:
            return "a number";
        case json::value_t::binary:
            return "binary data";
        // A discarded value is what a non-throwing parse yields for bad text; it falls through to
        // the answer after the switch.
        case json::value_t::discarded:
            break;
    }
    return "not a value";
}

void FailKind(const Context& ctx, nlohmann::json::value_t actual, std::string_view wanted) {
    ctx.Fail("is " + std::string(KindName(actual)) + ", not " + std::string(wanted));
}

void FailRange(const Context& ctx, const std::string& range) {
    ctx.Fail("is out of the range " + range);
}

void FailParse(const Context& ctx, size_t byte) {
    ctx.Fail("is not valid JSON (at byte " + std::to_string(byte) + ")");
}

std::string ReadWholeFile(const std::filesystem::path& file) {
    // With an error code, a failed lookup returns false and ends as an Error, not as a
    // filesystem_error.
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        Context(file.string()).Fail("is missing");
    std::ifstream in(file, std::ios::binary);
    // Some platforms open a directory as a stream without complaint, so it is tested separately.
    if (!in || std::filesystem::is_directory(file, ec))
        Context(file.string()).Fail("cannot be read");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        Context(file.string()).Fail("cannot be read");
    return text;
}

}  // namespace detail
}  // namespace engine::json
