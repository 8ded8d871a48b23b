/*
 * Looks up request parameters and builds the JSON answer envelope; absent parameters read as empty
 * text.
 */
#include "backend/web/web_route.h"

namespace backend {
namespace {

std::string_view Find(const Params& params, std::string_view name) {
    // std::less<> lets the map search by view; the result points into the map and lasts while the
    // entry does.
    auto it = params.find(name);
    return it == params.end() ? std::string_view() : std::string_view(it->second);
}

}  // namespace

std::string_view WebRequest::Query(std::string_view name) const {
    return Find(query, name);
}
std::string_view WebRequest::Form(std::string_view name) const {
    return Find(form, name);
}

Json Envelope(bool result, std::string_view page, int32_t code) {
    Json answer = Json::object();
    answer["result"] = result;
    answer["page"] = std::string(page);
    answer["code"] = code;
    return answer;
}

}  // namespace backend
