#pragma once
// The message table: a short list of lines announcing that a player joined
// or left the battle, each leaving the list a few seconds later. Lines are
// reused: a free (inactive) line object takes the next message.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/battle_ui/fresh.h"

namespace engine::ui {
class UILabel;
class UITable;
}  // namespace engine::ui

class ScorePlayer;

namespace GameUI {

class MessageTableItem final : public engine::Component {
public:
    enum class ItemType : int32_t { None = 0, Join = 1, Leave = 2, SystemMessage = 3 };

    MessageTableItem() = default;
    MessageTableItem(const MessageTableItem&) = default;

    // [SECTION] Set in the template.
    engine::Ref<engine::ui::UILabel> _message;
    float _duration = 3.0f;

    double HideTime = 0;
    ItemType Type = ItemType::None;

    void InitJoin(const ScorePlayer& player);
    void InitLeave(const ScorePlayer& player);
    void InitSystemMessage(const std::string& message);
    void SetState(bool state);
    void Reset() { _isInitialized = false; }
    bool IsInitialized() const { return _isInitialized; }
    // The line's term for a join or leave of a player.
    static std::string Term(ItemType type, int32_t userId, int32_t teamNum);

protected:
    void Update() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    void Init(ItemType type, double hideAfter);

    bool _isInitialized = false;
    // The player's copy as the line was made: the score may drop its own.
    int32_t _userId = 0;
    int32_t _teamNum = 0;
    std::string _userName;
    bool _hasPlayer = false;
};

class MessageTablePanel final : public engine::Component {
public:
    static constexpr int32_t CHECK_TIME = 2;

    MessageTablePanel() = default;
    MessageTablePanel(const MessageTablePanel&) = default;

    // [SECTION] Set in the template: the table whose first line is the
    // pattern of new ones.
    engine::Ref<engine::ui::UITable> table;

    void OnAddUser(int32_t userId, ScorePlayer* player);
    void OnRemoveUser(int32_t userId, ScorePlayer* player);
    const std::vector<engine::Ref<MessageTableItem>>& Items() const { return *_listItems; }
    bool IsSubscribed() const { return _isSubscribed; }

protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    void Subscribe();
    void Add(MessageTableItem::ItemType type, const ScorePlayer& player);

    double _nextCheckTime = 0;
    Fresh<std::vector<engine::Ref<MessageTableItem>>> _listItems;
    Fresh<std::mutex> _sync;
    bool _isSubscribed = false;
    Fresh<engine::Subscriptions> _scoreEvents;
};

}  // namespace GameUI
