#pragma once
// The HUD's kill feed: one line per frag of the round's score model (the
// killer, the kill icon, the victim; for an assist the assistant, a help
// text and the killer). The feed mirrors the model: lines come when it adds
// frags and go when it drops one, so the model decides how many stand and
// how long they live.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/battle/game_score.h"
#include "game/battle_ui/fresh.h"

namespace engine::ui {
class UILabel;
class UISprite;
class UITable;
}  // namespace engine::ui

namespace GameUI {

class FragListItemNameLabel final : public engine::Component {
public:
    struct Colors {
        glm::vec4 red, blue, self, dm;
    };

    FragListItemNameLabel() = default;
    FragListItemNameLabel(const FragListItemNameLabel&) = default;

    engine::Ref<engine::ui::UILabel> _label;

    void Fill(const std::string& text, bool isLocalPlayer, bool isDeathMatch, int32_t team,
              const Colors& colors);
    void SetColor(const glm::vec4& color);
    float Width() const;

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

class FragListItem final : public engine::Component {
public:
    static constexpr const char* SUICIDE_SPRITE = "Killicons_suicide";
    // The packaged weapon icons, each named by its weapon's system name.
    static constexpr const char* WEAPON_ICONS_FOLDER = "Gui/Killicons";

    // The sprites of the line's icon atlas: the kill kinds' and every
    // packaged weapon icon.
    static std::vector<std::string> AtlasSprites();

    FragListItem() = default;
    FragListItem(const FragListItem&) = default;

    engine::Ref<FragListItemNameLabel> _killerLabel, _victimLabel;
    engine::Ref<engine::ui::UILabel> _helpLabel;
    engine::Ref<engine::ui::UISprite> _sprite;
    float _offset = 20.0f;
    float _duration = 3.0f;

    const FragPtr& Frag() const { return _frag; }
    bool IsInitialized() const { return _isInitialized; }
    void Inintialize(const FragPtr& frag, const glm::vec4& red, const glm::vec4& blue,
                     const glm::vec4& self, const glm::vec4& dm);
    void SetState(bool active);
    void Reset();
    // The icon's name for the frag, before the atlas is asked for it.
    static std::string GetSpriteName(const FragKill& frag);

protected:
    void Update() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    void InitializeParams();
    void SetObjectsStates(FragKill::FragType type);
    void SetNames(bool assist);
    void SetSprite();

    FragPtr _frag;
    FragListItemNameLabel::Colors _colors{};
    float _time = 0;
    bool _canDelete = false;
    bool _isInitialized = false;
};

class FragListPanel final : public engine::Component {
public:
    static constexpr int32_t CHECK_TIME = 2;

    FragListPanel() = default;
    FragListPanel(const FragListPanel&) = default;

    glm::vec4 RedTeamColor{1.0f, 0.3f, 0.3f, 1.0f};
    glm::vec4 BlueTeamColor{0.35f, 0.6f, 1.0f, 1.0f};
    glm::vec4 DeathMatchColor{1.0f, 0.85f, 0.4f, 1.0f};
    glm::vec4 SelfKillCollor{0.4f, 1.0f, 0.4f, 1.0f};
    engine::Ref<engine::ui::UITable> table;

    void Subscribe();
    void Unsubscribe();
    void Clear();
    void OnFrag(const std::vector<FragPtr>& frags);
    void OnDeleteFrag(const FragPtr& frag);
    void SpawnFragItem(const FragPtr& frag);
    // The lines shown, oldest first.
    std::vector<FragListItem*> Lines() const;

protected:
    void Start() override { Subscribe(); }
    void OnEnable() override { Subscribe(); }
    void OnDisable() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    std::vector<engine::Ref<FragListItem>> _listItems;
    bool _isSubscribed = false;
    Fresh<engine::Subscriptions> _subs;
};

// The kill feed's panel, table and line template on the HUD's kill table.
void BuildKillFeed(engine::GameObject* killTable);

}  // namespace GameUI
