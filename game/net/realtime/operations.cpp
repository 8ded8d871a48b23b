/*
 * Reads the state out of a join answer and renders it as text for output. The constructor takes
 * the state byte from the response parameters, and ToString looks up its name through StateName,
 * falling back to the number.
 */
#include "game/net/realtime/operations.h"

#include "game/foundation/composite_format.h"

namespace Torva::Network::Netlink::Operations {

namespace {

std::string_view StateName(JoinResponseState state) {
    switch (state) {
        case JoinResponseState::None:
            return "None";
        case JoinResponseState::InProgress:
            return "InProgress";
        case JoinResponseState::Valid:
            return "Valid";
        case JoinResponseState::InValid:
            return "InValid";
    }
    // An empty view marks a number without a name; ToString tests for it, so a state byte of 7
    // prints as "[JoinResponce] State:7".
    return {};
}

}  // namespace

JoinResponce::JoinResponce(const engine::realtime::OperationResponse& response) {
    // A state the enumeration does not name is kept as its number.
    if (const uint8_t* s = response.parameters.GetIf<uint8_t>(ParameterKey::JoinState))
        state = static_cast<JoinResponseState>(*s);
}

std::string JoinResponce::ToString() const {
    const std::string_view name = StateName(state);
    return game::FormatComposite(
        "[JoinResponce] State:{0}",
        name.empty() ? std::to_string(static_cast<int>(state)) : std::string(name));
}

}  // namespace Torva::Network::Netlink::Operations
