/*
 * Prints the run's events as lines on one stdio stream, flushing after each message. On a terminal
 * the loading bar is redrawn in place and leaves its line open, so the other printing methods call
 * EndBar first to start on a line of their own. Progress remembers its last percent and label to
 * drop repeats.
 */
#include "apps/client/client_console.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/plain_text.h"

namespace client {

ClientConsole::ClientConsole(std::FILE* out, bool quiet)
    : out_(out), quiet_(quiet), terminal_(::isatty(::fileno(out)) == 1) {}

void ClientConsole::EndBar() {
    // The bar is open only between a terminal redraw below 100% and the next line end, so plain
    // output gets no stray blank line here.
    if (barOpen_)
        std::fputc('\n', out_);
    barOpen_ = false;
}

void ClientConsole::SceneChanged(std::string_view shown) {
    if (quiet_)
        return;
    const std::string scene = engine::PlainText(shown);
    EndBar();
    std::fprintf(out_, "scene: %.*s\n", static_cast<int>(scene.size()), scene.data());
    // No real percent is -1, so the first progress of the new scene prints even if it repeats the
    // old one.
    lastPercent_ = -1;
    std::fflush(out_);
}

void ClientConsole::Road(std::string_view shown) {
    if (quiet_)
        return;
    const std::string text = engine::PlainText(shown);
    EndBar();
    std::fprintf(out_, "%.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(out_);
}

void ClientConsole::Progress(std::string_view shown, float fraction) {
    if (quiet_)
        return;
    const std::string label = engine::PlainText(shown);
    // The small epsilon keeps a whole percent given as a fraction (0.53) whole.
    const int percent =
        static_cast<int>(std::floor(std::clamp(fraction, 0.0f, 1.0f) * 100.0f + 1e-3f));
    if (percent == lastPercent_ && label == lastLabel_)
        return;
    lastPercent_ = percent;
    lastLabel_ = label;
    if (terminal_) {
        constexpr int kWidth = 30;
        // Integer division rounds down: 53% fills 1590 / 100 = 15 of 30 cells, and only 100% fills
        // them all.
        const int filled = percent * kWidth / 100;
        std::string bar(static_cast<size_t>(filled), '#');
        bar.append(static_cast<size_t>(kWidth - filled), '.');
        // The carriage return redraws over the old bar, and the closing escape sequence erases
        // what a longer label left behind.
        std::fprintf(out_, "\r[%s] %3d%% %.*s\x1b[K", bar.c_str(), percent,
                     static_cast<int>(label.size()), label.data());
        barOpen_ = percent < 100;
        if (!barOpen_)
            std::fputc('\n', out_);
    } else {
        std::fprintf(out_, "loading: %d%% %.*s\n", percent, static_cast<int>(label.size()),
                     label.data());
    }
    std::fflush(out_);
}

void ClientConsole::PlayerError(std::string_view shownTitle, std::string_view shownText) {
    EndBar();
    // Texts meant for labels may carry their markup.
    const std::string title = engine::PlainText(shownTitle);
    const std::string text = engine::PlainText(shownText);
    std::fprintf(out_, "error shown: %.*s: %.*s\n", static_cast<int>(title.size()), title.data(),
                 static_cast<int>(text.size()), text.data());
    std::fflush(out_);
}

void ClientConsole::Summary(std::string_view shown) {
    EndBar();
    const std::string text = engine::PlainText(shown);
    std::fprintf(out_, "%.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(out_);
}

}  // namespace client
