#pragma once
// Renames the player through the web API: free for a player who has no
// name yet, paid (CHANGE_NAME_COST soft currency) afterwards. The verdict
// comes back through OnCheckCallback; on acceptance the profile takes the
// new name, a paid rename is charged, and the game-logic server is told (a
// free rename while it is not connected connects the hub instead: the
// server reads the name at the join).
// The name popup subscribes while it is shown and shows the refusal's code
// name (CurrentLastError) in its input field.
//
//   ChangeNameManager::Instance()->OnCheckCallback() += onVerdict;
//   ChangeNameManager::Instance()->ChangeName(typed, /*isPaid=*/true);

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "game/foundation/error_info.h"

class AjaxRequest;
class AjaxResult;

class ChangeNameManager {
public:
    enum class NameState : int32_t { Valid = 1, NotValid = 2, Checking = 3 };
    using OnCheck = engine::Event<NameState, const std::string&,
                                  const std::optional<std::vector<std::string>>&>;

    static ChangeNameManager* Instance();

    OnCheck& OnCheckCallback() { return _onCheckCallback; }
    // Kept; nothing raises it.
    std::function<void()> OnConfirmCompleteCallback;

    NameState CurrentNameState() const { return _currentNameState; }
    const std::string& CurrentCheckingName() const { return _currentCheckingName; }
    ErrorInfo::CODE CurrentLastError() const { return _currentLastError; }
    const std::string& UserName() const { return _userName; }
    // Ignored while a request is out.
    void SetUserName(std::string name);

    // Trims the name; an empty one sends nothing.
    void ChangeName(const std::string& newName, bool isPaid);

    // [SECTION] Steps of handling the answer.
    void OnChangeNameCallback(const AjaxResult& answer, AjaxRequest& request);

private:
    static constexpr const char* _namesField = "names";
    static constexpr const char* _errorField = "err";

    void CheckPaidResult(NameState state, const std::string& name);
    void CheckFreeResult(NameState state, const std::string& name,
                         std::vector<std::string> alternameName);

    OnCheck _onCheckCallback;
    NameState _currentNameState = NameState::NotValid;
    std::string _currentCheckingName;
    ErrorInfo::CODE _currentLastError = ErrorInfo::CODE::NONE;
    std::string _userName;
    bool _isPaidChange = false;
};
