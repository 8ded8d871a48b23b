#pragma once
// The medals of the local player's kill rewards in the middle of the HUD,
// the kill-streak banner, and the reward icons' configuration the results'
// medal tab shares. A burst of rewards shows the first medal typed in the
// centre; each later one types at the rolling item's place, rolls into the
// centre and stays there, with a pause after each.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/task.h"
#include "game/battle/player_manager.h"
#include "game/battle/zarvo_reward_type.h"
#include "game/battle_ui/base_hud_object.h"
#include "game/battle_ui/fresh.h"

namespace engine::ui {
class UILabel;
class UISprite;
class UIWidget;
class UILocalize;
}  // namespace engine::ui

namespace GameUI {

// The member name of a reward type; the decimal number for an unassigned one.
std::string RewardTypeName(ZarvoRewardType type);

struct RewardJsonItem {
    int32_t RewardType = 0;
    std::string Name;
};

class RewardMedalConfiguration {
public:
    static constexpr std::string_view resourcesPathToConfig = "RewardConfig/";
    static constexpr float HUDRollDuration = 0.4f;
    static constexpr float HUDHideDuration = 0.1f;
    static constexpr float HUDdelayBetweenCharTyping = 0.05f;
    static constexpr float HUDCentrMedalLeftShift = 50.0f;
    static constexpr float HUDCentrMedalActivationDuration = 0.4f;

    // The entries of a configuration text; a text that is not such an object
    // gives none, and entries whose fields are missing or of the wrong kind
    // are skipped.
    static std::vector<RewardJsonItem> Parse(std::string_view text);
    // Loaded once, at the first lookup; a missing asset is an empty set.
    static const std::vector<RewardJsonItem>& data();
    static std::string GetSpriteName(ZarvoRewardType type);
    static std::string GetLocalizationTerm(ZarvoRewardType type);
};

namespace HUD {

class BaseHUDKillRewardItem : public BaseHUDObject {
public:
    BaseHUDKillRewardItem() = default;
    BaseHUDKillRewardItem(const BaseHUDKillRewardItem&) = default;

    // [SECTION] Set in the template.
    engine::Ref<engine::ui::UISprite> _graphic;
    engine::Ref<engine::ui::UILabel> _text;
    engine::Ref<engine::ui::UIWidget> _mainWidget;
    glm::vec3 _savedOriginPosition{0.0f};

    void ActivateImmidate();
    void DeactivateImmidiate();
    virtual void SetDefaultState();
    void ImmidiateFill(ZarvoRewardType type);
    engine::Task Fill(ZarvoRewardType type);
    engine::Task FillWithActivation(ZarvoRewardType type);
    engine::Task TypingCoroutine(std::string translatedText, std::function<void()> onDone);
    engine::Task SimpleDeactivate(float duration);
    engine::Task ComplicateDeactivate(float duration);
    void SaveCurrentPositionAsOrigin();

protected:
    void Awake() override;
    void OnCloned(const engine::CloneMap& map) override;
    float _savedOriginAlpha = 1.0f;
};

class HUDKillRewardRollingItem final : public BaseHUDKillRewardItem {
public:
    HUDKillRewardRollingItem() = default;
    HUDKillRewardRollingItem(const HUDKillRewardRollingItem&) = default;
    void SetDefaultState() override;
    engine::Task Roll(glm::vec3 destination, float rollDuration);
};

class HUDKillRewardItem final : public BaseHUDKillRewardItem {
public:
    HUDKillRewardItem() = default;
    HUDKillRewardItem(const HUDKillRewardItem&) = default;
    engine::Ref<HUDKillRewardRollingItem> rollingItem;
    void SetDefaultState() override;
    engine::Task RollFill(ZarvoRewardType type);

protected:
    void OnDisable() override;
    void OnCloned(const engine::CloneMap& map) override;
};

class HUDKillReward final : public BaseHUDObject {
public:
    HUDKillReward() = default;
    HUDKillReward(const HUDKillReward&) = default;

    float _interval = 0.5f;
    engine::Ref<HUDKillRewardItem> rewardItem;

    void Add(ZarvoRewardType type);
    bool hasMedalOnCenter() const { return _hasMedalOnCenter; }
    bool IsRunning() const { return _medalsQueueRoutine->IsRunning(); }
    size_t Queued() const { return _medalsQueue->size(); }

protected:
    void OnDisable() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    engine::Task MedalsQueue();

    Fresh<std::deque<ZarvoRewardType>> _medalsQueue;
    Fresh<engine::TaskHandle> _medalsQueueRoutine;
    bool _hasMedalOnCenter = false;
};

// The kill-streak banner: one term with an animated label and background
// that hides itself again.
class HUDKillStreak final : public BaseHUDObject {
public:
    HUDKillStreak() = default;
    HUDKillStreak(const HUDKillStreak&) = default;

    // [SECTION] Set in the template.
    engine::Ref<engine::ui::UILocalize> _labelLocalization;
    engine::Ref<engine::ui::UILabel> _label;
    engine::Ref<engine::ui::UIWidget> _background;
    float labelAlphaShowingDelay = 0, labelScaleShowingDelay = 0, labelHidingDelay = 0,
          labelShowingDuration = 1, labelHidingDuration = 1;
    float textureAlphaShowingDelay = 1, textureScaleShowingDelay = 1, textureHidingDelay = 0,
          textureShowingDuration = 1, textureHidingDuration = 1;
    float showingTime = 2;

    static constexpr glm::vec4 kGold{1.0f, 0.8f, 0.5f, 1.0f};

    void Show(const std::string& term, bool gold);
    void ShowWithoutAnimation(const std::string& term, bool gold);
    void SetObjectState(bool state);
    bool IsPlaying() const { return _playing->IsRunning(); }

protected:
    void OnDisable() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    void ShowText(const std::string& term, bool gold);
    void Reset();
    static void PlayAnimation(engine::GameObject* go, float alphaDelay, float scaleDelay,
                              float duration, float alpha, float scale);
    void Hide();
    engine::Task Play();

    Fresh<engine::TaskHandle> _playing;
    // The show sequence waiting for the banner to be active, or running.
    bool _sequencePending = false;
};

}  // namespace HUD

class UIHoverWithOneLabel;

// One row of the battle results' medal tab: how many of a medal, its icon,
// the money it brought and its name on hover.
class MedalItem final : public engine::Component {
public:
    MedalItem() = default;
    MedalItem(const MedalItem&) = default;

    // [SECTION] Set in the template.
    engine::Ref<engine::ui::UILabel> _medalCountLabel;
    engine::Ref<engine::ui::UISprite> _icon;
    engine::Ref<engine::ui::UILabel> _medalMoneyLabel;
    engine::Ref<UIHoverWithOneLabel> _hover;

    void Init(int32_t count, ZarvoRewardType type, int32_t moneyForMedal);

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

class KillSteakLocalization {
public:
    static std::string GetTerm(KillStreakType type);
};

}  // namespace GameUI
