#pragma once
// Prints the errors the player is shown: every error and no-connection popup,
// with the texts its labels hold once the code that opened it has filled it
// (one frame after it opened).

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "engine/core/frame_hooks.h"
#include "engine/core/object.h"

namespace GameUI {
class PopupInfo;
class PopupManager;
}  // namespace GameUI

namespace client {

class ClientConsole;

class PlayerErrorReporter {
public:
    explicit PlayerErrorReporter(ClientConsole& console);
    ~PlayerErrorReporter();
    PlayerErrorReporter(const PlayerErrorReporter&) = delete;
    PlayerErrorReporter& operator=(const PlayerErrorReporter&) = delete;

    // The error popups printed so far.
    size_t Shown() const { return shown_; }

private:
    void Poll();

    ClientConsole& console_;
    engine::FrameHookId hook_ = 0;
    std::unordered_set<int64_t> seen_;
    size_t shown_ = 0;
    std::vector<engine::Ref<GameUI::PopupInfo>> pending_;
};

}  // namespace client
