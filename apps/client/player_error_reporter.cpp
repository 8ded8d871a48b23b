/*
 * Watches the open popups from a frame hook and hands the console the texts of those that report a
 * game error or a missing connection. Such a popup takes two polls: the first records its id and
 * queues a reference, the next reads its labels and prints them. The delay gives the code that
 * opened it time to fill the labels.
 */
#include "apps/client/player_error_reporter.h"

#include <string>

#include "apps/client/client_console.h"
#include "engine/core/game_object.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_label.h"
#include "game/ui/popup_manager.h"

namespace client {
namespace {

// The title label's text, and the other labels' texts that are not button
// captions, joined.
void ReadTexts(GameUI::PopupInfo* popup, std::string& title, std::string& text) {
    for (auto* label : popup->gameObject()->GetComponentsInChildren<engine::ui::UILabel>(true)) {
        if (label->gameObject()->GetComponentInParent<engine::ui::UIButton>() ||
            label->text().empty())
            continue;
        if (label->gameObject()->name() == "Title") {
            title = label->text();
        } else {
            // Labels "A" and "B" give "A / B"; a second label named Title would replace the first
            // instead.
            if (!text.empty())
                text += " / ";
            text += label->text();
        }
    }
}

bool IsError(PopupType type) {
    return type == PopupType::GameErrorPopup || type == PopupType::NoConnectionPopup;
}

}  // namespace

PlayerErrorReporter::PlayerErrorReporter(ClientConsole& console) : console_(console) {
    hook_ = engine::FrameHooks::Add(engine::FramePhase::PollIO, [this] { Poll(); });
}

PlayerErrorReporter::~PlayerErrorReporter() {
    engine::FrameHooks::Remove(hook_);
}

void PlayerErrorReporter::Poll() {
    // Popups first seen on the last poll have been filled by now.
    for (auto& ref : pending_) {
        GameUI::PopupInfo* popup = ref.Get();
        if (!popup)
            continue;
        std::string title, text;
        ReadTexts(popup, title, text);
        console_.PlayerError(title, text);
        ++shown_;
    }
    // Cleared before the scan and its early return, so nothing prints twice and popups queued
    // below wait for the next poll.
    pending_.clear();

    GameUI::PopupManager* manager = GameUI::PopupManager::InstanceIfExists();
    if (!manager || !manager->HasPopups())
        return;
    for (GameUI::PopupInfo* popup : manager->Popups()) {
        if (!popup || !IsError(popup->CurrentType()))
            continue;
        // Insertion fails for a known id, so a popup that stays open for many frames is reported
        // once.
        if (!seen_.insert(popup->InstanceId()).second)
            continue;
        pending_.emplace_back(popup);
    }
}

}  // namespace client
