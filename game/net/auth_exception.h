#pragma once
// A failure of sign-in or profile loading that carries its error code.

#include <stdexcept>
#include <string>

#include "game/foundation/error_info.h"

class AuthException : public std::runtime_error {
public:
    explicit AuthException(ErrorInfo::CODE code) : AuthException(code, std::string()) {}
    AuthException(ErrorInfo::CODE code, const std::string& message)
        : std::runtime_error(message), _code(code) {}
    // The inner failure's message follows the message.
    AuthException(ErrorInfo::CODE code, const std::string& message, const std::exception& inner)
        : std::runtime_error(message + " " + inner.what()), _code(code) {}

    ErrorInfo::CODE Code() const { return _code; }
    void SetCode(ErrorInfo::CODE code) { _code = code; }

private:
    ErrorInfo::CODE _code;
};
