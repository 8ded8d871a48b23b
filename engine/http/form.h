#pragma once
// The fields of a POST, sent as application/x-www-form-urlencoded. Names are
// the caller's (e.g. "data[name]"); names and values are UTF-8 and are
// percent-encoded on the wire, so '&', '=' and '+' inside them survive.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine::http {

class Form {
public:
    using Field = std::pair<std::string, std::string>;

    void AddField(std::string name, std::string value);

    const std::vector<Field>& fields() const { return fields_; }
    bool empty() const { return fields_.empty(); }
    size_t size() const { return fields_.size(); }

    // The request body, fields in the order they were added.
    std::string Encode() const;

private:
    std::vector<Field> fields_;
};

// Percent-encodes one name or value the way a form body carries it: ASCII
// letters, digits and "-._*" stay, a space becomes '+', every other byte %XX.
std::string FormEncode(std::string_view text);

}  // namespace engine::http
