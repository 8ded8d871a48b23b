#pragma once
// What the client prints for a person watching it: scene changes, loading
// progress (a bar on a terminal, plain lines otherwise), the battle road's
// steps, errors shown to the player, and a final summary. Quiet mode keeps only errors and the
// summary.

#include <cstdio>
#include <string>
#include <string_view>

namespace client {

class ClientConsole {
public:
    ClientConsole(std::FILE* out, bool quiet);

    void SceneChanged(std::string_view scene);
    // A step of the battle road (servers, room, kills, score, results).
    void Road(std::string_view text);
    // fraction 0..1; repeated calls with the same whole percent print nothing.
    void Progress(std::string_view label, float fraction);
    void PlayerError(std::string_view title, std::string_view text);
    void Summary(std::string_view text);

    bool isTerminal() const { return terminal_; }

private:
    void EndBar();

    std::FILE* out_;
    bool quiet_;
    bool terminal_;
    bool barOpen_ = false;
    int lastPercent_ = -1;
    std::string lastLabel_;
};

}  // namespace client
