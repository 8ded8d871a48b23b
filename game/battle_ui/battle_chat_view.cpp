/*
 * Shows the battle chat and the info lines in rows of labels and takes the player's own line from
 * an input field. In LateUpdate each view prunes its source on the clearing frames and compares
 * the source's revision with the one it last showed; only a difference leads to Fill, which writes
 * the labels. Writing goes the other way: a button opens the field through Open, and OnSubmit
 * hands the text to BattleChat and hides the field again. The build functions at the end create
 * the labels in the top to bottom order that Fill relies on.
 */
#include "game/battle_ui/battle_chat_view.h"

#include <algorithm>

#include <glm/vec3.hpp>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/ui/ui_input.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_tools.h"
#include "game/ui/ref_remap.h"
#include "game/ui/template_widgets.h"

namespace GameUI::HUD {
namespace {

using Type = BattleChat::MessageType;

// Accepts null, and leaves an object alone that is already in the wanted state, so a refill does
// not switch unchanged labels again.
void SetActive(engine::GameObject* go, bool active) {
    if (go && go->activeSelf() != active)
        go->SetActive(active);
}

// Writes the newest lines into the labels, the newest at the bottom; the
// labels left over are hidden.
template <class Line, class Show>
void Fill(std::vector<engine::Ref<engine::ui::UILabel>>& labels, const std::vector<Line>& lines,
          Show show) {
    const size_t shown = std::min(labels.size(), lines.size());
    const size_t firstLabel = labels.size() - shown;
    const size_t firstLine = lines.size() - shown;
    for (size_t i = 0; i < labels.size(); ++i) {
        engine::ui::UILabel* label = labels[i].Get();
        // A label that is gone is skipped without moving the others, so its line is not shown but
        // the rest keep their places.
        if (!label)
            continue;
        const bool used = i >= firstLabel;
        SetActive(label->gameObject(), used);
        if (used)
            show(*label, lines[firstLine + (i - firstLabel)]);
    }
}

bool DueToClear() {
    return engine::Time::frameCount() % BattleChatView::kClearEveryFrames == 0;
}

}  // namespace

const glm::vec4& BattleChatSkin::ColorOf(Type type) const {
    switch (type) {
        case Type::TEAM:
            return teamColor;
        case Type::SYSTEM:
        case Type::INFO:
        case Type::ACHIEVEMENT:
            return systemColor;
        case Type::JOINED:
        case Type::LEAVE:
            return noticeColor;
        // PUBLIC ends up here, and so does each other kind not named above, such as PRIVATE,
        // COMMAND and BATTLE.
        default:
            return publicColor;
    }
}

std::string BattleChatView::LineText(const BattleChat::ChatMessage& line) {
    switch (line.type) {
        case Type::PUBLIC:
        case Type::PRIVATE:
        case Type::TEAM:
        case Type::COMMAND:
        case Type::BATTLE:
            // Without a writer's name the prefix is dropped, so the line does not begin with a
            // bare colon.
            if (!line.user.empty())
                return line.user + ": " + line.message;
            return line.message;
        default:
            return line.message;
    }
}

void BattleChatView::OnChatBtnClick() {
    Open(false);
}

void BattleChatView::OnTeamChatBtnClick() {
    Open(true);
}

void BattleChatView::Open(bool team) {
    BattleChat::SetIsWrite(true);
    BattleChat::SetIsTeam(team);
    engine::ui::UIInput* input = _input.Get();
    if (!input)
        return;
    // Emptied before it is shown, so text left from an earlier opening does not come back.
    input->Set(std::string(), false);
    SetActive(input->gameObject(), true);
    input->SetIsSelected(true);
}

void BattleChatView::OnSubmit() {
    engine::ui::UIInput* input = _input.Get();
    // A submit counts only while a line is being written. The flag is cleared below, so a second
    // submit without a new Open sends nothing.
    if (!input || !BattleChat::IsWrite())
        return;
    // The text has to be taken before the field is emptied two steps further down.
    BattleChat::SetNewMessageStr(input->value());
    BattleChat::SetIsWrite(false);
    input->Set(std::string(), false);
    SetActive(input->gameObject(), false);
}

void BattleChatView::LateUpdate() {
    // Pruning comes before the comparison, so a revision it changes is shown in this same frame.
    if (DueToClear())
        BattleChat::ClearOld();
    // The shown revision starts at the largest 64-bit value, so the first pass differs from a
    // source that starts counting at a low number and fills the labels.
    if (BattleChat::Revision() != _shownRevision)
        Refill();
}

void BattleChatView::Refill() {
    _shownRevision = BattleChat::Revision();
    Fill(_lines, BattleChat::Messages(),
         [this](engine::ui::UILabel& label, const BattleChat::ChatMessage& line) {
             label.SetText(LineText(line));
             label.SetColor(_skin.ColorOf(line.type));
         });
}

void BattleChatView::OnCloned(const engine::CloneMap& map) {
    // The copied references still name the widgets of the source object; each is exchanged for its
    // counterpart in the clone. A new widget reference needs a line here too.
    for (auto& line : _lines)
        RemapRef(line, map);
    RemapRef(_input, map);
}

void BattleInfoView::LateUpdate() {
    if (DueToClear())
        BattleInfo::ClearOld();
    BattleInfo* info = BattleInfo::Instance();
    if (info->Revision() == _shownRevision)
        return;
    _shownRevision = info->Revision();
    Fill(_lines, info->Messages(),
         [](engine::ui::UILabel& label, const BattleMessage& line) { label.SetText(line.text); });
}

void BattleInfoView::OnCloned(const engine::CloneMap& map) {
    for (auto& line : _lines)
        RemapRef(line, map);
}

BattleChatView* BuildBattleChatView(engine::GameObject* parent, const glm::vec3& at,
                                    int32_t lines) {
    using namespace TemplateWidgets;
    engine::GameObject* chatObj = Child(parent, "BattleChat", at);
    auto* chat = chatObj->AddComponent<BattleChatView>();
    for (int32_t i = 0; i < lines; ++i) {
        // Each label sits 28 units below the one before, so the sixth is at -140. They are
        // appended from top to bottom, which makes the last label the place of the newest line.
        engine::ui::UILabel* line =
            Label(chatObj, "Line", {0.0f, -28.0f * static_cast<float>(i), 0.0f}, 520, 22);
        // What players write is shown as written, never read as markup.
        line->SetSupportEncoding(false);
        // Hidden from the start; Fill switches on just those labels that have a line to show.
        line->gameObject()->SetActive(false);
        chat->_lines.emplace_back(line);
    }
    engine::ui::UISprite* field =
        Sprite(chatObj, "Input", {0.0f, 60.0f, 0.0f}, 520, 60, "InputBack");
    field->SetDepth(1);
    engine::GameObject* fieldObj = field->gameObject();
    engine::ui::UITools::AddWidgetCollider(fieldObj, true);
    auto* input = fieldObj->AddComponent<engine::ui::UIInput>();
    engine::ui::UILabel* text = Label(fieldObj, "Text", glm::vec3(0.0f), 500, 24);
    text->SetSupportEncoding(false);
    input->label = text;
    input->characterLimit = BattleChatView::kLineLimit;
    input->onSubmit.emplace_back(chat, &BattleChatView::OnSubmit);
    chat->_input = input;
    // The field stays hidden until Open shows it, and OnSubmit hides it again.
    fieldObj->SetActive(false);
    return chat;
}

void BuildBattleChatViews(engine::GameObject* root) {
    using namespace TemplateWidgets;
    BattleChatView* chat = BuildBattleChatView(root, {-560.0f, 260.0f, 0.0f}, 6);
    Button(root, "ChatBtn", {-660.0f, 400.0f, 0.0f}, 100, 100, "BtnChat", chat,
           &BattleChatView::OnChatBtnClick);
    Button(root, "TeamChatBtn", {-550.0f, 400.0f, 0.0f}, 100, 100, "BtnTeamChat", chat,
           &BattleChatView::OnTeamChatBtnClick);
    engine::GameObject* infoObj = Child(root, "BattleInfo", {-560.0f, 60.0f, 0.0f});
    auto* info = infoObj->AddComponent<BattleInfoView>();
    // Three rows at 0, -28 and -56 below the view's own position, hidden until BattleInfoView
    // fills them.
    for (int32_t i = 0; i < 3; ++i) {
        engine::ui::UILabel* line =
            Label(infoObj, "Line", {0.0f, -28.0f * static_cast<float>(i), 0.0f}, 520, 22);
        line->gameObject()->SetActive(false);
        info->_lines.emplace_back(line);
    }
}

}  // namespace GameUI::HUD
