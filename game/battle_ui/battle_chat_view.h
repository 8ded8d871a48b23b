#pragma once
// The battle chat and the info line on the HUD. The chat view shows the
// newest chat lines in the colours of its skin (a colour per kind of line),
// and its two buttons open a line for everybody or for the own team; the
// written line is handed to the chat, which sends it. The info view shows
// the newest revenge and domination lines. Both prune their lists every
// 60th frame and read the lines again only when they changed.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/object.h"
#include "game/battle/battle_chat.h"
#include "game/battle_ui/base_hud_object.h"

namespace engine {
class GameObject;
}
namespace engine::ui {
class UIInput;
class UILabel;
}  // namespace engine::ui

namespace GameUI::HUD {

// The chat's look.
struct BattleChatSkin {
    glm::vec4 publicColor{1.0f};
    glm::vec4 teamColor{0.45f, 0.85f, 0.45f, 1.0f};
    glm::vec4 systemColor{1.0f, 0.85f, 0.3f, 1.0f};
    glm::vec4 noticeColor{0.7f, 0.7f, 0.7f, 1.0f};

    const glm::vec4& ColorOf(BattleChat::MessageType type) const;
};

class BattleChatView final : public BaseHUDObject {
public:
    static constexpr int64_t kClearEveryFrames = 60;
    // The longest line the field takes, in UTF-16 units (the battle server
    // refuses lines over 200 bytes).
    static constexpr int32_t kLineLimit = 120;

    BattleChatView() = default;
    BattleChatView(const BattleChatView&) = default;

    // [SECTION] Set in the HUD template: the line labels, top to bottom.
    std::vector<engine::Ref<engine::ui::UILabel>> _lines;
    engine::Ref<engine::ui::UIInput> _input;
    BattleChatSkin _skin;

    // [SECTION] Bound to the template's buttons and input.
    void OnChatBtnClick();
    void OnTeamChatBtnClick();
    void OnSubmit();

    // A player's line shows its writer; notices (joins, leaves, system and
    // achievement lines) only their text.
    static std::string LineText(const BattleChat::ChatMessage& line);

protected:
    void LateUpdate() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    void Open(bool team);
    void Refill();

    uint64_t _shownRevision = ~uint64_t{0};
};

class BattleInfoView final : public BaseHUDObject {
public:
    BattleInfoView() = default;
    BattleInfoView(const BattleInfoView&) = default;

    std::vector<engine::Ref<engine::ui::UILabel>> _lines;

protected:
    void LateUpdate() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    uint64_t _shownRevision = ~uint64_t{0};
};

// A chat view of `lines` lines with its (hidden) field, under `parent`.
BattleChatView* BuildBattleChatView(engine::GameObject* parent, const glm::vec3& at, int32_t lines);
// The chat and info views in the HUD template, with the chat's buttons for
// everybody and for the own team, under `root`.
void BuildBattleChatViews(engine::GameObject* root);

}  // namespace GameUI::HUD
