/*
 * Shows earned medals one after another and the kill-streak banner, and supplies sprite names and
 * localization terms for them. Medals wait in a queue drained by one coroutine: the first fades in
 * at the centre, a following one is typed out on a rolling item that moves to the centre and hands
 * over to it, and an empty queue fades the centre out. The banner has no queue; a new one stops
 * the sequence before it. Both depend on tasks that may stop when the object is disabled, so their
 * OnDisable methods restore the state themselves.
 */
#include "game/battle_ui/hud_kill_reward.h"

#include <algorithm>
#include <array>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/localization/localization.h"
#include "engine/resources/asset.h"
#include "engine/resources/resources.h"
#include "engine/ui/tweens.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_widget.h"
#include "game/ui/ref_remap.h"
#include "game/ui/ui_hover.h"

namespace GameUI {
namespace {

// Pairs a number with its name, because the reward values have gaps and can't index an array.
struct NamedReward {
    int32_t value;
    const char* name;
};

// The names become part of the localization terms, so their exact spelling is a key: changing one
// here makes the lookup ask for another term. A new entry needs the array size raised too.
constexpr std::array<NamedReward, 58> kRewardNames{{
    {0, "Kill"},
    {1, "KillAssist"},
    {2, "KillCabine"},
    {3, "KillEngine"},
    {4, "KillRevenge"},
    {5, "KillDomination"},
    {6, "KillGrenade"},
    {7, "KillX2"},
    {8, "KillX3"},
    {9, "KillX4"},
    {10, "KillX5"},
    {11, "KillX10"},
    {12, "KillX15"},
    {13, "KillX20"},
    {14, "KillX25"},
    {15, "KillX25More"},
    {16, "KillX2Cabine"},
    {17, "KillX3Cabine"},
    {18, "KillX4Cabine"},
    {19, "KillX5Cabine"},
    {20, "KillX10Cabine"},
    {21, "KillX15Cabine"},
    {22, "KillX20Cabine"},
    {23, "KillX25Cabine"},
    {24, "KillX25MoreCabine"},
    {25, "KillX2Engine"},
    {26, "KillX3Engine"},
    {27, "KillX4Engine"},
    {28, "KillX5Engine"},
    {29, "KillX10Engine"},
    {30, "KillX15Engine"},
    {31, "KillX20Engine"},
    {32, "KillX25Engine"},
    {33, "KillX25MoreEngine"},
    {40, "Flag"},
    {41, "FlagReturn"},
    {42, "EndRound"},
    {43, "EndTeamWin"},
    {44, "End1stTeamWin"},
    {45, "End2stTeamWin"},
    {46, "End3stTeamWin"},
    {47, "End4stTeamWin"},
    {48, "End5stTeamWin"},
    {50, "KillFirstBlood"},
    {51, "End1stDM"},
    {52, "End2stDM"},
    {53, "End3stDM"},
    {54, "End4stDM"},
    {55, "End5stDM"},
    {56, "End6stDM"},
    {57, "End7stDM"},
    {58, "End8stDM"},
    {64, "End1stTeamLose"},
    {65, "End2stTeamLose"},
    {66, "End3stTeamLose"},
    {67, "End4stTeamLose"},
    {68, "End5stTeamLose"},
    {-1, ""},
}};

// Indexed directly by the KillStreakType value, so the order must follow the enum: value 5 gives
// DoubleKill. A name put in the middle would shift the ones after it.
constexpr std::array<const char*, 17> kStreakNames{
    "None",           "FirstBlood",          "HeadShot",       "NutShot",
    "Revenge",        "DoubleKill",          "TripleKill",     "KillingFour",
    "Bloodthirsty5X", "Ruthless10X",         "Brutal15X",      "Heartless20X",
    "Fierce25X",      "Irrepressible25Plus", "OmeletteMaster", "HeadSeries",
    "LeaderKiller"};

void SetWidgetAlpha(engine::ui::UIWidget* widget, float alpha) {
    if (widget)
        widget->SetAlpha(alpha);
}

}  // namespace

// Searches the table for the value: 50 gives "KillFirstBlood", while 34, which lies in a gap,
// comes back as the text "34".
std::string RewardTypeName(ZarvoRewardType type) {
    const auto value = static_cast<int32_t>(type);
    for (const NamedReward& entry : kRewardNames)
        if (entry.value == value)
            return entry.name;
    return std::to_string(value);
}

std::vector<RewardJsonItem> RewardMedalConfiguration::Parse(std::string_view text) {
    std::vector<RewardJsonItem> items;
    // With exceptions turned off, malformed text gives a discarded value that is no object, so it
    // ends in an empty list like any other wrong shape.
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (!doc.is_object())
        return items;
    const auto data = doc.find("data");
    if (data == doc.end() || !data->is_array())
        return items;
    // A bad entry is dropped alone and the rest are still read.
    for (const nlohmann::json& entry : *data) {
        if (!entry.is_object())
            continue;
        const auto type = entry.find("RewardType");
        const auto name = entry.find("Name");
        if (type == entry.end() || !type->is_number_integer() || name == entry.end() ||
            !name->is_string())
            continue;
        // Read as 64 bits and then checked, so that 4294967296 is skipped instead of wrapping
        // round to reward 0.
        const auto value = type->get<int64_t>();
        if (value < INT32_MIN || value > INT32_MAX)
            continue;
        items.push_back({static_cast<int32_t>(value), name->get<std::string>()});
    }
    return items;
}

const std::vector<RewardJsonItem>& RewardMedalConfiguration::data() {
    // Loaded once, at the first call, and kept for the rest of the run. A failed load is kept as
    // an empty list too, so the resources must be available before the first medal asks for its
    // sprite.
    static const std::vector<RewardJsonItem> loaded = [] {
        const std::string path = std::string(resourcesPathToConfig) + "config";
        const auto asset = engine::Resources::LoadText(path);
        return asset ? Parse(asset->text()) : std::vector<RewardJsonItem>{};
    }();
    return loaded;
}

// The first entry with the type wins if the configuration repeats it; an unlisted type gives an
// empty sprite name.
std::string RewardMedalConfiguration::GetSpriteName(ZarvoRewardType type) {
    for (const RewardJsonItem& item : data())
        if (item.RewardType == static_cast<int32_t>(type))
            return item.Name;
    return {};
}

std::string RewardMedalConfiguration::GetLocalizationTerm(ZarvoRewardType type) {
    return "Battlescreens/ZarvoRewardType." + RewardTypeName(type);
}

// Each part is optional: a medal without, say, a money label still fills the others.
void MedalItem::Init(int32_t count, ZarvoRewardType type, int32_t moneyForMedal) {
    if (engine::ui::UILabel* label = _medalCountLabel.Get())
        label->SetText(std::to_string(count));
    if (engine::ui::UISprite* icon = _icon.Get())
        icon->SetSpriteName(RewardMedalConfiguration::GetSpriteName(type));
    if (engine::ui::UILabel* label = _medalMoneyLabel.Get())
        label->SetText(std::to_string(moneyForMedal));
    // The hover names the medal untranslated.
    if (UIHoverWithOneLabel* hover = _hover.Get())
        hover->SetText(RewardTypeName(type));
}

void MedalItem::OnCloned(const engine::CloneMap& map) {
    RemapRef(_medalCountLabel, map);
    RemapRef(_icon, map);
    RemapRef(_medalMoneyLabel, map);
    RemapRef(_hover, map);
}

std::string KillSteakLocalization::GetTerm(KillStreakType type) {
    // Outside the table's 0 to 16 the number itself ends the term, as in
    // "Battlescreens/KillStreakType.17", so an unknown value never reads past the array.
    const auto value = static_cast<int32_t>(type);
    const std::string name = value >= 0 && value < static_cast<int32_t>(kStreakNames.size())
                                 ? kStreakNames[static_cast<size_t>(value)]
                                 : std::to_string(value);
    return "Battlescreens/KillStreakType." + name;
}

namespace HUD {

// [SECTION] One medal

void BaseHUDKillRewardItem::Awake() {
    // Taken before the fades change it, so that SetDefaultState can bring back the template's
    // alpha.
    if (engine::ui::UIWidget* widget = _mainWidget.Get())
        _savedOriginAlpha = widget->alpha();
}

void BaseHUDKillRewardItem::OnCloned(const engine::CloneMap& map) {
    RemapRef(_graphic, map);
    RemapRef(_text, map);
    RemapRef(_mainWidget, map);
}

void BaseHUDKillRewardItem::ActivateImmidate() {
    gameObject()->SetActive(true);
    SetWidgetAlpha(_mainWidget.Get(), 1.0f);
}

void BaseHUDKillRewardItem::DeactivateImmidiate() {
    SetWidgetAlpha(_mainWidget.Get(), 0.0f);
    gameObject()->SetActive(false);
}

// Restores place and alpha but not whether the object is active; the overrides call this first and
// then hide the item.
void BaseHUDKillRewardItem::SetDefaultState() {
    transform()->SetLocalPosition(_savedOriginPosition);
    SetWidgetAlpha(_mainWidget.Get(), _savedOriginAlpha);
}

// Sets picture and whole text at once, without typing. RollFill ends with it, when the same text
// has already been typed on the rolling item.
void BaseHUDKillRewardItem::ImmidiateFill(ZarvoRewardType type) {
    ActivateImmidate();
    if (engine::ui::UISprite* icon = _graphic.Get())
        icon->SetSpriteName(RewardMedalConfiguration::GetSpriteName(type));
    if (engine::ui::UILabel* text = _text.Get())
        text->SetText(
            engine::Localization::GetText(RewardMedalConfiguration::GetLocalizationTerm(type)));
}

// Finishes only when the last letter has been typed, so whoever awaits it waits for the whole
// text.
engine::Task BaseHUDKillRewardItem::Fill(ZarvoRewardType type) {
    ActivateImmidate();
    if (engine::ui::UISprite* icon = _graphic.Get())
        icon->SetSpriteName(RewardMedalConfiguration::GetSpriteName(type));
    co_await TypingCoroutine(
        engine::Localization::GetText(RewardMedalConfiguration::GetLocalizationTerm(type)), {});
}

engine::Task BaseHUDKillRewardItem::FillWithActivation(ZarvoRewardType type) {
    ActivateImmidate();
    if (engine::ui::UISprite* icon = _graphic.Get()) {
        icon->SetSpriteName(RewardMedalConfiguration::GetSpriteName(type));
        // The icon starts invisible and fades in by its own tween, apart from the main widget,
        // which ActivateImmidate has just made opaque.
        icon->SetAlpha(0.0f);
        const float d = RewardMedalConfiguration::HUDCentrMedalActivationDuration;
        engine::ui::TweenAlpha::Begin(icon->gameObject(), d, 1.0f);
        if (auto* scale = icon->gameObject()->GetComponent<engine::ui::TweenScale>()) {
            scale->duration = d;
            scale->ResetToBeginning();
            scale->PlayForward();
        }
    }
    // Only the typing is awaited; the icon's tweens run beside it. A very short text can therefore
    // end this task before the icon is fully in.
    co_await TypingCoroutine(
        engine::Localization::GetText(RewardMedalConfiguration::GetLocalizationTerm(type)), {});
}

// The text is taken by value, so the coroutine owns it across its waits. An empty text clears the
// label and ends without waiting.
engine::Task BaseHUDKillRewardItem::TypingCoroutine(std::string translatedText,
                                                    std::function<void()> onDone) {
    engine::ui::UILabel* text = _text.Get();
    if (text)
        text->SetText({});
    std::string shown;
    size_t at = 0;
    while (at < translatedText.size()) {
        // One letter at a time, whole even when it takes several bytes.
        size_t end = at + 1;
        // In UTF-8 the following bytes of a letter have 10 as their top bits. For the bytes C3 A9
        // the loop takes A9 along with C3, so the label never gets half a letter.
        while (end < translatedText.size() &&
               (static_cast<unsigned char>(translatedText[end]) & 0xC0) == 0x80)
            ++end;
        shown.append(translatedText, at, end - at);
        at = end;
        if (text)
            text->SetText(shown);
        co_await engine::Seconds(RewardMedalConfiguration::HUDdelayBetweenCharTyping);
    }
    if (onDone)
        onDone();
}

engine::Task BaseHUDKillRewardItem::SimpleDeactivate(float duration) {
    // Read before the tween begins and then set as its start, so the fade goes on from the alpha
    // now shown.
    const float from = _mainWidget.Get() ? _mainWidget->alpha() : 1.0f;
    engine::ui::TweenAlpha* fade = engine::ui::TweenAlpha::Begin(gameObject(), duration, 0.0f);
    if (fade)
        fade->from = from;
    co_await engine::Seconds(duration);
    SetWidgetAlpha(_mainWidget.Get(), 0.0f);
    gameObject()->SetActive(false);
}

// Unlike SimpleDeactivate, this slides the item left while it fades and leaves the object active,
// because RollFill goes on to fill the same item again.
engine::Task BaseHUDKillRewardItem::ComplicateDeactivate(float duration) {
    engine::ui::TweenAlpha::Begin(gameObject(), duration, 0.0f);
    const glm::vec3 at = transform()->localPosition();
    engine::ui::TweenPosition::Begin(
        gameObject(), duration,
        at - glm::vec3(RewardMedalConfiguration::HUDCentrMedalLeftShift, 0, 0));
    co_await engine::Seconds(duration);
    // Made invisible first, so that the jump back to the origin isn't seen.
    SetWidgetAlpha(_mainWidget.Get(), 0.0f);
    transform()->SetLocalPosition(_savedOriginPosition);
}

// Must be called while the item stands at its resting place, before the first roll, slide or
// SetDefaultState, since those put it back to the position saved here.
void BaseHUDKillRewardItem::SaveCurrentPositionAsOrigin() {
    _savedOriginPosition = transform()->localPosition();
}

void HUDKillRewardRollingItem::SetDefaultState() {
    // The base restores the origin alpha, but the hiding after it ends at alpha 0;
    // ActivateImmidate sets 1 again when the item is next filled.
    BaseHUDKillRewardItem::SetDefaultState();
    DeactivateImmidiate();
}

// The destination is a local position. RollFill passes the centre item's own, so both items need
// parents with the same coordinates.
engine::Task HUDKillRewardRollingItem::Roll(glm::vec3 destination, float rollDuration) {
    transform()->SetLocalPosition(_savedOriginPosition);
    engine::ui::TweenPosition::Begin(gameObject(), rollDuration, destination);
    co_await engine::Seconds(rollDuration);
    // Hides the item before moving it back, and leaves its icon at alpha 0 for the next fade-in.
    DeactivateImmidiate();
    transform()->SetLocalPosition(_savedOriginPosition);
    if (engine::ui::UISprite* icon = _graphic.Get())
        icon->SetAlpha(0.0f);
}

void HUDKillRewardItem::SetDefaultState() {
    BaseHUDKillRewardItem::SetDefaultState();
    if (HUDKillRewardRollingItem* rolling = rollingItem.Get())
        rolling->SetDefaultState();
    DeactivateImmidiate();
}

// Replaces the medal at the centre in four steps, one after another: the new one is typed on the
// rolling item, the old one slides away, the rolling item moves to the centre, and the centre item
// takes over its content. Without a rolling item the old medal slides away and the new one appears
// at once.
engine::Task HUDKillRewardItem::RollFill(ZarvoRewardType type) {
    HUDKillRewardRollingItem* rolling = rollingItem.Get();
    if (rolling)
        co_await rolling->FillWithActivation(type);
    co_await ComplicateDeactivate(RewardMedalConfiguration::HUDHideDuration);
    // ComplicateDeactivate has just put this item back at its origin, so its local position is the
    // resting place and not the end of the slide.
    if (rolling)
        co_await rolling->Roll(transform()->localPosition(),
                               RewardMedalConfiguration::HUDRollDuration);
    // The rolling item has just hidden itself at this spot, so the same medal must appear here
    // with no animation for the change to go unnoticed.
    ImmidiateFill(type);
}

void HUDKillRewardItem::OnDisable() {
    // Hidden with its parent, it stays hidden when the parent shows again.
    gameObject()->SetActive(false);
}

void HUDKillRewardItem::OnCloned(const engine::CloneMap& map) {
    // The base handles the picture, text and widget refs; without this call only the rolling item
    // would be remapped.
    BaseHUDKillRewardItem::OnCloned(map);
    RemapRef(rollingItem, map);
}

// [SECTION] The queue

void HUDKillReward::Add(ZarvoRewardType type) {
    // Queued before the task is checked, because MedalsQueue ends as soon as it finds the queue
    // empty. While a task is running it picks up the medal by itself, so two never drive the same
    // item.
    _medalsQueue->push_back(type);
    if (!_medalsQueueRoutine->IsRunning())
        *_medalsQueueRoutine = StartTask(MedalsQueue());
}

engine::Task HUDKillReward::MedalsQueue() {
    for (;;) {
        HUDKillRewardItem* item = rewardItem.Get();
        // With nothing left to show, the centre medal fades out and the task ends, clearing its
        // handle so that the next Add starts another. For two medals in a row the order is fill,
        // pause, roll, pause, fade out.
        if (_medalsQueue->empty()) {
            if (item)
                co_await item->SimpleDeactivate(RewardMedalConfiguration::HUDHideDuration);
            _hasMedalOnCenter = false;
            *_medalsQueueRoutine = {};
            co_return;
        }
        const ZarvoRewardType type = _medalsQueue->front();
        _medalsQueue->pop_front();
        // Only the first medal of a run fades in directly; later ones roll in over the one already
        // there.
        if (item && !_hasMedalOnCenter) {
            // Set before the wait, so that OnDisable knows of a medal even when it is only half
            // typed.
            _hasMedalOnCenter = true;
            co_await item->FillWithActivation(type);
        } else if (item) {
            co_await item->RollFill(type);
        }
        // The pause comes on top of the animations just awaited. Without a reward item the queue
        // still empties, one medal per interval.
        co_await engine::Seconds(_interval);
    }
}

void HUDKillReward::OnDisable() {
    // Medals still waiting are dropped, not kept for the next time the panel is shown.
    _medalsQueue->clear();
    // The deactivation may have stopped the queue's task already.
    if (*_medalsQueueRoutine || _hasMedalOnCenter) {
        // Stopped before the reset; a task still running could go on to type or move the item
        // after it was put back.
        StopAllTasks();
        if (HUDKillRewardItem* item = rewardItem.Get())
            item->SetDefaultState();
        _hasMedalOnCenter = false;
        *_medalsQueueRoutine = {};
    }
}

void HUDKillReward::OnCloned(const engine::CloneMap& map) {
    RemapRef(rewardItem, map);
}

// [SECTION] Kill-streak banner

void HUDKillStreak::Show(const std::string& term, bool gold) {
    ShowText(term, gold);
    // Must follow ShowText, whose Reset clears this flag. It tells OnDisable that a sequence has
    // to be finished.
    _sequencePending = true;
    // ShowText sets only the object's own active flag. Under a hidden parent it remains inactive
    // in the hierarchy, and no sequence is started.
    if (gameObject()->activeInHierarchy())
        *_playing = StartTask(Play());
}

// Puts the banner straight at full size and opacity. It stays until something else hides or
// replaces it: no task runs, and as nothing is pending OnDisable leaves it alone.
void HUDKillStreak::ShowWithoutAnimation(const std::string& term, bool gold) {
    ShowText(term, gold);
    for (engine::ui::UIWidget* widget :
         {static_cast<engine::ui::UIWidget*>(_label.Get()), _background.Get()}) {
        if (!widget)
            continue;
        widget->transform()->SetLocalScale(glm::vec3(1.0f));
        widget->SetAlpha(1.0f);
    }
}

void HUDKillStreak::ShowText(const std::string& term, bool gold) {
    // Stops a banner still playing before the new text goes in, so its task can't hide the new
    // one.
    Reset();
    SetObjectState(true);
    if (engine::ui::UILocalize* localize = _labelLocalization.Get())
        localize->SetTerm(term);
    if (engine::ui::UILabel* label = _label.Get())
        label->SetColor(gold ? kGold : glm::vec4(1.0f));
}

void HUDKillStreak::Reset() {
    // Ends the sequence and its flag together, then shrinks and clears both widgets, so that
    // nothing of the new banner shows before its delays are over.
    StopAllTasks();
    *_playing = {};
    _sequencePending = false;
    for (engine::ui::UIWidget* widget :
         {static_cast<engine::ui::UIWidget*>(_label.Get()), _background.Get()}) {
        if (!widget)
            continue;
        widget->transform()->SetLocalScale(glm::vec3(0.0f));
        widget->SetAlpha(0.0f);
    }
}

void HUDKillStreak::SetObjectState(bool state) {
    if (gameObject()->activeSelf() != state)
        gameObject()->SetActive(state);
}

// Starts a fade and a scaling on one object, each with its own delay and a common duration. The
// delays are set after Begin, which for the scale isn't given one.
void HUDKillStreak::PlayAnimation(engine::GameObject* go, float alphaDelay, float scaleDelay,
                                  float duration, float alpha, float scale) {
    if (!go)
        return;
    if (auto* fade = engine::ui::TweenAlpha::Begin(go, duration, alpha, alphaDelay)) {
        fade->ResetToBeginning();
        fade->delay = alphaDelay;
    }
    if (auto* grow = engine::ui::TweenScale::Begin(go, duration, glm::vec3(scale))) {
        grow->ResetToBeginning();
        grow->delay = scaleDelay;
    }
}

engine::Task HUDKillStreak::Play() {
    engine::GameObject* label = _label.Get() ? _label->gameObject() : nullptr;
    engine::GameObject* back = _background.Get() ? _background->gameObject() : nullptr;
    PlayAnimation(label, labelAlphaShowingDelay, labelScaleShowingDelay, labelShowingDuration, 1,
                  1);
    PlayAnimation(back, textureAlphaShowingDelay, textureScaleShowingDelay, textureShowingDuration,
                  1, 1);
    // The longest delay and the longest duration are added even if they belong to different parts,
    // so the showing time starts only when both widgets are fully in. Delays of at most 0.2,
    // durations of 0.3 and 0.25 and a showing time of 2 wait 2.5 s.
    const float delays = std::max({labelAlphaShowingDelay, labelScaleShowingDelay,
                                   textureAlphaShowingDelay, textureScaleShowingDelay});
    co_await engine::Seconds(showingTime + delays +
                             std::max(labelShowingDuration, textureShowingDuration));
    Hide();
    // Waits for the slower of the two fades, reckoned the same way, so that the object isn't
    // switched off during one.
    co_await engine::Seconds(std::max(labelHidingDelay, textureHidingDelay) +
                             std::max(labelHidingDuration, textureHidingDuration));
    // Cleared before the object is switched off, because that leads to OnDisable, which would
    // otherwise take the sequence for unfinished and hide the banner again.
    _sequencePending = false;
    *_playing = {};
    SetObjectState(false);
}

void HUDKillStreak::Hide() {
    engine::GameObject* label = _label.Get() ? _label->gameObject() : nullptr;
    engine::GameObject* back = _background.Get() ? _background->gameObject() : nullptr;
    // Fades to alpha 0 but keeps the scale at 1, so the banner disappears without shrinking.
    PlayAnimation(label, labelHidingDelay, labelHidingDelay, labelHidingDuration, 0, 1);
    PlayAnimation(back, textureHidingDelay, textureHidingDelay, textureHidingDuration, 0, 1);
}

void HUDKillStreak::OnDisable() {
    // An unfinished sequence runs to its end at once.
    if (!_sequencePending)
        return;
    // Cleared first for the same reason as in Play.
    _sequencePending = false;
    *_playing = {};
    Hide();
    // Also clears the object's own active flag when only a parent was hidden, so the banner
    // doesn't come back with the parent.
    SetObjectState(false);
}

void HUDKillStreak::OnCloned(const engine::CloneMap& map) {
    RemapRef(_labelLocalization, map);
    RemapRef(_label, map);
    RemapRef(_background, map);
}

}  // namespace HUD
}  // namespace GameUI
